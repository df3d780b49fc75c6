#include "app/ftp_window/name_ops.h"
#include <string.h>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/file_ops.h"

namespace {

NameOutcome Checked(int side, const char* current, const char* text, bool newDirectory) {
    NameOutcome o;
    switch (CheckTypedName(side, current, text, newDirectory, &o.name, &o.message)) {
    case NAME_UNCHANGED: o.kind = NameOutcome::UNCHANGED; break;
    case NAME_REFUSED: o.kind = NameOutcome::REFUSED; break;
    // DONE is provisional here: nothing has been changed yet, and the callers overwrite it when
    // their own call fails.
    case NAME_OK: o.kind = NameOutcome::DONE; break;
    }
    return o;
}

// Keeps a dropped connection apart from an ordinary refusal by the server. The local operations
// have no connection to lose, so they set FAILED themselves.
void Failed(NameOutcome& o, unsigned error, const char* message) {
    o.error = error;
    o.kind = error == FTP_ERROR_CONNECTION_RESET ? NameOutcome::RESET : NameOutcome::FAILED;
    o.message = message;
}

}  // namespace

NameOutcome RenameLocal(LocalFiles& fs, const char* directory, const char* current, const char* text) {
    NameOutcome o = Checked(SIDE_LOCAL, current, text, false);
    if (o.kind != NameOutcome::DONE) return o;
    if (unsigned e = fs.Rename(JoinLocalPath(directory, current), JoinLocalPath(directory, o.name))) {
        o.kind = NameOutcome::FAILED;
        o.error = e;
        o.message = kMsgCantRenameLocal;
    }
    return o;
}

NameOutcome MakeLocalDir(LocalFiles& fs, const char* directory, const char* placeholder, const char* text) {
    NameOutcome o = Checked(SIDE_LOCAL, placeholder, text, true);
    if (o.kind != NameOutcome::DONE) return o;
    SString path = JoinLocalPath(directory, o.name);
    if (unsigned e = fs.MakeDirectory(path)) {
        o.kind = NameOutcome::FAILED;
        o.error = e;
        o.message.AppendFormat(kMsgCantCreateLocalDir, path.Text());
    }
    return o;
}

namespace {

// The type of the row named name (exact comparison), E_NONE when there is none.
int TypeNamed(const EntryArray& rows, const char* name) {
    for (const Entry& e : rows)
        if (e.type != E_NONE && strcmp(e.name, name) == 0) return e.type;
    return E_NONE;
}

}  // namespace

NameOutcome RenameRemote(RemoteFiles& server, const Entry& current, const char* text, const EntryArray& shown,
                         const std::function<bool(const char* question)>& askReplace) {
    NameOutcome o = Checked(SIDE_REMOTE, current.name, text, false);
    if (o.kind != NameOutcome::DONE) return o;
    int existing = TypeNamed(shown, o.name);
    if (existing == E_NONE) {
        EntryArray listed;
        int n = server.ReadDir("", listed);
        if (n == -2) {
            Failed(o, FTP_ERROR_CONNECTION_RESET, kMsgCantRenameRemote);
            return o;
        }
        if (n < 0) {
            o.kind = NameOutcome::REFUSED;
            o.message.Assign("");
            o.message.AppendFormat("%s: the directory can't be listed to see whether \"%s\" is there already.",
                             kMsgCantRenameRemote, o.name.Text());
            return o;
        }
        existing = TypeNamed(listed, o.name);
    }
    if (existing != E_NONE) {
        if (current.type != E_FILE || existing != E_FILE) {
            o.kind = NameOutcome::REFUSED;
            o.message.Assign("");
            o.message.AppendFormat("%s: \"%s\" exists already.", kMsgCantRenameRemote, o.name.Text());
            return o;
        }
        SString q;
        q.AppendFormat(kMsgReplaceExisting, o.name.Text());
        if (!askReplace(q)) {
            o.kind = NameOutcome::UNCHANGED;
            return o;
        }
    }
    if (unsigned e = server.Rename(current.name, o.name)) Failed(o, e, kMsgCantRenameRemote);
    return o;
}

NameOutcome MakeRemoteDir(RemoteFiles& server, const char* placeholder, const char* text) {
    NameOutcome o = Checked(SIDE_REMOTE, placeholder, text, true);
    if (o.kind != NameOutcome::DONE) return o;
    if (unsigned e = server.MakeDirectory(o.name)) Failed(o, e, kMsgCantCreateRemoteDir);
    return o;
}

LocalChdirOutcome ChangeLocalDir(LocalFiles& fs, const char* localDirectory, const char* path, const char* desktop) {
    LocalChdirOutcome o;
    SString candidate;
    switch (DecideLocalChdir(localDirectory, path, &candidate)) {
    // Returns with directory left empty, which stands for the root view, and so skips the test for
    // an enterable directory.
    case LOCAL_ROOT_VIEW: o.changed = true; return o;
    case LOCAL_DESKTOP: candidate = desktop; break;
    case LOCAL_PATH: break;
    }
    // Relative paths are joined to this window's own directory, so no
    // process-wide current directory is read or changed.
    SString full = NormalizeLocalPath(candidate);
    if (!fs.IsEnterableDirectory(full)) {
        o.message = kMsgCantChangeLocalDir;
        return o;
    }
    o.changed = true;
    o.directory = full;
    return o;
}

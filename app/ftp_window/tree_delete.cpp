/*
 * Deletes the picked rows of a local or remote panel, asking once for the selection and then
 * handing each row to a callback. Directories are tried first and emptied only after the removal
 * is refused, by recursion into their children and then another try. Results travel up as the
 * DELETE_ codes: a negative one ends the whole run, while a skipped row lets the next one go on. A
 * panel hears of a row through Deleted only after its removal succeeded.
 */
#include "app/ftp_window/tree_delete.h"
#include <string.h>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/file_ops.h"
#include "app/ftp_window/ftp_window_ids.h"

namespace {

SString WithPath(const char* format, const char* path) {
    SString m;
    m.AppendFormat(format, path);
    return m;
}

// Turns the user's answer into a result the caller can return as it is, except kRetry, which sends
// the caller's loop round again.
int Choose(DeletePrompter& ui, const char* format, const char* path, unsigned error) {
    switch (ui.ReportFailure(WithPath(format, path), error)) {
    case DeletePrompter::CHOICE_ABORT: return DELETE_STOP;
    case DeletePrompter::CHOICE_IGNORE: return DELETE_SKIPPED;
    default: return 1 + DELETE_DONE;  // retry
    }
}
// The value is 2, outside the DELETE_ codes, so a retry can't be mistaken for a final result.
const int kRetry = 1 + DELETE_DONE;

// The callback and its context let the local, recycling and remote deletes share this loop. An
// empty selection, or No, returns DELETE_SKIPPED with nothing touched.
int DeleteRows(DeletePrompter& ui, int side, const char* directory, const EntryArray& rows,
               int (*one)(void*, const Entry&), void* ctx, const char* after = "") {
    if (rows.Count() == 0) return DELETE_SKIPPED;
    SString question = DeleteQuestion(side, rows, directory);
    question += after;
    if (!ui.AskYesNo(question)) return DELETE_SKIPPED;
    int result = DELETE_SKIPPED;
    for (int i = 0; i < rows.Count(); i++) {
        if (ui.Stopped()) return DELETE_STOP;
        result = one(ctx, rows[i]);
        // DELETE_STOP (-1) and DELETE_RESET (-2) end the loop; a skipped row (0) does not.
        if (result < 0) break;
    }
    return result;
}

}  // namespace

// confirmed means the user has already agreed to empty the directory. For a picked directory A
// holding B holding f, removing A is refused and the user is asked once; B is then emptied with
// confirmed true and no question, after which A is tried again.
int LocalDelete(LocalFiles& fs, DeletePrompter& ui, const Entry& entry, const char* directory, bool confirmed) {
    SString path = JoinLocalPath(directory, entry.name);
    if (entry.type == E_FILE || entry.type == E_DIRLINK || entry.type == E_FILELINK) {
        // A shortcut is a file of its own; its target stays.
        for (;;) {
            unsigned e = fs.RemoveFile(path);
            if (!e) break;
            int r = Choose(ui, kMsgCantDeleteLocalFile, path, e);
            if (r != kRetry) return r;
        }
    } else if (entry.type == E_DIR) {
        // A link to a directory elsewhere goes away as a link: its target
        // is not part of this tree.
        bool link = fs.IsLink(path);
        for (;;) {
            unsigned e = link ? fs.RemoveLink(path) : fs.RemoveDir(path);
            if (!e) break;
            if (!link && e == FILE_ERROR_DIR_NOT_EMPTY) {
                if (!confirmed && !ui.AskYesNo(NotEmptyQuestion(path))) return DELETE_SKIPPED;
                EntryArray children;
                // An empty or failed listing leaves nothing to remove, so control falls to Choose
                // with the error of the refused removal.
                if (fs.ReadDir(path, children) > 0) {
                    // Any negative result from below becomes DELETE_STOP; a skipped child does
                    // not, and leaves the directory non-empty for the next try.
                    for (int i = 0; i < children.Count(); i++)
                        if (ui.Stopped() || LocalDelete(fs, ui, children[i], path, true) < 0) return DELETE_STOP;
                    // If the directory is still not empty after this pass, say because a child was
                    // skipped, the user is asked again instead of the loop running forever.
                    confirmed = false;
                    continue;
                }
            }
            int r = Choose(ui, kMsgCantDeleteLocalDir, path, e);
            if (r != kRetry) return r;
        }
    } else {
        return DELETE_SKIPPED;  // desktop, root view and drive rows
    }
    ui.Deleted(directory, entry);
    return DELETE_DONE;
}

// prefix is the path from the picked row down to the entry's parent, empty for the picked row
// itself. remoteDirectory stays the same through the recursion and serves only to build the
// directory named in the notice.
int RemoteDelete(RemoteFiles& server, DeletePrompter& ui, const char* remoteDirectory, const Entry& entry,
                 const char* prefix, bool confirmed) {
    SString path = JoinRemotePath(prefix, entry.name);
    if (entry.type == E_FILE) {
        for (;;) {
            unsigned e = server.RemoveFile(path);
            if (!e) break;
            // A lost connection can't be mended by a retry here, so it returns at once without
            // asking the user.
            if (e == FTP_ERROR_CONNECTION_RESET) return DELETE_RESET;
            int r = Choose(ui, kMsgCantDeleteRemoteFile, path, e);
            if (r != kRetry) return r;
        }
    } else {
        for (;;) {
            SString response;
            unsigned e = server.RemoveDir(path, &response);
            if (!e) break;
            if (e == FTP_ERROR_CONNECTION_RESET) return DELETE_RESET;
            // Only a reply starting with 550 is taken as a possible link or non-empty directory;
            // other refusals go straight to Choose.
            if (e == FTP_ERROR_EXTENDED && strncmp(response, "550", 3) == 0) {
                // A row listed as a directory may be a link to one, which
                // the server refuses to remove as a directory: it goes as
                // a file, and what it points to is never listed and emptied.
                unsigned asFile = server.RemoveFile(path);
                if (!asFile) break;
                if (asFile == FTP_ERROR_CONNECTION_RESET) return DELETE_RESET;
                if (!confirmed && !ui.AskYesNo(NotEmptyQuestion(path))) return DELETE_SKIPPED;
                EntryArray children;
                int n = server.ReadDir(path, children);
                // ReadDir reports a lost connection as -2, the same value as DELETE_RESET.
                if (n == DELETE_RESET) return DELETE_RESET;
                if (n > 0) {
                    for (int i = 0; i < children.Count(); i++) {
                        if (ui.Stopped()) return DELETE_STOP;
                        int r = RemoteDelete(server, ui, remoteDirectory, children[i], path, true);
                        // The code goes up unchanged, so a reset stays distinct from a user's stop
                        // at every level.
                        if (r < 0) return r;
                    }
                    // As in LocalDelete, a second pass over a directory that still isn't empty
                    // needs a new answer.
                    confirmed = false;
                    continue;
                }
            }
            int r = Choose(ui, kMsgCantDeleteRemoteDir, path, e);
            if (r != kRetry) return r;
        }
    }
    ui.Deleted(JoinRemotePath(remoteDirectory, prefix), entry);
    return DELETE_DONE;
}

namespace {

// One row into the Recycle Bin, a directory with everything below it. A
// link to a directory goes as a link, as in a delete for good: it holds
// nothing of its own to restore.
int LocalRecycle(LocalFiles& fs, DeletePrompter& ui, const Entry& entry, const char* directory) {
    if (entry.type != E_FILE && entry.type != E_DIRLINK && entry.type != E_FILELINK && entry.type != E_DIR)
        return DELETE_SKIPPED;
    SString path = JoinLocalPath(directory, entry.name);
    // Decided before recycling, so that a link takes LocalDelete's link branch and its target is
    // left alone.
    if (entry.type == E_DIR && fs.IsLink(path)) return LocalDelete(fs, ui, entry, directory, true);
    for (;;) {
        unsigned e = fs.Recycle(path);
        if (!e) break;
        int r = Choose(ui, entry.type == E_DIR ? kMsgCantDeleteLocalDir : kMsgCantDeleteLocalFile, path, e);
        if (r != kRetry) return r;
    }
    ui.Deleted(directory, entry);
    return DELETE_DONE;
}

// Borrowed pointers only; the record lives on the stack of DeleteLocalRows for the length of one
// DeleteRows call.
struct LocalCtx {
    LocalFiles* fs;
    DeletePrompter* ui;
    const char* dir;
};
int OneRecycled(void* c, const Entry& e) {
    LocalCtx* x = static_cast<LocalCtx*>(c);
    return LocalRecycle(*x->fs, *x->ui, e, x->dir);
}
struct RemoteCtx {
    RemoteFiles* server;
    DeletePrompter* ui;
    const char* dir;
};
int OneLocal(void* c, const Entry& e) {
    LocalCtx* x = static_cast<LocalCtx*>(c);
    return LocalDelete(*x->fs, *x->ui, e, x->dir, false);
}
int OneRemote(void* c, const Entry& e) {
    RemoteCtx* x = static_cast<RemoteCtx*>(c);
    // Each picked row starts with an empty prefix and unconfirmed, so a non-empty directory among
    // them gets its own question.
    return RemoteDelete(*x->server, *x->ui, x->dir, e, "", false);
}
}  // namespace

int DeleteLocalRows(LocalFiles& fs, DeletePrompter& ui, const char* localDirectory, const EntryArray& rows,
                    bool permanent) {
    LocalCtx c{&fs, &ui, localDirectory};
    // Asked once for the folder, so all rows of a selection go the same way and the question's
    // wording holds for each of them.
    if (!permanent && fs.CanRecycle(localDirectory))
        return DeleteRows(ui, SIDE_LOCAL, localDirectory, rows, OneRecycled, &c, kMsgGoesToRecycleBin);
    return DeleteRows(ui, SIDE_LOCAL, localDirectory, rows, OneLocal, &c, kMsgDeletePermanently);
}

int DeleteRemoteRows(RemoteFiles& server, DeletePrompter& ui, const char* remoteDirectory, const EntryArray& rows) {
    RemoteCtx c{&server, &ui, remoteDirectory};
    return DeleteRows(ui, SIDE_REMOTE, remoteDirectory, rows, OneRemote, &c);
}

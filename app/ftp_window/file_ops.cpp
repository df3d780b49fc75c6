/*
 * Turns rows, typed text and paths into verdicts, targets and question texts for the caller to act
 * on. The functions share no changing state: a decision comes back as an enum, and the name, path
 * or message that goes with it through an SString out parameter. DecideOpen and DecideLocalChdir
 * agree on the empty string: as a target of the first and a path of the second it means the root
 * view.
 */
#include "app/ftp_window/file_ops.h"
#include <ctype.h>
#include <string.h>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_paths.h"
#include "lib/base/text.h"

// A const at namespace scope has internal linkage by default; the extern declarations in the
// header, included above, make these texts visible to other files.
const char kMsgCantChangeRemoteDir[] = "Can't change remote directory";
const char kMsgCantSetRemoteDir[] = "Can't set remote directory: \"%s\"";
const char kMsgCantGetRemoteDir[] = "Can't get remote directory";
const char kMsgCantChangeLocalDir[] = "Can't change local directory";
const char kMsgCantStartApp[] = "Can't start application.";
const char kMsgNoQuickViewer[] = "Can't view: Quick Viewer is not installed.";
const char kMsgCantRunViewer[] = "Can't run QuikView";
const char kMsgCantRenameRemote[] = "Can't rename file/directory";
const char kMsgCantRenameLocal[] = "Can't rename local file";
const char kMsgReplaceExisting[] = "Replace the existing \"%s\"?";
const char kMsgGoesToRecycleBin[] = "\n\nIt goes to the Recycle Bin.";
const char kMsgDeletePermanently[] = "\n\nDelete permanently: it can't be restored.";
const char kMsgCantCreateRemoteDir[] = "Can't create remote directory";
const char kMsgCantCreateLocalDir[] = "Can't create local directory \"%s\"";
const char kMsgCantDeleteRemoteFile[] = "Can't delete remote file \"%s\"";
const char kMsgCantDeleteRemoteDir[] = "Can't delete remote directory \"%s\"";
const char kMsgCantDeleteLocalFile[] = "Can't delete local file \"%s\"";
const char kMsgCantDeleteLocalDir[] = "Can't delete local directory \"%s\"";
const char kMsgCantCreateFtpWindow[] = "Can't create FTP window";

SString NewDirectoryName(const EntryArray& rows) {
    // Ends after at most Count() + 1 tries, as a row can take only one number. With rows "dir1"
    // and "Dir3", 1 is taken despite the case and "Dir2" is returned; an empty panel gives "Dir1".
    for (int n = 1;; n++) {
        SString name;
        name.Format("Dir%d", n);
        bool taken = false;
        for (int i = 0; i < rows.Count() && !taken; i++) taken = CompareNoCase(rows[i].name, name) == 0;
        if (!taken) return name;
    }
}

NameVerdict CheckTypedName(int side, const char* current, const char* text, bool newDirectory, SString* cleaned,
                           SString* message) {
    // A new directory goes on with an empty or unchanged text, because accepting the placeholder's
    // name still has to make the directory.
    if (!newDirectory && (!*text || strcmp(text, current) == 0)) return NAME_UNCHANGED;
    // Control characters are looked at before spaces are compressed, which
    // would turn a line break into a space.
    std::string name(*text ? text : current);
    // As unsigned char, the UTF-8 bytes from 128 up stay clear of the c < 32 test; as negative
    // chars they would be refused.
    for (unsigned char c : name) {
        bool bad = c < 32 || c == 127 || c == '/' || c == '\\' || (side == SIDE_LOCAL && c == ':');
        if (c == '\t') bad = false;  // a tab is white space and compressed away
        if (bad) {
            message->Assign("");
            message->AppendFormat("The name \"%s\" can't be used: a name may not hold %s or control characters.",
                            text, side == SIDE_LOCAL ? "\"/\", \"\\\", \":\"" : "\"/\", \"\\\"");
            return NAME_REFUSED;
        }
    }
    // Works in place and leaves the std::string's own length as it was, so the result is read
    // through c_str() up to the new terminator.
    CompressSpaces(&name[0]);
    cleaned->Assign(name.c_str());
    // Tested after compressing, so the text is judged by what is left: a rename to nothing changes
    // nothing, while a new directory with no name is refused. "." and ".." would name the
    // directory itself or its parent.
    if (cleaned->IsEmpty() || strcmp(*cleaned, ".") == 0 || strcmp(*cleaned, "..") == 0) {
        if (!newDirectory && cleaned->IsEmpty()) return NAME_UNCHANGED;
        message->Assign("");
        message->AppendFormat("The name \"%s\" can't be used.", text);
        return NAME_REFUSED;
    }
    // Compared again because the first test saw the raw text: "a  b" typed over "a b" differs
    // there and is equal here.
    if (!newDirectory && strcmp(*cleaned, current) == 0) return NAME_UNCHANGED;
    return NAME_OK;
}

SString DeleteQuestion(int side, const EntryArray& rows, const char* directory) {
    const char* where = side == SIDE_LOCAL ? "local" : "remote";
    SString q;
    if (rows.Count() == 1) {
        // The full path: the question says which folder the file is in.
        SString path = side == SIDE_LOCAL ? JoinLocalPath(directory, rows[0].name) : JoinRemotePath(directory, rows[0].name);
        q.AppendFormat("Are you sure to delete %s %s \"%s\" ?", where, rows[0].type == E_FILE ? "file" : "directory",
                 path.Text());
        return q;
    }
    q.AppendFormat("Are you sure to delete %d %s items in \"%s\" ?\n", rows.Count(), where, directory);
    // With 7 rows the question names five and ends in "and 2 more"; with 5 it names them all and
    // adds no such line.
    const int kNamed = 5;
    for (int i = 0; i < rows.Count() && i < kNamed; i++) {
        q += "\n";
        q += rows[i].name;
    }
    if (rows.Count() > kNamed) q.AppendFormat("\nand %d more", rows.Count() - kNamed);
    return q;
}

SString NotEmptyQuestion(const char* path) {
    SString q;
    q.AppendFormat("Directory \"%s\" is not empty. Delete contents ?", path);
    return q;
}

OpenAction DecideOpen(int side, bool hasFocus, const Entry& f, SString* target) {
    target->Release();
    if (!hasFocus) return OPEN_NOTHING;
    if (f.type == E_NONE) {
        *target = "..";
        return OPEN_CHDIR;
    }
    if (side == SIDE_REMOTE) {
        if (f.type == E_FILE) {
            *target = f.name;
            return OPEN_DOWNLOAD;
        }
        *target = f.name;
        return OPEN_CHDIR;
    }
    *target = f.name;
    // A directory shortcut has to be resolved before it names a place, so it gets its own action
    // instead of a plain change of directory.
    if (f.type == E_DIRLINK) return OPEN_FOLLOW_LINK;
    if (f.type == E_FILE || f.type == E_FILELINK) return OPEN_FILE;
    // Directories, the desktop, the way to the root view (an empty name)
    // and drive roots all name where to go.
    if (f.type == E_MYCOMPUTER) target->Release();
    return OPEN_CHDIR;
}

bool CanView(bool hasFocus, const Entry& f) { return hasFocus && f.type == E_FILE; }

bool FileTypeRunsCode(const char* name) {
    // The high-risk types of Windows' attachment manager, with the Office
    // formats that carry macros.
    static const char* const kTypes[] = {
        "ade", "adp", "app", "appref-ms", "application", "asp", "bas", "bat", "cer", "chm", "cmd", "cnt", "com",
        "cpl", "crt", "csh", "der", "diagcab", "exe", "fxp", "gadget", "grp", "hlp", "hpj", "hta", "inf", "ins",
        "isp", "its", "jar", "jnlp", "js", "jse", "ksh", "lnk", "mad", "maf", "mag", "mam", "maq", "mar", "mas",
        "mat", "mau", "mav", "maw", "mcf", "mda", "mdb", "mde", "mdt", "mdw", "mdz", "msc", "msh", "msh1",
        "msh2", "mshxml", "msh1xml", "msh2xml", "msi", "msp", "mst", "msu", "ops", "osd", "pcd", "pif", "pl",
        "plg", "prf", "prg", "printerexport", "ps1", "ps1xml", "ps2", "ps2xml", "psc1", "psc2", "psd1", "psdm1",
        "pst", "py", "pyc", "pyo", "pyw", "pyz", "pyzw", "reg", "scf", "scr", "sct", "shb", "shs", "theme",
        "url", "vb", "vbe", "vbp", "vbs", "vhd", "vhdx", "vsmacros", "vsw", "webpnp", "website", "ws",
        "wsc", "wsf", "wsh", "xbap", "xll", "xnk", "docm", "dotm", "xlsm", "xltm", "xlam", "pptm", "potm",
        "ppam", "ppsm", "sldm", "doc", "dot", "xls", "xlt", "ppt", "pot", "pps",
        // Disk images open as drives whose programs then run unchecked;
        // app packages install; script modules load as code.
        "iso", "img", "appx", "msix", "psm1"};
    // The shell ignores trailing dots and spaces in a name.
    std::string n(name);
    while (!n.empty() && (n.back() == '.' || n.back() == ' ')) n.pop_back();
    // The last dot decides: "a.txt.exe" gives "exe", and ".bat" gives "bat" although nothing
    // stands before the dot. The comparison below ignores case, so "A.EXE" matches too.
    size_t dot = n.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = n.substr(dot + 1);
    for (const char* t : kTypes)
        if (CompareNoCase(ext.c_str(), t) == 0) return true;
    return false;
}

SString RunsCodeQuestion(const char* name, const char* server) {
    SString q;
    q.AppendFormat("\"%s\" was downloaded from %s.\nFiles of this type can run programs on this computer.\n\n"
             "Open it anyway ?",
             name, server);
    return q;
}

SString QuickViewCommand(const char* systemDirectory, const char* path) {
    SString c(systemDirectory);
    c += "\\viewers\\QuikView.exe \"";
    c += path;
    c += "\"";
    return c;
}

SString NotepadCommand(const char* systemDirectory, const char* path) {
    SString c(systemDirectory);
    c += "\\notepad.exe \"";
    c += path;
    c += "\"";
    return c;
}

ViewOutcome ViewResult(unsigned r) {
    // Both values also lie within the failure range, so they must be tested first.
    if (r == 2 || r == 3) return VIEW_MISSING;
    return r <= 31 ? VIEW_FAILED : VIEW_STARTED;
}

// Each test runs only if the one before it held, so a short string is not read beyond its
// terminator: "C:" stops at p[2]. The cast is needed because isalpha is undefined for negative
// values other than EOF.
bool IsDriveRoot(const char* p) { return isalpha((unsigned char)p[0]) && p[1] == ':' && p[2] == '\\' && !p[3]; }

LocalChdirKind DecideLocalChdir(const char* localDirectory, const char* path, SString* candidate) {
    candidate->Release();
    if (!*path) return LOCAL_ROOT_VIEW;
    if (strcmp(path, "..") == 0) {
        // Going up from "C:\" leads to the root view, and from there (an empty localDirectory) to
        // the desktop. From "C:\a" neither applies, and ".." is joined below like a relative path.
        if (IsDriveRoot(localDirectory)) return LOCAL_ROOT_VIEW;
        if (!*localDirectory) return LOCAL_DESKTOP;
    }
    if (IsAbsoluteHere(path) || !*localDirectory) *candidate = path;
    else *candidate = JoinLocalPath(localDirectory, path);
    return LOCAL_PATH;
}

// Rename, new directory and local directory change, both sides: the typed
// name is checked, the change made through LocalFiles or RemoteFiles, and
// the outcome says what the panel does and which message the user sees.
#pragma once
#include "app/ftp_window/file_access.h"
#include <functional>
#include "lib/base/sstring.h"

struct NameOutcome {
    enum Kind {
        UNCHANGED,  // nothing was asked for
        DONE,       // name is the row's new name
        REFUSED,    // the name itself was refused (message, no detail)
        FAILED,     // the system refused (message, with error's detail)
        RESET,      // the connection dropped
    } kind = UNCHANGED;
    SString name;
    SString message;
    unsigned error = 0;
};

// Renames current to text in directory. A new directory's placeholder row
// (newDirectory) is made under text, or under its own name when the edit was
// cancelled; a refusal removes the row.
NameOutcome RenameLocal(LocalFiles& fs, const char* directory, const char* current, const char* text);
NameOutcome MakeLocalDir(LocalFiles& fs, const char* directory, const char* placeholder, const char* text);
// Remote names are relative to the server's current directory. A server
// replaces an existing name without a word, so the new name is looked for
// first, in the panel's rows (shown) and, since they may be stale, in a
// listing of the directory: a file over a file asks askReplace with
// "Replace the existing "%s"?" (No leaves both as they are); anything with
// a directory in it is refused.
NameOutcome RenameRemote(RemoteFiles& server, const Entry& current, const char* text, const EntryArray& shown,
                         const std::function<bool(const char* question)>& askReplace);
NameOutcome MakeRemoteDir(RemoteFiles& server, const char* placeholder, const char* text);

struct LocalChdirOutcome {
    bool changed = false;  // directory is the new local directory ("" = root view)
    SString directory;
    SString message;       // "Can't change local directory" when it could not be entered
};
// desktop is the desktop folder's path (the way up from the root view).
LocalChdirOutcome ChangeLocalDir(LocalFiles& fs, const char* localDirectory, const char* path, const char* desktop);

// The decisions of the FTP window's file operations that need no server and
// no disk: the name a new directory gets, whether a typed name is taken,
// the delete questions, what Open and View do with the focused row, which
// downloaded files ask before they are opened, where a local directory
// change leads, and the texts of the messages.
#pragma once
#include "app/ftp_panels/panel_model.h"
#include "app/ftp_window/ftp_window_ids.h"
#include "lib/base/sstring.h"

// "Dir%d" with the smallest number >= 1 that no row of the panel has as its
// name (ignoring case).
SString NewDirectoryName(const EntryArray& rows);

// A name typed for a rename, a new directory or a drop target.
enum NameVerdict {
    NAME_UNCHANGED,  // empty, or the same as the current name: nothing to do
    NAME_OK,         // cleaned holds the name to use
    NAME_REFUSED,    // it would reach another directory (message says why)
};
// current is the row's name (for a new directory the placeholder's name;
// an empty text then takes the placeholder's name instead of doing
// nothing). Spaces are compressed. On the local side "/", "\", ":" and
// control characters are refused, on the remote side "/", "\" (sent as "/")
// and control characters (a line break would end the FTP command).
NameVerdict CheckTypedName(int side, const char* current, const char* text, bool newDirectory, SString* cleaned,
                           SString* message);

// "Are you sure to delete remote file \"/pub/a\" ?" (one row, with its full
// path) or "Are you sure to delete 3 local items in \"C:\x\" ?" with the
// first few names below; rows must not be empty.
SString DeleteQuestion(int side, const EntryArray& rows, const char* directory);
SString NotEmptyQuestion(const char* path);

// What Open does with the focused row.
enum OpenAction {
    OPEN_NOTHING,
    OPEN_CHDIR,           // change directory to target
    OPEN_FOLLOW_LINK,     // local directory shortcut: resolve it, then change there
    OPEN_FILE,            // local file or shortcut file: the shell opens it
    OPEN_DOWNLOAD,        // remote file: a copy in the temporary directory, then opened
};
OpenAction DecideOpen(int side, bool hasFocus, const Entry& focused, SString* target);
// View works on plain files only, local or remote.
bool CanView(bool hasFocus, const Entry& focused);

// Files the shell would run as code when opened: programs, scripts,
// shortcuts, installers, control-panel items and documents with macros,
// as Windows' attachment checks class them.
bool FileTypeRunsCode(const char* name);
// The question before opening such a file downloaded from a server.
SString RunsCodeQuestion(const char* name, const char* server);

// The viewers View tries in turn: the Quick Viewer below the system
// directory, then Notepad. Each is a full command line with the path quoted.
SString QuickViewCommand(const char* systemDirectory, const char* path);
SString NotepadCommand(const char* systemDirectory, const char* path);
// WinExec's results: 2 and 3 (file or path not found) mean the viewer is
// missing; 31 or less is a failure; above that it started.
enum ViewOutcome { VIEW_STARTED, VIEW_MISSING, VIEW_FAILED };
ViewOutcome ViewResult(unsigned execResult);

// A local directory change.
enum LocalChdirKind {
    LOCAL_ROOT_VIEW,  // drives and the desktop
    LOCAL_DESKTOP,    // the desktop folder
    LOCAL_PATH,       // candidate: enter it when it exists
};
LocalChdirKind DecideLocalChdir(const char* localDirectory, const char* path, SString* candidate);
// "X:" followed by "\" and nothing more.
bool IsDriveRoot(const char* path);

// The messages of the file operations, exactly as shown.
extern const char kMsgCantChangeRemoteDir[];
extern const char kMsgCantSetRemoteDir[];   // with the path
extern const char kMsgCantGetRemoteDir[];
extern const char kMsgCantChangeLocalDir[];
extern const char kMsgCantStartApp[];
extern const char kMsgNoQuickViewer[];
extern const char kMsgCantRunViewer[];
extern const char kMsgCantRenameRemote[];
extern const char kMsgCantRenameLocal[];
extern const char kMsgReplaceExisting[];     // with the name
// Below a local delete question: where the rows go.
extern const char kMsgGoesToRecycleBin[];
extern const char kMsgDeletePermanently[];
extern const char kMsgCantCreateRemoteDir[];
extern const char kMsgCantCreateLocalDir[];  // with the full path
extern const char kMsgCantDeleteRemoteFile[];
extern const char kMsgCantDeleteRemoteDir[];
extern const char kMsgCantDeleteLocalFile[];
extern const char kMsgCantDeleteLocalDir[];
extern const char kMsgCantCreateFtpWindow[];

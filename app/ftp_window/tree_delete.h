// Deleting the selected rows of a panel, whole directory trees included:
// one question for the selection, one more for each non-empty directory the
// user picked (its subdirectories are emptied without asking), Abort, Retry
// or Ignore on every refusal, and a notice for each row that went away so
// that every panel showing that directory drops it.
//
// The file system and the server are reached through LocalFiles and
// RemoteFiles.
#pragma once
#include "app/ftp_panels/ftp_entry.h"
#include "app/ftp_window/file_access.h"
#include "lib/base/sstring.h"

enum { DELETE_STOP = -1, DELETE_SKIPPED = 0, DELETE_DONE = 1, DELETE_RESET = -2 };


class DeletePrompter {
public:
    virtual ~DeletePrompter() {}
    virtual bool AskYesNo(const char* question) = 0;
    enum Choice { CHOICE_ABORT, CHOICE_RETRY, CHOICE_IGNORE };
    // message with the platform's text for error appended.
    virtual Choice ReportFailure(const char* message, unsigned error) = 0;
    // A row of directory is gone.
    virtual void Deleted(const char* directory, const Entry& entry) = 0;
    // The delete should end now (Stop, or the window is closing).
    virtual bool Stopped() { return false; }
};

// The whole Delete command of one side, after CollectSelection: asks, then
// deletes row by row until one says stop. Returns the last row's result
// (DELETE_RESET when the connection dropped).
// Local rows go to the Recycle Bin where the folder's volume keeps one (the
// question says so, and a directory goes whole, without a question of its
// own); permanent (Shift+Delete), or a volume without one, deletes for good
// and the question says "Delete permanently".
int DeleteLocalRows(LocalFiles& fs, DeletePrompter& ui, const char* localDirectory, const EntryArray& rows,
                    bool permanent = false);
int DeleteRemoteRows(RemoteFiles& server, DeletePrompter& ui, const char* remoteDirectory, const EntryArray& rows);

// One row and, for a directory, everything below it.
int LocalDelete(LocalFiles& fs, DeletePrompter& ui, const Entry& entry, const char* directory, bool confirmed);
int RemoteDelete(RemoteFiles& server, DeletePrompter& ui, const char* remoteDirectory, const Entry& entry,
                 const char* prefix, bool confirmed);

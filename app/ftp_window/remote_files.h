// RemoteFiles on an FTP connection of our client, and the remote directory
// change: a relative path the server refuses is resolved against the
// current directory and tried again, and the site's own start directory may
// name a single file to download.
#pragma once
#include "app/ftp/ftp_client.h"
#include "app/ftp_window/file_access.h"

class ConnectionFiles : public RemoteFiles {
public:
    explicit ConnectionFiles(zinet::HINTERNET connection) : connection(connection) {}
    unsigned RemoveFile(const char* path) override;
    unsigned RemoveDir(const char* path, SString* response) override;
    int ReadDir(const char* path, EntryArray& rows) override;
    unsigned Rename(const char* from, const char* to) override;
    unsigned MakeDirectory(const char* path) override;

private:
    zinet::HINTERNET connection;
};

// The server's last reply on this thread.
SString LastFtpResponse();

struct RemoteChdirOutcome {
    enum Kind {
        CHANGED,        // directory is the server's current directory (empty when unknown)
        RESET,          // the connection dropped
        DOWNLOAD_FILE,  // the site's start directory names a file: file
    } kind = CHANGED;
    SString directory;
    Entry file;
    // Warnings in the order they arose, each shown with its error's detail.
    struct Warning {
        SString message;
        unsigned error;
    };
    Warning warnings[2];
    int warningCount = 0;
};

// connectJob: the path is the site's start directory, changed into while
// connecting. current is the remote directory the window shows.
RemoteChdirOutcome ChangeRemoteDirectory(zinet::HINTERNET connection, const char* current, const char* path,
                                         bool connectJob);

// One remote path looked up: E_FILE or E_DIR with the item's name, time and
// size; E_DIRPATH when the path is a directory whose contents were listed;
// E_NONE when nothing was found (*error tells a dropped connection).
Entry LookupRemoteEntry(zinet::HINTERNET connection, const char* path, unsigned* error);

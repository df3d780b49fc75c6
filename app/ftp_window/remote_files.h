// RemoteFiles on an FTP connection of our client: the remote side of
// renames, new directories and deletes.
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

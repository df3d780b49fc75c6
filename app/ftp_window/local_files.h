// LocalFiles on the program's file layer (lib/base/file_system.h) and the
// panels' local listing: what the local worker's rename, new directory,
// delete and directory change use.
#pragma once
#include "app/ftp_window/file_access.h"

class DiskLocalFiles : public LocalFiles {
public:
    unsigned RemoveFile(const char* path) override;
    unsigned RemoveDir(const char* path) override;
    bool IsLink(const char* path) override;
    unsigned RemoveLink(const char* path) override;
    int ReadDir(const char* path, EntryArray& rows) override;
    unsigned Rename(const char* from, const char* to) override;
    unsigned MakeDirectory(const char* path) override;
    bool IsEnterableDirectory(const char* path) override;
    bool CanRecycle(const char* directory) override;
    unsigned Recycle(const char* path) override;
};

#include "app/ftp_window/local_files.h"
#include "app/ftp_panels/local_listing.h"
#include "lib/base/file_system.h"

namespace {
unsigned Result(bool ok) {
    if (ok) return 0;
    unsigned e = zfile::LastError();
    return e ? e : unsigned(zfile::kErrAccessDenied);
}
}  // namespace

unsigned DiskLocalFiles::RemoveFile(const char* path) { return Result(zfile::Remove(path)); }

unsigned DiskLocalFiles::RemoveDir(const char* path) { return Result(zfile::RemoveEmptyDirectory(path)); }

bool DiskLocalFiles::IsLink(const char* path) {
    zfile::Info info;
    return zfile::GetInfo(path, &info) && (info.attributes & zfile::kAttrLink);
}

unsigned DiskLocalFiles::RemoveLink(const char* path) {
    // A POSIX link goes with unlink; a Windows directory link or junction
    // with the directory call, which removes the link and not its target.
    if (zfile::Remove(path)) return 0;
    return Result(zfile::RemoveEmptyDirectory(path));
}

int DiskLocalFiles::ReadDir(const char* path, EntryArray& rows) { return ReadLocalDir(path, rows); }

unsigned DiskLocalFiles::Rename(const char* from, const char* to) { return Result(zfile::Rename(from, to, false)); }

unsigned DiskLocalFiles::MakeDirectory(const char* path) { return Result(zfile::MakeDirectory(path, false)); }

bool DiskLocalFiles::IsEnterableDirectory(const char* path) {
    // Listing it is what entering means for the panel; a link to a
    // directory is entered like the directory.
    zfile::Info info;
    std::vector<zfile::Entry> entries;
    return zfile::GetInfo(path, &info) && (info.attributes & zfile::kAttrDirectory) &&
           zfile::ListDirectory(path, &entries);
}

bool DiskLocalFiles::CanRecycle(const char* directory) { return *directory && zfile::HasRecycleBin(directory); }

unsigned DiskLocalFiles::Recycle(const char* path) { return Result(zfile::Recycle(path)); }

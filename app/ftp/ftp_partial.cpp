// Partials of cut downloads (ftp_partial.h).
#include "app/ftp/ftp_partial.h"
#include <string.h>

namespace zinet {

namespace {

#ifdef _WIN32
const char kHiddenMark = '~';
// Either separator may end the directory part of a Windows path.
const char* const kSeparators = "\\/";
#else
const char kHiddenMark = '.';
const char* const kSeparators = "/";
#endif
const char kSuffix[] = ".zvpartial";
const uint64_t kMark = 0x314C41495452505AULL;  // "ZPRTIAL1" read little-endian
// Four 64-bit fields: the mark at 0, the data length at 8, the remote size at 16 and the remote
// time at 24. KeepPartial and MatchingLength must agree on this layout.
const size_t kTrailer = 32;

void Put64(unsigned char* p, uint64_t v) {
    // Shifting puts the lowest byte first whatever the machine's byte order, and Get64 reads it
    // back the same way.
    for (int i = 0; i < 8; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

uint64_t Get64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The data length of an open partial of that remote file, or 0.
uint64_t MatchingLength(zfile::Handle h, const RemoteIdentity& remote) {
    int64_t size = zfile::Size(h);
    // At least one data byte must precede the trailer; this also keeps the subtraction below from
    // wrapping.
    if (size < int64_t(kTrailer) + 1) return 0;
    unsigned char t[kTrailer];
    if (!zfile::ReadAt(h, uint64_t(size) - kTrailer, t, kTrailer)) return 0;
    uint64_t length = Get64(t + 8);
    // The stored length must fit the file exactly: a file of 1032 bytes has to record 1000. One
    // that was cut or extended later fails here.
    if (Get64(t) != kMark || length != uint64_t(size) - kTrailer) return 0;
    if (Get64(t + 16) != remote.size || Get64(t + 24) != remote.time || remote.time == 0) return 0;
    return length < remote.size ? length : 0;
}

}  // namespace

// For "dir/a.bin" the result is "dir/.a.bin.zvpartial" outside Windows. The limit applies to the
// file name alone, and a path ending in a separator gives an empty result.
std::string PartialBeside(const std::string& local) {
    size_t slash = local.find_last_of(kSeparators);
    std::string dir = slash == std::string::npos ? std::string() : local.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? local : local.substr(slash + 1);
    std::string partial = kHiddenMark + name + kSuffix;
    if (name.empty() || partial.size() > zfile::kMaxName) return std::string();
    return dir + partial;
}

// This only looks, so the answer may be out of date by the time it is used; ClaimPartial checks
// again after taking the file.
uint64_t PartialLength(const std::string& local, const RemoteIdentity& remote) {
    std::string partial = PartialBeside(local);
    if (partial.empty()) return 0;
    zfile::Handle h = zfile::Open(zfile::Utf8Path(partial), zfile::kRead, zfile::kPlainFile | zfile::kNoFollow);
    if (h == zfile::kNoHandle) return 0;
    uint64_t length = MatchingLength(h, remote);
    zfile::Close(h);
    return length;
}

bool KeepPartial(zfile::Handle* file, const std::string& temp, const std::string& local, uint64_t length,
                 const RemoteIdentity& remote) {
    std::string partial = PartialBeside(local);
    bool ok = !partial.empty() && remote.time != 0 && length > 0 && length < remote.size;
    if (ok) {
        unsigned char t[kTrailer];
        Put64(t, kMark);
        Put64(t + 8, length);
        Put64(t + 16, remote.size);
        Put64(t + 24, remote.time);
        // The trailer goes right after the counted bytes and the end is set behind it. Anything
        // the file held beyond that is dropped, as MatchingLength expects exactly length + 32
        // bytes.
        ok = zfile::Seek(*file, int64_t(length), 0) == int64_t(length) && zfile::Write(*file, t, kTrailer) &&
             zfile::SetEnd(*file);
    }
    // Close comes first in the expression so that it runs even after a failure, and its own
    // failure also counts. The file is renamed only once closed.
    ok = zfile::Close(*file) && ok;
    *file = zfile::kNoHandle;
    ok = ok && zfile::Rename(zfile::Utf8Path(temp), zfile::Utf8Path(partial), true);
    if (!ok) zfile::Remove(zfile::Utf8Path(temp));
    return ok;
}

zfile::Handle ClaimPartial(const std::string& local, const std::string& temp, const RemoteIdentity& remote,
                           unsigned flags, uint64_t* length) {
    *length = 0;
    std::string partial = PartialBeside(local);
    // Checked before the rename so that a partial of another remote file stays where it is.
    if (partial.empty() || PartialLength(local, remote) == 0) return zfile::kNoHandle;
    // The rename is the claim: when two downloads want the same partial, the one whose rename
    // fails starts without it.
    if (!zfile::Rename(zfile::Utf8Path(partial), zfile::Utf8Path(temp), false)) return zfile::kNoHandle;
    zfile::Handle h = zfile::Open(zfile::Utf8Path(temp), zfile::kReadWrite, flags | zfile::kPlainFile | zfile::kNoFollow);
    uint64_t have = h == zfile::kNoHandle ? 0 : MatchingLength(h, remote);
    // Setting the end at the data length removes the trailer and leaves the position there, so the
    // next write continues the data.
    if (have && zfile::Seek(h, int64_t(have), 0) == int64_t(have) && zfile::SetEnd(h)) {
        *length = have;
        return h;
    }
    // Changed between the look and the claim: not resumed, and not kept.
    if (h != zfile::kNoHandle) zfile::Close(h);
    zfile::Remove(zfile::Utf8Path(temp));
    return zfile::kNoHandle;
}

void RemovePartial(const std::string& local) {
    std::string partial = PartialBeside(local);
    if (!partial.empty()) zfile::Remove(zfile::Utf8Path(partial));
}

}  // namespace zinet

// The bytes of a cut download, kept beside its target so that the same
// remote file can later be fetched from where it stopped. One partial per
// target: "~NAME.zvpartial" on Windows, ".NAME.zvpartial" elsewhere
// (hidden, so the panels leave it out). Its last 32 bytes say what it is:
// a mark, the length of the data before them, and the remote file's size
// and modification time when it was cut. Only a download that was cut
// writes them, so a file left by a crash or anything else of that name is
// never taken for one (and is replaced by the next cut).
//
// A partial goes when the target is downloaded again, whatever the
// answer (resumed, or fetched from the start: the complete download
// removes it), and when a later cut leaves a newer one in its place.
#pragma once
#include <stdint.h>
#include <string>
#include "lib/base/file_system.h"

namespace zinet {

// The remote file as it was when the download began.
struct RemoteIdentity {
    uint64_t size = 0;
    uint64_t time = 0;  // any stamp the protocol gives; 0: unknown (never kept)
};

// The partial's name beside local ("" when the name leaves no room).
std::string PartialBeside(const std::string& local);
// The data bytes of local's partial when it belongs to that remote file
// (same size and time) and is shorter than it; 0 otherwise.
uint64_t PartialLength(const std::string& local, const RemoteIdentity& remote);
// A download that was cut after `length` bytes into the open file `temp`:
// the mark is written and the file becomes local's partial (replacing an
// older one). The file is closed either way; false (and temp removed)
// when it cannot be kept.
bool KeepPartial(zfile::Handle* file, const std::string& temp, const std::string& local, uint64_t length,
                 const RemoteIdentity& remote);
// Takes local's partial for a resumed download: moved to temp (so that no
// other download takes it too), the mark cut off, opened for writing at
// its end. kNoHandle when there is none of this remote file (a partial of
// another is left for the complete download to remove).
zfile::Handle ClaimPartial(const std::string& local, const std::string& temp, const RemoteIdentity& remote,
                           unsigned flags, uint64_t* length);
void RemovePartial(const std::string& local);

}  // namespace zinet

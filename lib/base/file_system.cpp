// The parts of the file layer that are the same on every system.
#include "lib/base/file_system.h"
#include <atomic>
#include <stdio.h>

namespace zfile {

namespace {

#ifdef _WIN32
const char kHiddenMark = '~';  // Explorer and our panels skip these; the attribute does the rest
const char* const kSeparators = "\\/";
#else
const char kHiddenMark = '.';
const char* const kSeparators = "/";
#endif

std::atomic<unsigned> temporaryCounter{0};

}  // namespace

std::string TemporaryBeside(const std::string& path) {
    size_t slash = path.find_last_of(kSeparators);
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char tail[64];
    unsigned n = temporaryCounter.fetch_add(1);
    snprintf(tail, sizeof tail, ".part-%lu-%u", ProcessId(), n);
    std::string temp = kHiddenMark + name + tail;
    // A name near the limit leaves no room for the mark and the tail: a
    // short name of its own does, and the final rename restores the name.
    if (temp.size() > kMaxName) {
        snprintf(tail, sizeof tail, "%czv%lu-%u.part", kHiddenMark, ProcessId(), n);
        temp = tail;
    }
    return dir + temp;
}

}  // namespace zfile

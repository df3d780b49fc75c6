// The archive reader and the inflate path over arbitrary bytes: reads the
// directory, checks every name and unpacks every entry into a sink that
// only counts, so nothing touches the disk.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>
#include "app/unzip/unzip_names.h"
#include "app/unzip/zip_archive.h"

namespace {

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* d, size_t n) : data(d), size(n) {}
    uint64_t Size() override { return size; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset > size || size - offset < count) return false;
        memcpy(buffer, data + offset, count);
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
};

class CountingSink : public ZipSink {
public:
    int Write(const void* p, size_t count) override {
        if (count) bytes += static_cast<const uint8_t*>(p)[count - 1];
        total += count;
        // A bomb that is honest about its size still must not stall the run.
        return total > (64u << 20) ? UNZIP_CANCELLED : 0;
    }
    uint64_t total = 0, bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource source(data, size);
    ZipArchive zip(source);
    if (zip.ReadDirectory() != UNZIP_OK) return 0;
    int n = 0;
    for (const ZipEntry& e : zip.Entries()) {
        if (++n > 256) break;
        std::string path;
        if (SafeRelativePath(e.name, &path)) {
            // What comes out must never climb or start at the root.
            if (path.compare(0, 3, "../") == 0 || path == ".." || (!path.empty() && path[0] == '/'))
                __builtin_trap();
        }
        MatchesPattern("*.TXT", e.name);
        CountingSink sink;
        zip.Extract(e, sink);
    }
    return 0;
}

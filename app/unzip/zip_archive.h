// ZipArchive: reads the central directory of a ZIP archive (Zip64 sizes and
// offsets, names in UTF-8 or code page 437, the Info-ZIP Unicode path, the
// NTFS and Unix time fields) and unpacks single entries (stored or
// deflated) into a sink, checking size and CRC. It knows nothing of files:
// the bytes come from a ByteSource, the output goes to a ZipSink, so the
// same code runs over a file, over memory in the fuzzer and under tests.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "app/unzip/unzip_files.h"

class ByteSource {
public:
    virtual ~ByteSource() {}
    virtual uint64_t Size() = 0;
    // Exactly count bytes at offset; false on an error or past the end.
    // Entries unpacked on several threads at once call it concurrently.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};

class ZipSink {
public:
    virtual ~ZipSink() {}
    // 0 to go on, or a result number that stops the entry.
    virtual int Write(const void* data, size_t count) = 0;
};

struct ZipEntry {
    std::string name;          // UTF-8
    std::string rawName;       // the bytes the directory record holds
    uint16_t madeBy = 0;       // high byte: the system that made it (3 = Unix)
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localOffset = 0;
    uint32_t externalAttributes = 0;
    UnzipTime modified = {0, 0};

    bool IsDirectory() const;
    // A Unix symbolic link; its content is the link's target.
    bool IsSymlink() const;
    bool IsEncrypted() const { return (flags & 0x0041) != 0; }
    bool IsSupportedMethod() const { return method == 0 || method == 8; }
};

// Result numbers, as the unpacking component reports them.
enum UnzipResult {
    UNZIP_OK = 0,
    UNZIP_UNEXPECTED_END = 2,
    UNZIP_BAD_STRUCTURE = 3,
    UNZIP_NO_MEMORY = 4,
    UNZIP_NOT_FOUND = 9,
    UNZIP_NO_FILES = 11,
    UNZIP_CREATE_FAILED = 28,
    UNZIP_OPEN_FAILED = 29,
    UNZIP_BAD_CRC = 39,
    UNZIP_CANCELLED = 40,
    UNZIP_ENCRYPTED = 41,
    UNZIP_UNKNOWN_METHOD = 42,
    UNZIP_BAD_COMMAND = 47,
    UNZIP_DISK_FULL = 50,
};

// The buffers and inflate state one unpacking uses: one per thread that
// unpacks entries.
class ZipScratch {
public:
    ZipScratch() {}
    ~ZipScratch();
    ZipScratch(const ZipScratch&) = delete;
    ZipScratch& operator=(const ZipScratch&) = delete;

private:
    friend class ZipArchive;
    std::vector<unsigned char> in, out;
    void* stream = nullptr;  // z_stream, made on first use
};

class ZipArchive {
public:
    explicit ZipArchive(ByteSource& source);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Reads the directory: 0, 2 (the archive ends early) or 3 (it is not a
    // ZIP archive, its directory is damaged, or entries overlap: one block
    // of data named by several records, as in "zip bombs").
    int ReadDirectory();
    const std::vector<ZipEntry>& Entries() const { return entries; }

    // Unpacks one entry into sink: 0, 2, 3, 39 (bad data or CRC), 41, 42,
    // or what the sink returned.
    int Extract(const ZipEntry& entry, ZipSink& sink) { return Extract(entry, sink, scratch); }
    // The same with the caller's scratch: several threads may unpack
    // entries of one archive at once, each with a scratch of its own.
    int Extract(const ZipEntry& entry, ZipSink& sink, ZipScratch& scratch) const;

private:
    int ParseDirectory(const std::vector<unsigned char>& dir, uint64_t count);
    // Every entry's local header and data end before the next entry's
    // begins, and the last before the directory.
    bool EntriesApart(uint64_t dirOffset) const;
    int Inflate(uint64_t offset, const ZipEntry& entry, ZipSink& sink, ZipScratch& scratch, uint32_t* crc) const;

    ByteSource& source;
    uint64_t bias;  // bytes in front of the archive (a self-extractor's stub)
    std::vector<ZipEntry> entries;
    ZipScratch scratch;
};

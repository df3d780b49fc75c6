/*
 * Reads a ZIP's central directory into entries and streams the data of single entries to a sink,
 * checking length and CRC on the way. ReadDirectory must succeed before Extract: it finds the end
 * record, sets bias, the distance between stored offsets and real positions, lets ParseDirectory
 * fill the entries and has EntriesApart refuse overlaps. Extract adds bias to the entry's offset,
 * compares the local header with the directory, then copies stored data itself or passes the rest
 * to Inflate. ZipScratch keeps the buffers and zlib state from one entry to the next. The sink
 * receives data before the CRC is known, so its caller must be able to drop what was written when
 * the result is an error.
 */
#include "app/unzip/zip_archive.h"
#include <algorithm>
#include <string.h>
#include <zlib.h>
#include "app/unzip/unzip_names.h"
#include "lib/base/code_page.h"

namespace {

// Both sizes have to fit zlib's uInt, since chunk lengths are cast to it.
const size_t kInputChunk = 256 * 1024;
const size_t kOutputChunk = 512 * 1024;

// ZIP numbers are little-endian and not aligned. Putting them together byte by byte works on any
// processor: 34 12 reads as 0x1234.
unsigned U16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
uint32_t U32(const unsigned char* p) { return uint32_t(U16(p)) | uint32_t(U16(p + 2)) << 16; }
uint64_t U64(const unsigned char* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }

bool IsSignature(const unsigned char* p, unsigned char a, unsigned char b) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

// The fields of one extra block that matter here.
void ReadExtra(const unsigned char* extra, size_t length, ZipEntry& e, const unsigned char* rawName,
               size_t rawNameLength, bool* zip64Ok, bool needSize, bool needCompressed, bool needOffset,
               bool* haveTime, int* timeRank) {
    // Each block has a 2-byte id, a 2-byte length and its data. A block that claims more than is
    // left ends the walk, keeping what was read before it. timeRank makes the result independent
    // of block order: NTFS time (3) beats the extended timestamp (2), and the DOS time is used by
    // the caller only when neither was found.
    size_t pos = 0;
    while (pos + 4 <= length) {
        unsigned id = U16(extra + pos), n = U16(extra + pos + 2);
        const unsigned char* d = extra + pos + 4;
        if (pos + 4 + n > length) break;
        if (id == 0x0001) {
            // Zip64: the 64-bit values of the fields that were saturated, in order.
            size_t at = 0;
            // A value is present only when its 32-bit field was saturated, so positions shift: if
            // only the offset is needed, it sits at 0, not at 16.
            if (needSize) {
                if (at + 8 > n) { *zip64Ok = false; return; }
                e.size = U64(d + at);
                at += 8;
            }
            if (needCompressed) {
                if (at + 8 > n) { *zip64Ok = false; return; }
                e.compressedSize = U64(d + at);
                at += 8;
            }
            if (needOffset) {
                if (at + 8 > n) { *zip64Ok = false; return; }
                e.localOffset = U64(d + at);
                at += 8;
            }
            // Clearing the flags records that the values were found, for the test at the end, and
            // stops a second Zip64 block from replacing them.
            needSize = needCompressed = needOffset = false;
        } else if (id == 0x000a && n >= 4 && *timeRank < 3) {
            // NTFS times: attribute 1 holds modification, access and creation.
            size_t at = 4;
            // The first four bytes are reserved; after them come attributes, each with its own tag
            // and length.
            while (at + 4 <= n) {
                unsigned tag = U16(d + at), size = U16(d + at + 2);
                if (at + 4 + size > n) break;
                if (tag == 1 && size >= 8) {
                    uint64_t ticks = U64(d + at + 4);
                    // NTFS counts steps of 100 nanoseconds from 1601. The division gives seconds,
                    // moved to 1970; a remainder of 5000000 becomes 500000000 nanoseconds.
                    e.modified.seconds = int64_t(ticks / 10000000ULL) - 11644473600LL;
                    e.modified.nanoseconds = int32_t((ticks % 10000000ULL) * 100);
                    *haveTime = true;
                    *timeRank = 3;
                }
                at += 4 + size;
            }
        } else if (id == 0x5455 && n >= 5 && (d[0] & 1) && *timeRank < 2) {
            // Extended timestamp: Unix seconds, UTC.
            e.modified.seconds = int64_t(U32(d + 1));
            // The seconds were read as unsigned, so they reach to 2106 and cannot lie before 1970.
            e.modified.nanoseconds = 0;
            *haveTime = true;
            *timeRank = 2;
        } else if (id == 0x7075 && n >= 5 && d[0] == 1 && !(e.flags & 0x0800)) {
            // Info-ZIP Unicode path: valid while it matches the stored name.
            uint32_t crc = uint32_t(crc32(0, rawName, uInt(rawNameLength)));
            // The CRC covers the stored name's raw bytes. If a tool renamed the entry but left
            // this block behind, the sums differ and the stale name is ignored.
            if (crc == U32(d + 1)) e.name.assign(reinterpret_cast<const char*>(d + 5), n - 5);
        }
        pos += 4 + n;
    }
    // A saturated field without a Zip64 block leaves its real value unknown, so the entry cannot
    // be used.
    if (needSize || needCompressed || needOffset) *zip64Ok = false;
}

}  // namespace

// A trailing separator of either kind decides at once. Otherwise the DOS directory bit counts only
// for an entry of size 0 whose host byte is not 3 (Unix).
bool ZipEntry::IsDirectory() const {
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return true;
    // DOS attribute "directory" on an empty entry, as some writers mark them.
    return size == 0 && (externalAttributes & 0x10) != 0 && (madeBy >> 8) != 3;
}

bool ZipEntry::IsSymlink() const {
    // For Unix entries the upper 16 bits of the attributes are the file mode, whose type bits are
    // 0120000 for a link. Attributes of 0xA1FF0000 hold mode 0120777, a link.
    return (madeBy >> 8) == 3 && ((externalAttributes >> 16) & 0170000) == 0120000;
}

// Inflate stores stream only after zlib has set it up, so a non-null pointer can be passed to
// inflateEnd. That has to happen before the delete, as it frees zlib's own memory.
ZipScratch::~ZipScratch() {
    if (stream) {
        inflateEnd(static_cast<z_stream*>(stream));
        delete static_cast<z_stream*>(stream);
    }
}

ZipArchive::ZipArchive(ByteSource& s) : source(s), bias(0) {}

ZipArchive::~ZipArchive() {}

int ZipArchive::ReadDirectory() {
    entries.clear();
    // A leftover bias or list from an earlier read would otherwise mix with the new one, since
    // ParseDirectory appends.
    bias = 0;
    uint64_t size = source.Size();
    unsigned char head[4];
    // A file that begins like an archive but lacks its end was cut short.
    bool startsLikeZip = size >= 4 && source.ReadAt(0, head, 4) && IsSignature(head, 3, 4);
    int missingEnd = startsLikeZip ? UNZIP_UNEXPECTED_END : UNZIP_BAD_STRUCTURE;
    if (size < 22) return missingEnd;

    // The end record is 22 bytes plus a comment of at most 65535, so if it exists without padding
    // behind it, it lies within the last 65557 bytes.
    uint64_t tailLength = size < 22 + 65535 ? size : 22 + 65535;
    std::vector<unsigned char> tail(tailLength);
    if (!source.ReadAt(size - tailLength, tail.data(), tailLength)) return UNZIP_UNEXPECTED_END;
    // The last end record whose comment reaches the end exactly; failing
    // that, the last end record at all (some writers pad the file).
    long found = -1, exact = -1;
    for (long i = long(tailLength) - 22; i >= 0; i--) {
        if (!IsSignature(&tail[i], 5, 6)) continue;
        // The scan runs backwards, so the first hit is the last record in the file. It goes on
        // after that because the signature may also occur inside a comment.
        if (found < 0) found = i;
        if (uint64_t(i) + 22 + U16(&tail[i + 20]) == tailLength) {
            exact = i;
            break;
        }
    }
    if (exact >= 0) found = exact;
    if (found < 0) return missingEnd;
    const unsigned char* end = &tail[found];
    uint64_t endPos = size - tailLength + uint64_t(found);

    uint32_t disk = U16(end + 4), dirDisk = U16(end + 6);
    uint64_t count = U16(end + 10), dirSize = U32(end + 12), dirOffset = U32(end + 16);
    uint64_t dirEnd = endPos;
    unsigned char locator[20];
    // The Zip64 locator sits directly in front of the end record and holds the position of the
    // larger record.
    if (endPos >= 20 && source.ReadAt(endPos - 20, locator, 20) && IsSignature(locator, 6, 7)) {
        uint64_t recordPos = U64(locator + 8);
        unsigned char record[56];
        // Comparing with size - 56, after checking that size is large enough, avoids the wrap that
        // recordPos + 56 could have.
        bool ok = size >= 56 && recordPos <= size - 56 && source.ReadAt(recordPos, record, 56) && IsSignature(record, 6, 6);
        // The second guess assumes the basic 56-byte record directly before the 20-byte locator.
        // The condition keeps the subtraction from going below zero.
        if (!ok && endPos >= 20 + 56) {
            // Data in front of the archive moves the record; try where it must be.
            recordPos = endPos - 20 - 56;
            ok = source.ReadAt(recordPos, record, 56) && IsSignature(record, 6, 6);
        }
        if (!ok) return UNZIP_BAD_STRUCTURE;
        disk = U32(record + 16);
        dirDisk = U32(record + 20);
        count = U64(record + 32);
        dirSize = U64(record + 40);
        dirOffset = U64(record + 48);
        // The directory now ends at the Zip64 record, not at the end record.
        dirEnd = recordPos;
    }
    if (disk != 0 || dirDisk != 0) return UNZIP_BAD_STRUCTURE;  // a multi-volume set
    if (dirSize > dirEnd) return UNZIP_BAD_STRUCTURE;
    // The directory's place is counted back from what follows it, so it is found even when data
    // precedes the archive.
    uint64_t dirStart = dirEnd - dirSize;
    // A stored offset behind the computed start means bytes are missing. When the directory would
    // run past the end of the file, the archive counts as cut short.
    if (dirOffset > dirStart) return dirOffset + dirSize > size ? UNZIP_UNEXPECTED_END : UNZIP_BAD_STRUCTURE;
    // With 1000 bytes in front, a stored offset of 5000, a directory of 200 bytes and its end at
    // 6200, dirStart is 6000 and bias is 1000.
    bias = dirStart - dirOffset;
    if (count == 0) return dirSize == 0 ? UNZIP_OK : UNZIP_BAD_STRUCTURE;
    // Each directory record takes at least 46 bytes. This bounds count before ParseDirectory
    // reserves memory for that many entries.
    if (count > dirSize / 46) return UNZIP_BAD_STRUCTURE;

    std::vector<unsigned char> dir(dirSize);
    if (!source.ReadAt(dirStart, dir.data(), dirSize)) return UNZIP_UNEXPECTED_END;
    int r = ParseDirectory(dir, count);
    // Local offsets are stored without bias, so they are compared with the stored dirOffset, not
    // with dirStart.
    if (r == UNZIP_OK && !EntriesApart(dirOffset)) return UNZIP_BAD_STRUCTURE;
    return r;
}

// Checks that no two entries claim the same bytes; otherwise many entries could share one piece of
// data and a small archive unpack to an enormous size. An entry at 0 with a 5-byte name and 100
// compressed bytes ends at 135 at the earliest, so a neighbour at 134 is refused. Gaps are
// allowed, since local extra fields are not counted.
bool ZipArchive::EntriesApart(uint64_t dirOffset) const {
    std::vector<const ZipEntry*> byOffset;
    byOffset.reserve(entries.size());
    for (const ZipEntry& e : entries) byOffset.push_back(&e);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const ZipEntry* a, const ZipEntry* b) { return a->localOffset < b->localOffset; });
    for (size_t i = 0; i < byOffset.size(); i++) {
        const ZipEntry& e = *byOffset[i];
        // The local header is at least its fixed part and the name.
        uint64_t end = e.localOffset + 30 + e.rawName.size();
        // The sizes can be 64-bit values taken straight from the archive, so both sums are tested
        // for wrapping before they are used.
        if (end < e.localOffset || end + e.compressedSize < end) return false;
        end += e.compressedSize;
        // The last entry has to end before the directory begins.
        uint64_t next = i + 1 < byOffset.size() ? byOffset[i + 1]->localOffset : dirOffset;
        if (end > next) return false;
    }
    return true;
}

int ZipArchive::ParseDirectory(const std::vector<unsigned char>& dir, uint64_t count) {
    size_t pos = 0;
    entries.reserve(count);
    for (uint64_t k = 0; k < count; k++) {
        if (pos + 46 > dir.size()) return UNZIP_BAD_STRUCTURE;
        const unsigned char* h = &dir[pos];
        if (!IsSignature(h, 1, 2)) return UNZIP_BAD_STRUCTURE;
        size_t nameLength = U16(h + 28), extraLength = U16(h + 30), commentLength = U16(h + 32);
        // Once this holds, every read from this record below, its extra blocks included, stays
        // inside dir.
        if (pos + 46 + nameLength + extraLength + commentLength > dir.size()) return UNZIP_BAD_STRUCTURE;
        ZipEntry e;
        e.madeBy = uint16_t(U16(h + 4));
        e.flags = uint16_t(U16(h + 8));
        e.method = uint16_t(U16(h + 10));
        e.crc = U32(h + 16);
        e.compressedSize = U32(h + 20);
        e.size = U32(h + 24);
        e.externalAttributes = U32(h + 38);
        e.localOffset = U32(h + 42);
        const unsigned char* rawName = h + 46;
        // The undecoded bytes are kept because Extract compares them with the local header; name
        // may differ after decoding.
        e.rawName.assign(reinterpret_cast<const char*>(rawName), nameLength);
        // UTF-8 when flagged (bytes that are not become U+FFFD); Unix
        // archivers store the bytes of the local (nowadays UTF-8) names
        // unflagged; everything else is in the OEM code page.
        const char* raw = reinterpret_cast<const char*>(rawName);
        unsigned host = e.madeBy >> 8;
        if (e.flags & 0x0800)
            CleanUtf8(e.rawName, &e.name);
        else if ((host == 3 || host == 19) && IsValidUtf8(raw, nameLength))
            e.name.assign(raw, nameLength);
        else
            e.name = OemToUtf8(raw, nameLength);
        bool zip64Ok = true, haveTime = false;
        int timeRank = 0;
        // A 32-bit field with all bits set means the value is in the Zip64 block. The call comes
        // after the name is decoded, so that a matching Unicode path can replace it.
        ReadExtra(h + 46 + nameLength, extraLength, e, rawName, nameLength, &zip64Ok,
                  e.size == 0xFFFFFFFFu, e.compressedSize == 0xFFFFFFFFu, e.localOffset == 0xFFFFFFFFu,
                  &haveTime, &timeRank);
        if (!zip64Ok) return UNZIP_BAD_STRUCTURE;
        if (!haveTime) {
            // The DOS fields are local time in two-second steps, so they serve only when no extra
            // block gave a better time.
            e.modified.seconds = DosTimeToUnix(U16(h + 14), U16(h + 12));
            e.modified.nanoseconds = 0;
        }
        entries.push_back(std::move(e));
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return UNZIP_OK;
}

int ZipArchive::Extract(const ZipEntry& entry, ZipSink& sink, ZipScratch& scratch) const {
    if (entry.IsEncrypted()) return UNZIP_ENCRYPTED;
    if (!entry.IsSupportedMethod()) return UNZIP_UNKNOWN_METHOD;
    uint64_t size = source.Size();
    uint64_t offset = entry.localOffset + bias;
    unsigned char local[30];
    // The first test catches a sum that wrapped around; subtracting from size afterwards cannot go
    // below zero.
    if (offset < entry.localOffset || offset > size || size - offset < 30) return UNZIP_UNEXPECTED_END;
    if (!source.ReadAt(offset, local, 30)) return UNZIP_UNEXPECTED_END;
    if (!IsSignature(local, 3, 4)) return UNZIP_BAD_STRUCTURE;
    // The local header names the same entry as the directory, or the data
    // belongs to something else.
    size_t localNameLength = U16(local + 26);
    if (localNameLength != entry.rawName.size() || size - offset - 30 < localNameLength) return UNZIP_BAD_STRUCTURE;
    std::string localName(localNameLength, '\0');
    if (localNameLength && !source.ReadAt(offset + 30, &localName[0], localNameLength)) return UNZIP_UNEXPECTED_END;
    if (localName != entry.rawName) return UNZIP_BAD_STRUCTURE;
    // The extra length comes from the local header, because it may differ from the one in the
    // directory, and the data starts right behind it.
    uint64_t data = offset + 30 + U16(local + 26) + U16(local + 28);
    if (data > size || size - data < entry.compressedSize) return UNZIP_UNEXPECTED_END;

    uint32_t crc = 0;
    if (entry.method == 0) {
        // Stored data is not compressed, so both sizes must agree; the loop below relies on that
        // when it reads by size alone.
        if (entry.compressedSize != entry.size) return UNZIP_BAD_CRC;
        std::vector<unsigned char>& in = scratch.in;
        in.resize(kInputChunk);
        uint64_t left = entry.size;
        while (left > 0) {
            size_t n = left < in.size() ? size_t(left) : in.size();
            if (!source.ReadAt(data, in.data(), n)) return UNZIP_UNEXPECTED_END;
            crc = uint32_t(crc32(crc, in.data(), uInt(n)));
            int r = sink.Write(in.data(), n);
            // A sink's nonzero result stops the entry and goes back to the caller unchanged.
            if (r != 0) return r;
            data += n;
            left -= n;
        }
    } else {
        int r = Inflate(data, entry, sink, scratch, &crc);
        if (r != 0) return r;
    }
    return crc == entry.crc ? UNZIP_OK : UNZIP_BAD_CRC;
}

int ZipArchive::Inflate(uint64_t offset, const ZipEntry& entry, ZipSink& sink, ZipScratch& scratch,
                        uint32_t* crc) const {
    std::vector<unsigned char>& in = scratch.in;
    std::vector<unsigned char>& out = scratch.out;
    z_stream* zs = static_cast<z_stream*>(scratch.stream);
    if (!zs) {
        zs = new z_stream;
        memset(zs, 0, sizeof *zs);
        // Negative window bits select raw deflate: ZIP data has no zlib header or checksum, which
        // is why the CRC is computed here.
        if (inflateInit2(zs, -MAX_WBITS) != Z_OK) {
            // scratch.stream is still null here, so the next entry tries the setup again.
            delete zs;
            return 4;
        }
        scratch.stream = zs;
    } else {
        // The reset reuses zlib's memory and clears whatever an earlier entry left, even one that
        // stopped halfway.
        inflateReset(zs);
    }
    in.resize(kInputChunk);
    out.resize(kOutputChunk);
    uint64_t left = entry.compressedSize, produced = 0;
    // An earlier entry may have left unread input; zero makes the loop start with this entry's own
    // bytes.
    zs->avail_in = 0;
    for (;;) {
        // The buffer is refilled only when zlib has used all of it, because next_in points into
        // it.
        if (zs->avail_in == 0 && left > 0) {
            size_t n = left < in.size() ? size_t(left) : in.size();
            if (!source.ReadAt(offset, in.data(), n)) return UNZIP_UNEXPECTED_END;
            offset += n;
            left -= n;
            zs->next_in = in.data();
            zs->avail_in = uInt(n);
        }
        zs->next_out = out.data();
        zs->avail_out = uInt(out.size());
        int z = inflate(zs, Z_NO_FLUSH);
        size_t have = out.size() - zs->avail_out;
        // Output is handled before the status is looked at, since the call that returns
        // Z_STREAM_END may also deliver the last bytes.
        if (have > 0) {
            produced += have;
            // More than the directory promised: damaged, and maybe a bomb.
            if (produced > entry.size) return UNZIP_BAD_CRC;
            *crc = uint32_t(crc32(*crc, out.data(), uInt(have)));
            int r = sink.Write(out.data(), have);
            if (r != 0) return r;
        }
        if (z == Z_STREAM_END) break;
        // Running out of memory gives 4, as in the setup above, and is kept apart from damaged
        // data.
        if (z == Z_MEM_ERROR) return 4;
        // Z_BUF_ERROR here means the data ran out before the stream ended.
        if (z != Z_OK) return UNZIP_BAD_CRC;
    }
    // A stream that ends properly but yields fewer bytes than the directory states is damaged too.
    return produced == entry.size ? UNZIP_OK : UNZIP_BAD_CRC;
}

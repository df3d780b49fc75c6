/*
 * Implements the byte FIFO on one heap block, in which readPos and end bracket the unread bytes.
 * Growth happens in Write, which Insert, Reserve, Assign and copying also go through, and front
 * removal goes through Read, which may compact. Either can move the storage, so a pointer from
 * Data() must be fetched again after such calls. Once storage exists, end stays below capacity to
 * leave room for the NUL.
 */
#include "lib/base/sbuffer.h"
#include "lib/base/fatal.h"
#include "lib/base/heap.h"
#include "lib/base/sformat.h"
#include <limits.h>
#include <string.h>

int SOStream::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = PrintfV(format, args);
    va_end(args);
    return n;
}

int SOStream::PrintfV(const char* format, va_list args) {
    char line[FormatLineSize];
    int n = FormatLine(line, format, args);
    Write(line, n);
    return n;
}

SBuffer::SBuffer(const SBuffer& other) : SIStream(), SOStream(), capacity(0), data(nullptr), readPos(0), end(0) {
    Write(other.Data(), other.Length());
}

SBuffer::~SBuffer() {
    SFree(data);
}

SBuffer& SBuffer::operator=(const SBuffer& other) {
    if (this == &other) return *this;
    Reset();
    Write(other.Data(), other.Length());
    return *this;
}

int SBuffer::BlockSize() {
    return 4096;
}

int SBuffer::Write(const void* buffer, int count) {
    if (count < 0) return -1;
    if (count == 0) return 0;
    int block = BlockSize();
    // Keeps end + count + block, computed below, within int.
    if (count > INT_MAX - end - block) Fatal("No memory for SBuffer");
    // Equality must grow too, because the NUL goes at data[end]. With 4096-byte blocks, 4095 bytes
    // fit in one block but 4096 need two.
    if (end + count >= capacity) {
        int grown = (end + count + block) / block * block;
        // Past a megabyte the storage grows by half at a time, so filling a
        // large buffer copies it a few times, not once per block.
        if (capacity >= LargeSize) {
            // 2LL makes the sum 64-bit, so it cannot overflow int. A capacity of 1048576 becomes
            // 1572864, which is 384 blocks of 4096.
            long long half = (capacity + capacity / 2LL + block - 1) / block * block;
            if (half > grown && half <= INT_MAX - block) grown = int(half);
        }
        unsigned char* p = static_cast<unsigned char*>(SGrow(data, size_t(grown)));
        if (!p) Fatal("No memory for SBuffer");
        data = p;
        capacity = grown;
    }
    if (buffer) memmove(data + end, buffer, size_t(count));
    end += count;
    data[end] = 0;
    return count;
}

int SBuffer::Read(void* buffer, int count) {
    if (count < 0) return -1;
    if (count == 0 || !data) return 0;
    if (count > end - readPos) count = end - readPos;
    if (buffer) memcpy(buffer, data + readPos, size_t(count));
    readPos += count;
    int block = BlockSize();
    // With 4096-byte blocks, reading 5000 of 6000 bytes moves the remaining 1000 to the front and
    // shrinks the storage to 4096. Smaller offsets are left alone, so short reads don't each pay
    // for a move.
    if (readPos > block) {
        // Move the unread tail and its terminator to the front and give back
        // the storage that is no longer needed.
        memmove(data, data + readPos, size_t(end - readPos) + 1);
        end -= readPos;
        readPos = 0;
        int size = (end + block) / block * block;
        if (size < block) size = block;
        unsigned char* p = static_cast<unsigned char*>(SGrow(data, size_t(size)));
        if (!p) Fatal("Memory error in SBuffer");
        data = p;
        capacity = size;
    } else if (readPos == end) {
        // A drained buffer starts over at the front and keeps its storage for the next Write.
        readPos = end = 0;
        data[0] = 0;
    }
    return count;
}

int SBuffer::Find(const void* pattern, int n, int start) const {
    const char* pat = static_cast<const char*>(pattern);
    if (!pat) return -1;
    if (n < 0) n = int(strlen(pat));
    if (n == 0 || start < 0) return -1;
    int len = Length();
    const char* base = Data();
    for (int i = start; i + n <= len; i++) {
        // Only starts where the whole pattern still fits are scanned: with len 10, n 3 and i 0
        // that is 8 positions, 0 to 7. After a false hit the loop resumes one byte past it.
        const void* hit = memchr(base + i, pat[0], size_t(len - n - i + 1));
        if (!hit) return -1;
        i = int(static_cast<const char*>(hit) - base);
        if (memcmp(base + i, pat, size_t(n)) == 0) return i;
    }
    return -1;
}

int SBuffer::ReadLine(char* dest, int size) {
    if (!dest || size <= 0) return -1;
    int nl = Find("\n", 1, 0);
    if (nl < 0) return -1;
    int n = nl + 1;
    // A line too long for dest comes out in pieces. With size 5, "abcdefg\n" gives "abcd" and the
    // next call gives "efg\n".
    if (n > size - 1) n = size - 1;
    Read(dest, n);
    dest[n] = 0;
    return n;
}

int SBuffer::Insert(int offset, int n) {
    int len = Length();
    if (offset < 0 || n < 0 || offset > len) return -1;
    if (n == 0) return 0;
    // Extends the end first, which may move the storage, so the gap's address is taken only
    // afterwards.
    Write(nullptr, n);
    unsigned char* at = data + readPos + offset;
    memmove(at + n, at, size_t(len - offset));
    return n;
}

int SBuffer::Remove(int offset, int n) {
    int len = Length();
    if (offset < 0 || n < 0 || n > len - offset) return -1;
    if (n == 0) return 0;
    int removed;
    if (offset == 0) {
        // Removal at the front is a skipping read, so no tail is shifted unless Read compacts.
        removed = Read(nullptr, n) == n ? n : 0;
    } else {
        unsigned char* at = data + readPos + offset;
        memmove(at, at + n, size_t(len - offset - n));
        end -= n;
        data[end] = 0;
        removed = n;
    }
    if (IsEmpty()) Reset();
    return removed;
}

int SBuffer::Truncate(int n) {
    if (n < 0) return n;
    if (n < Length()) {
        end = readPos + n;
        data[end] = 0;
    }
    return Length();
}

void SBuffer::Reset() {
    SFree(data);
    data = nullptr;
    capacity = readPos = end = 0;
}

void SBuffer::Assign(const char* text, int n) {
    Reset();
    if (!text) return;
    // strnlen stops at n, so text needs no terminator within its first n characters.
    size_t len = n < 0 ? strlen(text) : strnlen(text, size_t(n));
    if (len > size_t(INT_MAX)) Fatal("No memory for SBuffer");
    Write(text, int(len));
}

int SBuffer::Reserve(int n) {
    Reset();
    return Write(nullptr, n);
}

// SBuffer: a growable byte FIFO that is both an input and an output stream.
// Writes append at the end, reads take from the front; the byte after the
// unread content is always NUL, so text content reads as a C string.
// Storage grows in whole blocks of BlockSize() bytes (by half its size, in
// whole blocks, once it holds LargeSize bytes) and is compacted once more
// than a block has been read, so a FIFO holds its unread bytes plus about
// one block.
#pragma once
#include "lib/base/sstream.h"

class SBuffer : public SIStream, public SOStream {
public:
    enum { LargeSize = 1 << 20 };

    SBuffer() : capacity(0), data(nullptr), readPos(0), end(0) {}
    SBuffer(const SBuffer& other);
    ~SBuffer();
    SBuffer& operator=(const SBuffer& other);

    // Takes up to count bytes from the front (null buffer: skips them).
    int Read(void* buffer, int count) override;
    virtual int BlockSize();
    // Appends count bytes (null buffer: reserves them, content unspecified).
    int Write(const void* buffer, int count) override;

    // Offset (from the read position) of the first occurrence of the
    // pattern's n bytes (n < 0: its strlen) at or after start, or -1.
    int Find(const void* pattern, int n = -1, int start = 0) const;
    // Reads one line through its "\n" (at most size-1 bytes) into dest and
    // terminates it; -1 when no complete line is buffered.
    int ReadLine(char* dest, int size);
    // Opens a gap of n unspecified bytes at offset of the unread content.
    int Insert(int offset, int n);
    // Removes n bytes at offset of the unread content.
    int Remove(int offset, int n);
    // Cuts the unread content to n bytes; returns the new unread length.
    int Truncate(int n);
    // Frees the storage; the buffer is empty.
    void Reset();
    // Replaces the content with at most n characters of text.
    void Assign(const char* text, int n = -1);
    // Replaces the content with n reserved bytes.
    int Reserve(int n);

    // The unread bytes (never null; "" when empty) and their count.
    char* Data() const { return data ? reinterpret_cast<char*>(data) + readPos : const_cast<char*>(""); }
    int Length() const { return end - readPos; }
    bool IsEmpty() const { return end == readPos; }

    // Layout inspection for tests.
    int Capacity() const { return capacity; }
    int ReadPosition() const { return readPos; }

protected:
    int capacity;
    unsigned char* data;
    int readPos;
    int end;
};

#include "lib/base/sstring.h"
#include "lib/base/fatal.h"
#include "lib/base/heap.h"
#include "lib/base/sformat.h"
#include <stdint.h>
#include <string.h>

namespace {

struct BlockHeader {
    int32_t count;
    uint32_t tag;
};
static_assert(sizeof(BlockHeader) == 8, "block header is two 32-bit words");

// Steps back one 8-byte header; valid only for a non-null pointer to the start of a block's text.
BlockHeader* HeaderOf(const char* text) {
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(text)) - 1;
}

// Shared by all empty strings; what is written here never becomes part of a string, and Writable
// clears it on each such call.
char emptyScratch[1];

}  // namespace

char* SString::NewBlock(int n) {
    // n + 9 bytes: count, tag, text and terminator, all zero-filled.
    BlockHeader* h = static_cast<BlockHeader*>(SAlloc(size_t(n) + sizeof(BlockHeader) + 1));
    if (!h) Fatal("No memory for SString");
    h->count = 1;
    h->tag = Tag;
    return reinterpret_cast<char*>(h + 1);
}

SString::SString(const SString& other) : text(other.text) {
    if (text) HeaderOf(text)->count++;
}

SString::SString(const char* s, int n) : text(nullptr) {
    Assign(s, n);
}

SString& SString::operator=(const SString& other) {
    char* shared = other.text;  // other may be this very string
    // Counting up before Release keeps self-assignment alive: the count goes 1, 2, 1 instead of
    // reaching 0 and freeing the text.
    if (shared) HeaderOf(shared)->count++;
    Release();
    text = shared;
    return *this;
}

SString& SString::operator=(const char* s) {
    Assign(s, -1);
    return *this;
}

void SString::Assign(const char* s, int n) {
    // A bare pointer is always copied; sharing it would need to trust the
    // bytes in front of it. The new block is made before the old one goes,
    // so s may point into this string's own text.
    char* block = nullptr;
    // Null, empty or zero-length input leaves block null, the storage-free empty text.
    if (s && *s && n != 0) {
        size_t len = n < 0 ? strlen(s) : strnlen(s, size_t(n));
        if (len > 0x7ffffff0u) Fatal("No memory for SString");
        block = NewBlock(int(len));
        memcpy(block, s, len);
    }
    Release();
    text = block;
}

void SString::Spaces(int n) {
    Release();
    if (n <= 0) return;
    text = NewBlock(n);
    memset(text, ' ', size_t(n));
}

void SString::Release() {
    if (!text) return;
    BlockHeader* h = HeaderOf(text);
    if (--h->count <= 0) {
        h->tag = 0;
        SFree(h);
    }
    text = nullptr;
}

// The block has room for the current length and a terminator, so the caller may overwrite or
// shorten the text but not extend it.
char* SString::Writable() {
    if (!text) {
        emptyScratch[0] = 0;
        return emptyScratch;
    }
    if (HeaderOf(text)->count > 1) {
        size_t len = strlen(text);
        char* block = NewBlock(int(len));
        memcpy(block, text, len);
        Release();
        text = block;
    }
    return text;
}

// Appends by building a new block even when this one is unshared. The old block goes last, so s
// may point into this string's own text.
SString& SString::operator+=(const char* s) {
    if (!s || !*s) return *this;
    size_t old = text ? strlen(text) : 0;
    size_t add = strlen(s);
    if (old + add > 0x7ffffff0u) Fatal("No memory for SString");
    char* block = NewBlock(int(old + add));
    if (old) memcpy(block, text, old);
    memcpy(block + old, s, add);
    Release();
    text = block;
    return *this;
}

int SString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatV(format, args);
    va_end(args);
    return n;
}

// Formatting into a local line first lets the arguments refer to this string. The result is the
// length added, not the total.
int SString::FormatV(const char* format, va_list args) {
    char line[FormatLineSize];
    int n = FormatLine(line, format, args);
    *this += line;
    return n;
}

int SString::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = AppendFormatV(format, args);
    va_end(args);
    return n;
}

int SString::AppendFormatV(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int n = FormatText(nullptr, 0, format, measure);
    va_end(measure);
    if (n <= 0) return 0;
    size_t old = text ? strlen(text) : 0;
    if (old + size_t(n) > 0x7ffffff0u) Fatal("No memory for SString");
    char* block = NewBlock(int(old + size_t(n)));
    if (old) memcpy(block, text, old);
    FormatText(block + old, n + 1, format, args);
    Release();
    text = block;
    return n;
}

// For "abc", -1 gives 'c', 3 gives 0 and -4 gives -1. An empty string answers index 0 without
// touching its null pointer.
int SString::At(int i) const {
    int len = Length();
    if (i < 0) i += len;
    if (i < 0 || i > len) return -1;
    return i == len ? 0 : (unsigned char)text[i];
}

int SString::Length() const {
    return text ? int(strlen(text)) : 0;
}

int SString::RefCount() const {
    return text ? HeaderOf(text)->count : 0;
}

SString operator+(const SString& a, const char* b) {
    SString r(a);
    r += b;
    return r;
}

SString operator+(const char* a, const SString& b) {
    SString r(a);
    r += b;
    return r;
}

SString operator+(const SString& a, const SString& b) {
    SString r(a);
    r += b;
    return r;
}

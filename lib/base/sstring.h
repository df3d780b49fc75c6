// SString: a reference-counted text one pointer wide. Null is the empty text
// and holds no storage; copies share the block, changes copy it first.
//
// A block is laid out as a 32-bit reference count, a 32-bit tag (0x53745269
// while live, 0 once freed), the characters and a NUL; the object points at
// the characters, so it reads as a plain C string.
#pragma once
#include <stdarg.h>

class SString {
public:
    SString() : text(nullptr) {}
    SString(const SString& other);
    SString(const char* s, int n = -1);
    ~SString() { Release(); }

    SString& operator=(const SString& other);
    SString& operator=(const char* s);
    // Copies at most n characters of s (n = -1: all of them).
    void Assign(const char* s, int n = -1);
    // Replaces the text with n spaces (n <= 0: empty).
    void Spaces(int n);
    // Drops the text; the string becomes empty.
    void Release();

    // A pointer that may be written through: the private block (copied
    // first when shared), or a one-byte scratch "" for an empty string.
    char* Writable();

    SString& operator+=(const char* s);
    SString& operator+=(const SString& s) { return *this += s.Text(); }

    // printf-style output appended to the text; returns its length.
    // 1024 characters or more is fatal ("Format line too long").
    int Format(const char* format, ...);
    int FormatV(const char* format, va_list args);
    // The same output for text of any length (a name, path or reply from
    // outside): formatted straight into a block of the size it needs, with
    // no line limit. Returns the length appended.
    int AppendFormat(const char* format, ...);
    int AppendFormatV(const char* format, va_list args);

    // The character at index i as 0..255; negative i counts from the end;
    // i == length gives 0 (the terminator); outside the text gives -1.
    int At(int i) const;
    int operator[](int i) const { return At(i); }

    const char* Text() const { return text ? text : ""; }
    operator const char*() const { return Text(); }
    int Length() const;
    bool IsEmpty() const { return text == nullptr || *text == 0; }

    // Block inspection for tests and assertions.
    int RefCount() const;
    bool HasStorage() const { return text != nullptr; }

    enum : unsigned { Tag = 0x53745269u };

private:
    static char* NewBlock(int n);  // count 1, tag set, n+1 zero bytes of text
    char* text;
};

SString operator+(const SString& a, const char* b);
SString operator+(const char* a, const SString& b);
SString operator+(const SString& a, const SString& b);

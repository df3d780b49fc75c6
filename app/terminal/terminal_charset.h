// The session's character set: how the host's bytes become characters and
// what the terminal sends is encoded in. UTF-8 is decoded here; the OEM and
// ANSI code pages and code pages by number go through the system
// (CodePageConverter: MultiByteToWideChar on Windows, iconv elsewhere).
#pragma once
#include <memory>
#include <string>
#include "app/terminal/terminal_unicode.h"

// One code page of the system, a character at a time.
class CodePageConverter {
public:
    // Null when the system has no such code page.
    static CodePageConverter* Open(int codePage);
    virtual ~CodePageConverter() = default;
    // The UTF-16 of the bytes of one character: the number of units
    // written to out (at most 2), 0 when the bytes are only the start of a
    // character, -1 when they are not one.
    virtual int DecodeChar(const unsigned char* bytes, int n, char16_t* out) = 0;
    // The bytes of one character given as UTF-16 (at most 8 written), 0
    // when the code page cannot hold it.
    virtual int EncodeChar(const char16_t* units, int n, char* out) = 0;
};

// The system's ANSI and OEM code pages (1252 and 437 where it has none).
int SystemAnsiCodePage();
int SystemOemCodePage();

class TerminalCharset {
public:
    enum Kind { Oem, Utf8, CodePage };

    // A set by the name a site stores: "UTF-8", "OEM", "ANSI" or a code
    // page number ("1251", "20866"); null for a name it does not know or a
    // code page the system does not have. Names are compared without case;
    // "" is OEM.
    static TerminalCharset* Open(const char* name);
    ~TerminalCharset();

    Kind CharsetKind() const { return kind; }
    int CodePageNumber() const { return codePage; }
    // Decodes n bytes into out (room for n + 1): a character cut between two
    // calls is completed by the next; malformed bytes become U+FFFD.
    int Decode(const unsigned char* p, int n, char32_t* out);
    // Ends a character in progress as U+FFFD (something else came between
    // its bytes): returns the number of code points written (0 or 1).
    int Flush(char32_t* out);
    bool Pending() const;
    // Appends the character encoded in the set; "?" when it cannot hold it.
    void Encode(char32_t c, std::string& out);

private:
    TerminalCharset() = default;

    Kind kind = Oem;
    int codePage = 437;
    Utf8Decoder utf8;
    std::unique_ptr<CodePageConverter> converter;
    char32_t single[256] = {};    // single-byte characters of the code page
    bool lead[256] = {};          // bytes that start a two-byte character
    int leadByte = -1;            // a lead byte waiting for its second
};

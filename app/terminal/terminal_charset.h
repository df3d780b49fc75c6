// The session's character set: how the host's bytes become characters and
// what the terminal sends is encoded in. UTF-8 is decoded here; the OEM and
// ANSI code pages and code pages by number go through the system
// (CodePageConverter: MultiByteToWideChar on Windows, iconv elsewhere).
#pragma once
#include <memory>
#include <string>
#include "app/terminal/terminal_unicode.h"
#include "lib/base/code_page.h"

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
    // Every byte is a character of its own (not UTF-8, no lead bytes).
    bool SingleByte() const { return kind != Utf8 && !doubleByte; }
    // Decodes n bytes into out (room for n + 1): a character cut between two
    // calls is completed by the next; malformed bytes become U+FFFD.
    int Decode(const unsigned char* p, int n, char32_t* out);
    // Ends a character in progress as U+FFFD (something else came between
    // its bytes): returns the number of code points written (0 or 1).
    int Flush(char32_t* out);
    bool Pending() const { return kind == Utf8 ? utf8.Pending() : leadByte >= 0; }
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
    bool doubleByte = false;      // some byte is a lead byte
};

/*
 * Finds one key's value in INI text by a single forward scan that stops at the first match.
 * ReadIniFile loads the file into memory and hands it to ReadIniText, which cuts out each line,
 * trims it, tracks whether it lies in the wanted section and compares key names. Whatever the
 * outcome, the result passes through CopyValue, which strips quotes, truncates and terminates.
 * Nothing is kept between calls, so each lookup scans anew.
 */
#include "lib/settings/ini_file.h"
#include <string.h>
#include "lib/base/sbuffer.h"
#include "lib/base/sfile.h"

namespace {

// Takes the Ctrl-Z byte (0x1a), the old DOS end-of-file mark, as white space, so that one at the
// end of a file does not become part of the last value.
bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1a;
}

// Folds A to Z alone, independent of the locale; bytes of accented letters have to match exactly.
int Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Compares the n bytes at a with the trimmed text b, without regard to case.
bool SameName(const char* a, size_t n, const char* b) {
    while (IsSpace((unsigned char)*b)) b++;
    size_t m = strlen(b);
    while (m > 0 && IsSpace((unsigned char)b[m - 1])) m--;
    // The bytes at a were trimmed by the caller, so the lengths can be compared before the
    // characters.
    if (m != n) return false;
    for (size_t i = 0; i < n; i++)
        if (Lower((unsigned char)a[i]) != Lower((unsigned char)b[i])) return false;
    return true;
}

// Copies n bytes at value into buffer, removing one pair of matching quotes.
void CopyValue(const char* value, size_t n, char* buffer, int size) {
    if (size <= 0) return;
    // The length test keeps a lone quote character from counting as both ends of a pair. Mixed
    // quotes such as "abc' stay as they are.
    if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]) {
        value++;
        n -= 2;
    }
    // With size 5, the value abcdef is cut to abcd and the NUL takes the fifth byte.
    if (n > size_t(size - 1)) n = size_t(size - 1);
    memcpy(buffer, value, n);
    buffer[n] = 0;
}

void CopyDefault(const char* def, char* buffer, int size) {
    if (!def) def = "";
    size_t n = strlen(def);
    while (n > 0 && def[n - 1] == ' ') n--;
    // A default loses its quotes just as a value from the file does.
    CopyValue(def, n, buffer, size);
}

}  // namespace

IniResult ReadIniText(const char* data, size_t length, const char* section, const char* key,
                      const char* def, char* buffer, int size) {
    const char* p = data;
    const char* end = data + length;
    // A UTF-8 byte-order mark is not part of the first line.
    if (length >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    bool inSection = false;
    while (p < end) {
        const char* line = p;
        while (p < end && *p != '\n' && *p != '\r') p++;
        const char* lineEnd = p;
        while (p < end && (*p == '\n' || *p == '\r')) p++;
        while (line < lineEnd && IsSpace((unsigned char)*line)) line++;
        while (lineEnd > line && IsSpace((unsigned char)lineEnd[-1])) lineEnd--;
        if (line == lineEnd) continue;
        if (*line == '[') {
            // Searches backward, so [a]b] names the section a]b. If the line has no "]", close
            // ends up at line, and the text is treated as an ordinary key line.
            const char* close = lineEnd;
            while (close > line && close[-1] != ']') close--;
            if (close > line + 1) {
                // The section's name runs to the last "]" of the line.
                if (inSection) break;  // only the first section of that name counts
                const char* n = line + 1;
                const char* e = close - 1;
                while (n < e && IsSpace((unsigned char)*n)) n++;
                while (e > n && IsSpace((unsigned char)e[-1])) e--;
                inSection = SameName(n, size_t(e - n), section);
                continue;
            }
        }
        if (!inSection) continue;
        // The first "=" separates key and value: a=b=c gives the key a and the value b=c.
        const char* eq = static_cast<const char*>(memchr(line, '=', size_t(lineEnd - line)));
        const char* nameEnd = eq ? eq : lineEnd;
        while (nameEnd > line && IsSpace((unsigned char)nameEnd[-1])) nameEnd--;
        if (!SameName(line, size_t(nameEnd - line), key)) continue;
        if (!eq) break;  // a key without a value gives the default
        const char* value = eq + 1;
        while (value < lineEnd && IsSpace((unsigned char)*value)) value++;
        CopyValue(value, size_t(lineEnd - value), buffer, size);
        return IniFound;
    }
    CopyDefault(def, buffer, size);
    return IniDefault;
}

IniResult ReadIniFile(const char* path, const char* section, const char* key, const char* def,
                      char* buffer, int size) {
    SFile f;
    if (!f.Open(path, SFile::OpenRead)) {
        CopyDefault(def, buffer, size);
        return IniNoFile;
    }
    int n = f.Size();
    // The limit is 16777216 bytes; a negative size is handled as an unreadable file.
    if (n < 0 || n > (16 << 20)) {
        f.Close();
        CopyDefault(def, buffer, size);
        return IniNoFile;
    }
    SBuffer data;
    data.Reserve(n);
    int got = 0;
    // A read may deliver fewer bytes than asked for, so it is repeated until the size is reached.
    // If it ends early, the part that arrived is searched.
    while (got < n) {
        int r = f.Read(data.Data() + got, n - got);
        if (r <= 0) break;
        got += r;
    }
    f.Close();
    return ReadIniText(data.Data(), size_t(got), section, key, def, buffer, size);
}

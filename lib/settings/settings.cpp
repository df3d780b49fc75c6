#include "lib/settings/settings.h"
#include "lib/base/text.h"
#include <limits.h>
#include <string.h>
#include "lib/settings/settings_platform.h"

namespace sp = settingsplatform;

namespace {

// Restores the line breaks of raw into out, which holds OptionTextMax
// characters and a NUL. A text that would grow past the limit is cut before
// the first character that does not fit (never between CR and LF); returns
// false when it was cut.
bool RestoreInto(const char* raw, char* out) {
    int n = 0;
    for (const char* p = raw; *p; p++) {
        int need = *p == '|' ? 2 : 1;
        if (n + need > OptionTextMax) {
            out[n] = 0;
            return false;
        }
        if (*p == '|') {
            out[n++] = '\r';
            out[n++] = '\n';
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
    return true;
}

SettingsReportHook reportHook;

// The settings reported so far ("section" NUL "name", folded to lower case
// as the store compares them), so that each is reported once.
SArray<SString>& Reported() {
    static SArray<SString> reported;  // built on first use: option objects read early
    return reported;
}

void Report(const char* section, const char* name, const char* what) {
    SString id(section ? section : "");
    id += "\n";
    id += name ? name : "";
    char* w = id.Writable();
    for (int i = 0; w && w[i]; i++)
        if (w[i] >= 'A' && w[i] <= 'Z') w[i] = char(w[i] + 32);
    for (const SString& r : Reported())
        if (strcmp(r, id) == 0) return;
    Reported().Add(id);
    // Built by appending: the names may be long.
    SString message("The setting \"");
    message += name ? name : "";
    message += "\" in \"";
    message += section ? section : "";
    message += "\" ";
    message += what;
    if (reportHook) reportHook(message);
    else sp::ReportProblem(message);
}

}  // namespace

SettingsReportHook SetSettingsReportHook(SettingsReportHook hook) {
    SettingsReportHook previous = reportHook;
    reportHook = hook;
    return previous;
}

int OptionTextLength(const char* text) {
    if (!text) return 0;
    long long n = 0;
    for (const char* p = text; *p; p++) n += *p == '\n' ? 0 : *p == '\r' || *p == '|' ? 2 : 1;
    return n > INT_MAX ? INT_MAX : int(n);
}

SString SettingsProductKey() {
    return SString("Software\\Veded\\Zavirev");
}

SString SettingsKeyPath(const char* section) {
    // Built by concatenation rather than the shared format line, so that a
    // long section (a site's name) cannot make the line overflow.
    SString path = SettingsProductKey();
    path += "\\";
    path += section ? section : "";
    return path;
}

// Counts first, then fills a string of exactly that length. CR LF between a and b is stored as
// a|b, which reads back as CR LF. A lone LF vanishes, and a "|" already in the text reads back as
// a line break.
SString EscapeOptionText(const char* text) {
    SString out;
    if (!text || !*text) return out;
    int n = 0;
    for (const char* p = text; *p; p++)
        if (*p != '\n') n++;
    out.Spaces(n);
    char* w = out.Writable();
    for (const char* p = text; *p; p++) {
        if (*p == '\n') continue;
        *w++ = *p == '\r' ? '|' : *p;
    }
    return out;
}

SString RestoreOptionText(const char* text) {
    SString out;
    if (!text || !*text) return out;
    int n = 0;
    for (const char* p = text; *p; p++) n += *p == '|' ? 2 : 1;
    out.Spaces(n);
    char* w = out.Writable();
    for (const char* p = text; *p; p++) {
        if (*p == '|') {
            *w++ = '\r';
            *w++ = '\n';
        } else {
            *w++ = *p;
        }
    }
    return out;
}

int ReadDecimal(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        // Clamping after each digit keeps v from overflowing however many digits follow. The cap
        // is 2147483648, one above INT_MAX, so that -2147483648 can still be reached when the sign
        // is applied.
        if (v > 1LL + INT_MAX) v = 1LL + INT_MAX;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return int(v);
}

SString GetOption(const char* section, const char* name, const char* def, int perUser) {
    SString key = SettingsKeyPath(section);
    // One byte more than the longest text and its NUL, so that every text
    // SetOption accepts also reads back.
    char raw[OptionTextMax + 2];
    int type = 0;
    sp::QueryResult r = sp::Query(perUser, key, name, raw, OptionTextMax + 1, &type);
    if (r == sp::QueryTooBig && type == sp::TextValue)
        Report(section, name, "is too long to be read (over 1023 characters); it was skipped.");
    if (r != sp::QueryOk || type != sp::TextValue) {
        sp::ReadFallback(section, name, def ? def : "", raw, OptionTextMax + 1);
    }
    raw[OptionTextMax + 1] = 0;
    char text[OptionTextMax + 1];
    if (!RestoreInto(raw, text)) Report(section, name, "reads back longer than 1023 characters; it was cut.");
    return SString(text);
}

int SetOption(const char* section, const char* name, const char* text, int perUser) {
    // Counted as the text will read back, so that everything stored reads.
    if (!FitsOption(text)) {
        Report(section, name, "is longer than 1023 characters; it was not stored.");
        return 0;
    }
    SString escaped = EscapeOptionText(text);
    sp::WriteText(perUser, SettingsKeyPath(section), name, escaped);
    return 1;
}

int GetIntOption(const char* section, const char* name, int def, int perUser) {
    // One byte beyond the 16 offered to the query, so that a text that fills them is still
    // terminated.
    char buffer[17];
    int type = 0;
    sp::QueryResult r = sp::Query(perUser, SettingsKeyPath(section), name, buffer, 16, &type);
    buffer[16] = 0;
    if (r != sp::QueryOk) {
        // The empty default makes a missing entry recognizable: buffer[0] is then 0 and def is
        // returned, whereas an entry of 0 gives 0.
        sp::ReadFallback(section, name, "", buffer, 16);
        return buffer[0] ? ReadDecimal(buffer) : def;
    }
    if (type == sp::NumberValue) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer);
        // The number is stored low byte first: the bytes 80, 0, 0, 0 give 80. Assembling it in
        // unsigned arithmetic avoids shifting into the sign bit.
        return int(unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 | unsigned(b[3]) << 24);
    }
    if (type == sp::TextValue) {
        // Switches written as words are accepted, in either case; other text is read as a decimal
        // number.
        if (EqualNoCase(buffer, "no") || EqualNoCase(buffer, "off")) return 0;
        if (EqualNoCase(buffer, "yes") || EqualNoCase(buffer, "on")) return 1;
        return ReadDecimal(buffer);
    }
    return def;
}

void SetIntOption(const char* section, const char* name, int value, int perUser) {
    // A negative value is stored as its 32-bit pattern, -1 as 4294967295, and GetIntOption
    // converts it back.
    sp::WriteNumber(perUser, SettingsKeyPath(section), name, unsigned(value));
}

void DeleteOption(const char* section, const char* name, int perUser) {
    sp::DeleteValue(perUser, SettingsKeyPath(section), name);
}

void DeleteSection(const char* section, int perUser) {
    if (!section || !*section) return;  // never the product key itself
    sp::DeleteKey(perUser, SettingsProductKey(), section);
}

int ListOptions(SArray<SString>& array, const char* section, int perUser) {
    return sp::ListTextNames(perUser, SettingsKeyPath(section), array);
}

// Option objects.

Option::Option(const char* n, int u) : SClassList<Option>(this), name(n), changed(0), perUser(u) {}

// Saving cannot be done here: by now the derived part with its value is destroyed and Save is pure
// virtual. Each derived class has to save in its own destructor.
Option::~Option() {}

IntOption::IntOption(const char* n, int def, int u) : Option(n, u) {
    // The base constructor has set changed to 0, so a value that was merely loaded, or defaulted,
    // is not written back.
    value = GetIntOption("Options", name, def, perUser);
}

IntOption::~IntOption() {
    if (changed) Save();
}

void IntOption::Save() {
    SetIntOption("Options", name, value, perUser);
    changed = 0;
}

SString IntOption::GetText() {
    SString s;
    s.Format("%d", value);
    return s;
}

// Code that assigns value directly has to set changed itself, or the destructor will not save it.
int IntOption::SetText(const char* text) {
    value = ReadDecimal(text);
    changed = 1;
    return 1;
}

StrOption::StrOption(const char* n, const char* def, int u) : Option(n, u) {
    value = GetOption("Options", name, def, perUser);
}

StrOption::~StrOption() {
    if (changed) Save();
}

void StrOption::Save() {
    SetOption("Options", name, value, perUser);
    changed = 0;
}

int StrOption::SetText(const char* text) {
    value = text;
    changed = 1;
    return 1;
}

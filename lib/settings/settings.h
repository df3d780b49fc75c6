// The settings store: named values in sections below the product's key
// "Software\Veded\Zavirev" of the per-user registry (a settings file on
// platforms without a registry), with the INI file "Zavirev.ini" as a
// read-only fallback for values the store does not hold.
//
// Text is kept on one line: on writing every CR becomes "|" and every LF is
// dropped; on reading every "|" becomes CR LF. Texts are limited to 1023
// characters as they read back (a "|" or a CR counts two). Nothing stored
// or read ends the program: a longer text is not stored, a stored value
// that reads back longer is cut, and one too big to be read at all is
// skipped (the fallback and the default apply); each is reported once with
// the setting named (see SetSettingsReportHook). Numbers are 32-bit; a
// number stored in any other form than a 32-bit value or a text reads as
// the default. Nothing is cached between calls: every read sees the store
// as it is now.
//
// perUser selects the per-user store (HKEY_CURRENT_USER) when set and the
// machine-wide one (HKEY_LOCAL_MACHINE) when clear.
#pragma once
#include "lib/base/sarray.h"
#include "lib/base/sclasslist.h"
#include "lib/base/sstring.h"

enum { OptionTextMax = 1023 };  // longest text a value may hold, as it reads back

SString GetOption(const char* section, const char* name, const char* def, int perUser = 1);
// Returns 0 (and stores nothing) for a text that would read back longer
// than OptionTextMax, else 1 (a key the store cannot create is skipped
// without a word, as before).
int SetOption(const char* section, const char* name, const char* text, int perUser = 1);
int GetIntOption(const char* section, const char* name, int def, int perUser = 1);
void SetIntOption(const char* section, const char* name, int value, int perUser = 1);
void DeleteOption(const char* section, const char* name, int perUser = 1);
// Deletes the section's key below the product key (a key that still has
// keys below it stays, as the registry refuses to delete it).
void DeleteSection(const char* section, int perUser = 1);
// Appends the names of the section's text values, whatever their length;
// returns how many.
int ListOptions(SArray<SString>& array, const char* section, int perUser = 1);

// The length text has once it is stored and read back: a CR (stored as "|")
// and a "|" count two, an LF (dropped) none. A text fits the store when this
// is at most OptionTextMax.
int OptionTextLength(const char* text);
inline bool FitsOption(const char* text) { return OptionTextLength(text) <= OptionTextMax; }

// How the store reports a setting it could not keep whole (a text refused,
// cut or skipped): the message names the section and the value. Each
// setting is reported once per process. Without a hook the report goes to
// the standard error stream (the debugger's output on Windows); the program
// shows it in a box. Returns the previous hook.
typedef void (*SettingsReportHook)(const char* message);
SettingsReportHook SetSettingsReportHook(SettingsReportHook hook);

// The key path of a section: "Software\Veded\Zavirev\" and the section.
SString SettingsKeyPath(const char* section);
// The product key itself, "Software\Veded\Zavirev".
SString SettingsProductKey();

// Line-break escaping of stored text.
SString EscapeOptionText(const char* text);   // CR -> "|", LF dropped
SString RestoreOptionText(const char* text);  // "|" -> CR LF

// The decimal reading used for numbers given as text: leading white space,
// an optional sign, digits; 0 when there are none. Saturates at the 32-bit
// limits instead of overflowing.
int ReadDecimal(const char* text);

// A self-saving value of the section "Options": loaded when the object is
// built, written back when it is destroyed if it was changed.
class Option : public SClassList<Option> {
public:
    Option(const char* name, int perUser);
    virtual ~Option();
    Option(const Option&) = delete;
    Option& operator=(const Option&) = delete;

    // Writes the value to "Options" and clears changed.
    virtual void Save() = 0;
    // "i" for integers, "s" for texts.
    virtual const char* Type() = 0;
    virtual SString GetText() = 0;
    // Takes the value from text and sets changed; returns 1.
    virtual int SetText(const char* text) = 0;

    const char* name;  // not copied: must outlive the object
    int changed;
    int perUser;
};

class IntOption : public Option {
public:
    IntOption(const char* name, int def, int perUser = 1);
    ~IntOption() override;

    void Save() override;
    const char* Type() override { return "i"; }
    SString GetText() override;
    int SetText(const char* text) override;

    int value;
};

class StrOption : public Option {
public:
    StrOption(const char* name, const char* def, int perUser = 1);
    ~StrOption() override;

    void Save() override;
    const char* Type() override { return "s"; }
    SString GetText() override { return value; }
    int SetText(const char* text) override;

    SString value;
};

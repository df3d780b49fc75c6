// The site password at rest. Stored passwords used to be scrambled, which
// hides them from a casual look only; the Windows build now stores them
// encrypted for the current user (the system's data protection), as text
// beginning with ProtectedPasswordPrefix. Both forms are read, so sites
// saved the old way keep working and are protected when next saved.
#pragma once
#include "lib/base/sstring.h"

// The multiplier of the scrambling's key sequence.
enum { PasswordScrambleMultiplier = 37 };

// The scrambled form: same length, every byte with its high bit set (never
// 0, a line break or "|"); only the low 7 bits of each character survive.
SString ScramblePassword(const char* plain);
SString UnscramblePassword(const char* scrambled);

extern const char ProtectedPasswordPrefix[];  // "DPAPI:"

enum PasswordProtection {
    PasswordProtected,         // stored holds the text to store
    PasswordTooLong,           // its stored form would not fit a stored text
    PasswordProtectionFailed,  // the system would not protect it
};

// The text to store for a password (empty for an empty password). On
// failure stored is emptied and must not be written: the caller keeps what
// was stored before.
PasswordProtection ProtectPassword(const char* plain, SString& stored);
// The password read back from either stored form ("" when it cannot be
// read).
SString RevealPassword(const char* stored);

// Standard base64 (RFC 4648, with padding) for the protected form.
SString EncodeBase64(const unsigned char* data, int n);
// Decodes into out (at most max bytes); the byte count, or -1 for text that
// is not base64 or does not fit.
int DecodeBase64(const char* text, unsigned char* out, int max);

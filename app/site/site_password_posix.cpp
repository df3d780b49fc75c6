// Without the system's data protection the settings file keeps the
// scrambled form; the file itself is readable by its owner only.
#include <string.h>
#include "app/site/site_password.h"
#include "lib/settings/settings.h"

PasswordProtection ProtectPassword(const char* plain, SString& stored) {
    stored = SString();
    SString scrambled = ScramblePassword(plain);
    if (scrambled.Length() > OptionTextMax) return PasswordTooLong;
    stored = scrambled;
    return PasswordProtected;
}

SString RevealPassword(const char* stored) {
    // A password protected on Windows cannot be read here.
    if (strncmp(stored, ProtectedPasswordPrefix, strlen(ProtectedPasswordPrefix)) == 0) return SString();
    return UnscramblePassword(stored);
}

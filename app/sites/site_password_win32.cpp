// Passwords encrypted with the current user's key (CryptProtectData), so
// that only this user on this computer can read them back.
#include <windows.h>
#include <wincrypt.h>
#include <string.h>
#include "app/sites/site_password.h"
#include "lib/settings/settings.h"

SString ProtectPassword(const char* plain) {
    if (!plain || !*plain) return SString();
    DATA_BLOB in, out;
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(plain));
    in.cbData = DWORD(strlen(plain));
    if (!CryptProtectData(&in, L"Zavirev site password", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
        return SString();  // not stored at all rather than stored readable
    SString text(ProtectedPasswordPrefix);
    text += EncodeBase64(out.pbData, int(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    // A password too long for a stored text is not stored either.
    if (text.Length() > OptionTextMax) return SString();
    return text;
}

SString RevealPassword(const char* stored) {
    size_t prefix = strlen(ProtectedPasswordPrefix);
    if (strncmp(stored, ProtectedPasswordPrefix, prefix) != 0) return UnscramblePassword(stored);
    unsigned char blob[OptionTextMax];
    int n = DecodeBase64(stored + prefix, blob, int(sizeof blob));
    if (n <= 0) return SString();
    DATA_BLOB in, out;
    in.pbData = blob;
    in.cbData = DWORD(n);
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return SString();
    SString plain(reinterpret_cast<const char*>(out.pbData), int(strnlen(reinterpret_cast<const char*>(out.pbData), out.cbData)));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

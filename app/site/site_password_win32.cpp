// Passwords encrypted with the current user's key (CryptProtectData), so
// that only this user on this computer can read them back.
#include <windows.h>
#include <wincrypt.h>
#include <string.h>
#include "app/site/site_password.h"
#include "lib/settings/settings.h"
#include "lib/base/utf16_win32.h"
#include <string>

PasswordProtection ProtectPassword(const char* plain, SString& stored) {
    stored = SString();
    if (!plain || !*plain) return PasswordProtected;
    DATA_BLOB in, out;
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(plain));
    in.cbData = DWORD(strlen(plain));
    if (!CryptProtectData(&in, L"Zavirev site password", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
        return PasswordProtectionFailed;  // never stored readable instead
    SString text(ProtectedPasswordPrefix);
    text += EncodeBase64(out.pbData, int(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    // The protected form is about 1.8 times the password and some 200
    // characters more: above about 575 characters it no longer fits.
    if (text.Length() > OptionTextMax) return PasswordTooLong;
    stored = text;
    return PasswordProtected;
}

SString RevealPassword(const char* stored) {
    size_t prefix = strlen(ProtectedPasswordPrefix);
    if (strncmp(stored, ProtectedPasswordPrefix, prefix) != 0) {
        // The scrambled form of earlier versions: bytes of the ANSI code
        // page, which the store now hands over as UTF-8.
        std::string bytes;
        Utf8ToCodePage(stored, &bytes);
        return UnscramblePassword(bytes.c_str());
    }
    unsigned char blob[OptionTextMax];
    int n = DecodeBase64(stored + prefix, blob, int(sizeof blob));
    if (n <= 0) return SString();
    DATA_BLOB in, out;
    in.pbData = blob;
    in.cbData = DWORD(n);
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return SString();
    const char* bytes = reinterpret_cast<const char*>(out.pbData);
    size_t length = strnlen(bytes, out.cbData);
    // Protected by an earlier version, the password is in the ANSI code
    // page; the next save protects its UTF-8 form.
    std::string text = IsUtf8(bytes, length) ? std::string(bytes, length) : CodePageToUtf8(bytes, length);
    SString plain(text.c_str(), int(text.size()));
    SecureZeroMemory(&text[0], text.size());
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

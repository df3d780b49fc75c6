/*
 * Thin wrappers that call the Windows API and copy its answer into a std::string.
 */
#include "tests/support/system_readers_win32.h"
#include <windows.h>
#include <wincrypt.h>
#include <vector>

std::string SystemProfileString(const char* section, const char* key, const char* def, const char* path, int size) {
    // One zero byte beyond size ends the string whatever the call writes.
    std::vector<char> buffer(size_t(size) + 1, '\0');
    GetPrivateProfileStringA(section, key, def, buffer.data(), DWORD(size), path);
    return buffer.data();
}

bool SystemUnprotect(const unsigned char* data, int n, std::string& plain) {
    DATA_BLOB in = {DWORD(n), const_cast<BYTE*>(data)}, out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return false;
    plain.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
    // The system allocates the output blob; the caller frees it after copying.
    LocalFree(out.pbData);
    return true;
}

#include <windows.h>
#include "app/ssh/ssh_known_hosts.h"

std::string DefaultKnownHostsPath() {
    // The profile directory, as the system's own OpenSSH client finds it.
    wchar_t wide[32768];
    DWORD n = GetEnvironmentVariableW(L"USERPROFILE", wide, 32768);
    if (n == 0 || n >= 32768) return std::string();
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, int(n), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, int(n), &utf8[0], bytes, nullptr, nullptr);
    return utf8 + "\\.ssh\\known_hosts";
}

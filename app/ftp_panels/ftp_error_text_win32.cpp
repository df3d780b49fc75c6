/*
 * Fetches the text Windows has for an error number; a failed call gives length 0, hence an empty
 * string.
 */
#include <windows.h>
#include "app/ftp_panels/ftp_error_text.h"

std::string SystemErrorText(uint32_t error) {
    char buf[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof buf, nullptr);
    return std::string(buf, n);
}

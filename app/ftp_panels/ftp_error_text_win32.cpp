/*
 * Fetches Windows' own text for an error number; FormatMessageW returns 0 when it finds none.
 */
#include <windows.h>
#include "lib/base/utf16_win32.h"
#include "app/ftp_panels/ftp_error_text.h"

std::string SystemErrorText(uint32_t error) {
    wchar_t buf[512];
    // IGNORE_INSERTS keeps placeholders such as %1 as they are, since no arguments are passed.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, 512, nullptr);
    return Utf8(buf, n);
}

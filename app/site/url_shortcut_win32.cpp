#include "app/site/url_shortcut_win32.h"
#include <string>
#include "lib/base/utf16_win32.h"

SString DroppedFileName(HDROP drop, UINT index) {
    // Asked for its length first, so that a long name is never cut short
    // into the name of some other file.
    UINT length = DragQueryFileW(drop, index, nullptr, 0);
    if (length == 0) return SString();
    std::wstring wide(size_t(length) + 1, L'\0');
    if (DragQueryFileW(drop, index, &wide[0], length + 1) == 0) return SString();
    wide.resize(length);
    std::string name = Utf8(wide);
    return SString(name.c_str(), int(name.size()));
}

SString ReadUrlShortcut(HWND owner, HDROP drop, UINT index) {
    SString name = DroppedFileName(drop, index);
    if (name.IsEmpty()) return SString();
    SString url;
    UrlShortcutResult r = ReadUrlShortcutFile(name, url);
    if (r != UrlShortcutRead)
        MessageBoxW(owner, WideArg(UrlShortcutMessage(r)), L"Zavirev", MB_OK | MB_ICONWARNING);
    return url;
}

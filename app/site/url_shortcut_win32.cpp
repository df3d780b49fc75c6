#include "app/site/url_shortcut_win32.h"

SString DroppedFileName(HDROP drop, UINT index) {
    // Asked for its length first, so that a long name is never cut short
    // into the name of some other file.
    UINT length = DragQueryFileA(drop, index, nullptr, 0);
    if (length == 0) return SString();
    SString name;
    name.Spaces(int(length));
    if (DragQueryFileA(drop, index, name.Writable(), length + 1) == 0) return SString();
    return name;
}

SString ReadUrlShortcut(HWND owner, HDROP drop, UINT index) {
    SString name = DroppedFileName(drop, index);
    if (name.IsEmpty()) return SString();
    SString url;
    UrlShortcutResult r = ReadUrlShortcutFile(name, url);
    if (r != UrlShortcutRead) MessageBoxA(owner, UrlShortcutMessage(r), "Zavirev", MB_OK | MB_ICONWARNING);
    return url;
}

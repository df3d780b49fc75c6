#include "lib/win/menu_object.h"
#include "lib/base/utf16_win32.h"
#include "lib/win/win_framework.h"

static HINSTANCE Module() {
    return ModuleInstance ? ModuleInstance : GetModuleHandleW(nullptr);
}

MenuObject::MenuObject(const char* resourceName) {
    menu = resourceName ? LoadMenuW(Module(), WideArg(resourceName)) : nullptr;
}

MenuObject::~MenuObject() {
    if (menu) DestroyMenu(menu);
}

BOOL MenuObject::PopupAtCursor(HWND owner, UINT flags) {
    POINT p;
    if (!menu || !GetCursorPos(&p)) return FALSE;
    return PopupAt(owner, p.x, p.y, flags);
}

BOOL MenuObject::PopupAt(HWND owner, int x, int y, UINT flags) {
    if (!menu) return FALSE;
    // TrackPopupMenu needs a popup, whereas a loaded menu resource is a menu bar, hence its first
    // submenu.
    return TrackPopupMenu(GetSubMenu(menu, 0), flags, x, y, 0, owner, nullptr);
}

void MenuObject::SetDefaultItem(UINT commandId) {
    if (!menu) return;
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    if (!GetMenuItemInfoW(menu, commandId, FALSE, &info)) return;
    info.fState |= MFS_DEFAULT;
    SetMenuItemInfoW(menu, commandId, FALSE, &info);
}

AcceleratorObject::AcceleratorObject(const char* resourceName) : table(LoadAcceleratorsW(Module(), WideArg(resourceName))) {}

int AcceleratorObject::Translate(HWND window, MSG& message) const {
    return table ? TranslateAcceleratorW(window, table, &message) : 0;
}

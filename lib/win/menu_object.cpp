/*
 * Loads menus and accelerator tables from the program's resources and wraps their use. A menu that
 * failed to load leaves a null handle, which the methods test before acting.
 */
#include "lib/win/menu_object.h"
#include "lib/win/win_framework.h"

static HINSTANCE Module() {
    // Falls back to the executable's own handle while ModuleInstance is still null.
    return ModuleInstance ? ModuleInstance : GetModuleHandleA(nullptr);
}

MenuObject::MenuObject(const char* resourceName) {
    menu = resourceName ? LoadMenuA(Module(), resourceName) : nullptr;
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
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    if (!GetMenuItemInfoA(menu, commandId, FALSE, &info)) return;
    // The state was read first because setting it replaces all flags, and a checked or greyed item
    // would lose its mark.
    info.fState |= MFS_DEFAULT;
    SetMenuItemInfoA(menu, commandId, FALSE, &info);
}

AcceleratorObject::AcceleratorObject(const char* resourceName) : table(LoadAcceleratorsA(Module(), resourceName)) {}

int AcceleratorObject::Translate(HWND window, MSG& message) const {
    return table ? TranslateAcceleratorA(window, table, &message) : 0;
}

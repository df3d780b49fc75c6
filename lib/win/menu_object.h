// Owners of menus and accelerator tables loaded from the resources.
#pragma once
#include <windows.h>

// Holds a menu handle.
class Menu {
public:
    explicit Menu(HMENU menu = nullptr) : menu(menu) {}
    HMENU Handle() const { return menu; }
    operator HMENU() const { return menu; }

protected:
    HMENU menu;
};

// A menu resource, destroyed with the object. Its first submenu is the
// popup that PopupAt and PopupAtCursor show.
class MenuObject : public Menu {
public:
    explicit MenuObject(const char* resourceName);
    ~MenuObject();
    MenuObject(const MenuObject&) = delete;
    MenuObject& operator=(const MenuObject&) = delete;

    // Shows the popup at the cursor or at a screen point, owned by owner;
    // returns what TrackPopupMenu returns (the command with TPM_RETURNCMD).
    BOOL PopupAtCursor(HWND owner, UINT flags);
    BOOL PopupAt(HWND owner, int x, int y, UINT flags);
    // Marks the item with that command as the default, keeping its state.
    void SetDefaultItem(UINT commandId);
};

// An accelerator table of the resources (not freed: the system releases
// resource tables with the module).
class AcceleratorObject {
public:
    explicit AcceleratorObject(const char* resourceName);
    HACCEL Handle() const { return table; }
    // Translates a keystroke for the window into its command; non-zero if so.
    int Translate(HWND window, MSG& message) const;

private:
    HACCEL table;
};

// Menus and accelerator tables from the resources.
#include <gtest/gtest.h>
#include "lib/win/menu_object.h"
#include "tests/win/win_test_support.h"

namespace {

// An owner that picks the second item of a popup when the menu waits idle.
struct MenuOwner : RecordingWindow {
    HMENU popupSeen = nullptr;
    bool keysSent = false;
    LRESULT HandleMessage(UINT m, WPARAM wp, LPARAM lp) override {
        if (m == WM_INITMENUPOPUP) popupSeen = (HMENU)wp;
        // Windows sends WM_ENTERIDLE when the open menu waits for input, with the menu's window in
        // lParam. This can happen repeatedly, so keysSent limits the answer to one key for each
        // popup.
        if (m == WM_ENTERIDLE && wp == MSGF_MENU && !keysSent) {
            keysSent = true;
            HWND menuWindow = (HWND)lp;
            // The mnemonic of "&Second": whatever the mouse points at.
            PostMessageA(menuWindow, WM_CHAR, 's', 0);
        }
        return RecordingWindow::HandleMessage(m, wp, lp);
    }
};

TEST(MenuObject, PopsUpItsFirstSubmenu) {
    MenuObject menu("TEST_MENU");
    ASSERT_NE(menu.Handle(), nullptr);
    MenuOwner owner;
    ASSERT_TRUE(owner.CreateTopLevel("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    SetForegroundWindow(owner.Handle());
    // TPM_RETURNCMD makes the call return the id of the chosen item instead of posting a command;
    // the key sent by the owner picks 202.
    BOOL command = menu.PopupAt(owner.Handle(), 50, 50, TPM_RETURNCMD | TPM_LEFTALIGN);
    EXPECT_EQ(owner.popupSeen, GetSubMenu(menu.Handle(), 0));
    EXPECT_TRUE(owner.keysSent);
    EXPECT_EQ(command, 202);

    // Without this reset the owner would send no key, and the second popup would stay open waiting
    // for input.
    owner.keysSent = false;
    owner.popupSeen = nullptr;
    SetCursorPos(60, 60);
    command = menu.PopupAtCursor(owner.Handle(), TPM_RETURNCMD);
    EXPECT_EQ(owner.popupSeen, GetSubMenu(menu.Handle(), 0));
    EXPECT_EQ(command, 202);
    DestroyWindow(owner.Handle());
}

TEST(MenuObject, SetDefaultItemKeepsTheOtherState) {
    MenuObject menu("TEST_MENU");
    HMENU popup = GetSubMenu(menu.Handle(), 0);
    // Checked first, so that a SetDefaultItem() which replaced the whole state instead of adding
    // to it would lose the check mark.
    CheckMenuItem(menu.Handle(), 203, MF_BYCOMMAND | MF_CHECKED);
    menu.SetDefaultItem(203);
    UINT state = GetMenuState(menu.Handle(), 203, MF_BYCOMMAND);
    EXPECT_NE(state & MFS_DEFAULT, 0u);
    EXPECT_NE(state & MFS_CHECKED, 0u);
    EXPECT_EQ(GetMenuDefaultItem(popup, FALSE, 0), 203u);
    EXPECT_EQ(GetMenuState(menu.Handle(), 201, MF_BYCOMMAND) & MFS_DEFAULT, 0u);
}

TEST(MenuObject, ANullNameGivesNoMenu) {
    MenuObject none(nullptr);
    EXPECT_EQ(none.Handle(), nullptr);
    // Both calls must cope with the absent menu: the popup reports failure at once, and setting a
    // default does nothing.
    EXPECT_FALSE(none.PopupAt(nullptr, 0, 0, 0));
    none.SetDefaultItem(1);
}

TEST(AcceleratorObject, TranslatesItsKeysIntoCommands) {
    AcceleratorObject keys("TEST_KEYS");
    ASSERT_NE(keys.Handle(), nullptr);
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTopLevel());
    // The message is built by hand and handed straight to Translate(), so no queue is involved.
    MSG m = {};
    m.hwnd = w.Handle();
    m.message = WM_KEYDOWN;
    m.wParam = VK_F5;
    EXPECT_NE(keys.Translate(w.Handle(), m), 0);
    // The command is sent to the window during the translation, so it is recorded without pumping
    // messages.
    EXPECT_TRUE(w.Saw(WM_COMMAND));
    m.wParam = 'Q';  // needs Control
    EXPECT_EQ(keys.Translate(w.Handle(), m), 0);
    DestroyWindow(w.Handle());
}

}  // namespace

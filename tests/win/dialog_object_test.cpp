// Dialog objects: modal and modeless runs, the item and control operations,
// and the dialog that keeps its first size as its minimum.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "lib/win/dialog_object.h"
#include "lib/win/win_framework.h"
#include "tests/support/fatal_catcher.h"
#include "tests/win/win_test_support.h"

namespace {

// Runs a test body from inside the dialog (as a modeless dialog, so that
// the test can look at it before and after).
struct FieldsDialog : DialogObject {
    // Counts the WM_INITDIALOG messages that get as far as this base handler, so a derived dialog
    // has to pass the message on to be counted. It stays 0 when no dialog was made.
    int initCount = 0;
    // Starts at a value no test passes in, so a 9 found here later can only have come through the
    // init record. Only the Ending dialog below writes it.
    LPARAM initValue = -5;
    explicit FieldsDialog(const char* name = "FIELDS_DLG") : DialogObject(name) {}
    // The result 1 marks a message as handled and 0 leaves it to the dialog's default processing.
    // For WM_INITDIALOG, 1 also lets Windows give the focus to the first control.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITDIALOG) {
            initCount++;
            return 1;
        }
        // Lets a test end the dialog through its message queue: wParam becomes the result, so a
        // posted WM_APP with 42 makes DoModal return 42.
        if (message == WM_APP) {
            End((int)wParam);
            return 1;
        }
        return 0;
    }
};

TEST(DialogObject, DoModalReturnsWhatTheDialogEndedWith) {
    struct Ending : FieldsDialog {
        LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_INITDIALOG) {
                // lParam of WM_INITDIALOG points to the init record, whose value is the second
                // argument of DoModal, here 9.
                initValue = ((InitRecord*)lParam)->value;
                // Posted rather than ended on the spot, so the initialisation finishes first and
                // the modal loop itself picks the message up.
                PostMessageA(Handle(), WM_APP, 42, 0);
                EXPECT_TRUE(IsModal());
                EXPECT_EQ(LiveDialogCount, 1);
            }
            // The base must see both messages: it counts the initialisation and turns WM_APP into
            // End.
            return FieldsDialog::HandleMessage(message, wParam, lParam);
        }
    } d;
    // Once DoModal is back, the object is still alive on the stack but has no window: the handle
    // is null and the live count is 0 again.
    EXPECT_EQ(d.DoModal(nullptr, 9), 42);
    EXPECT_EQ(d.initCount, 1);
    EXPECT_EQ(d.initValue, 9);
    EXPECT_EQ(d.Handle(), nullptr);
    EXPECT_EQ(LiveDialogCount, 0);
}

// Ctrl+Backspace deletes the word before the caret and Ctrl+A selects all
// in a one-line field, inside a modal dialog's own loop.
TEST(DialogObject, EditKeysInOneLineFields) {
    // Plays a fixed script of keys from WM_INITDIALOG. After each key a posted probe message notes
    // the text and the selection, and the last probe, WM_APP, also ends the dialog with 1.
    struct Keys : FieldsDialog {
        std::vector<std::string> texts;
        DWORD selStart = 9, selEnd = 9;
        LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
            HWND edit = hwnd ? GetDlgItem(hwnd, 201) : nullptr;
            if (message == WM_INITDIALOG) {
                SetWindowTextA(edit, "C:\\Users\\me\\Docu");
                SetFocus(edit);
                // The text has 16 characters, so position 17 puts the caret at its end.
                SendMessageA(edit, EM_SETSEL, 17, 17);
                // The keys are posted, not sent, because a sent message goes straight to the edit
                // control and passes by the message loop under test. Posted messages keep their
                // order, so each probe sees the effect of exactly the keys before it.
                PostMessageA(edit, WM_KEYDOWN, VK_BACK, 0);
                PostMessageA(hwnd, WM_APP + 1, 0, 0);
                PostMessageA(edit, WM_KEYDOWN, VK_BACK, 0);
                PostMessageA(hwnd, WM_APP + 1, 0, 0);
                PostMessageA(edit, WM_KEYDOWN, 'A', 0);
                PostMessageA(hwnd, WM_APP, 1, 0);
                // Called for the count only; its result 1 is dropped. Returning 0 tells Windows to
                // keep the focus set above instead of choosing a control itself.
                FieldsDialog::HandleMessage(message, wParam, lParam);
                return 0;
            }
            // Reads the field before the message goes on to the base, since WM_APP closes the
            // dialog there and the edit control with it.
            if (message == WM_APP + 1 || message == WM_APP) {
                char text[64] = "";
                GetWindowTextA(edit, text, sizeof text);
                texts.push_back(text);
                // Each probe overwrites the last one's values, so what remains is the selection
                // after the A key.
                SendMessageA(edit, EM_GETSEL, WPARAM(&selStart), LPARAM(&selEnd));
            }
            return FieldsDialog::HandleMessage(message, wParam, lParam);
        }
    } d;
    // Posted key messages don't change the thread's key state, so Control is marked as held by
    // hand: the high bit 0x80 means down. It is cleared after the run, or later tests in this
    // thread would still find Control pressed.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ(d.DoModal(nullptr), 1);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    // The first Backspace takes "Docu" and leaves 12 characters, the second takes "me\" and leaves
    // 9. Ctrl+A changes no text, but its selection then runs from 0 to 9.
    EXPECT_EQ((std::vector<std::string>{"C:\\Users\\me\\", "C:\\Users\\", "C:\\Users\\"}), d.texts);
    EXPECT_EQ(0u, d.selStart);
    EXPECT_EQ(9u, d.selEnd);
}

TEST(DialogObject, AMissingTemplateFailsWithoutCallingTheHandler) {
    FieldsDialog d("NO_SUCH_DLG");
    // The two ways to open report failure differently: DoModal with -1, Create with false. Neither
    // may leave the live count raised.
    EXPECT_EQ(d.DoModal(nullptr), -1);
    EXPECT_FALSE(d.Create(nullptr));
    EXPECT_EQ(d.initCount, 0);
    EXPECT_EQ(LiveDialogCount, 0);
}

TEST(DialogObject, ModelessDialogsEndAndAutoDelete) {
    FieldsDialog d;
    ASSERT_TRUE(d.Create(nullptr, 3));
    HWND h = d.Handle();
    EXPECT_EQ(DialogObject::FromWindow(h), &d);
    EXPECT_EQ(LiveDialogCount, 1);
    // Ending a modeless dialog destroys its window within the call, so the checks need no message
    // loop in between. The object stays, as auto-delete was not set.
    d.End(0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(d.Handle(), nullptr);
    EXPECT_EQ(LiveDialogCount, 0);

    // Static because a member of a local class can't use the automatic variables of the function
    // around it. It is set to 0 below since it would keep its value if the test ran again in the
    // same process.
    static int deleted;
    struct Doomed : FieldsDialog {
        ~Doomed() override { deleted++; }
    };
    deleted = 0;
    Doomed* doomed = new Doomed;
    // With this set, the object is deleted along with its window, so it has to come from new.
    // After DestroyWindow the pointer is dangling and must be neither used nor deleted.
    doomed->SetAutoDelete(1);
    ASSERT_TRUE(doomed->Create(nullptr));
    DestroyWindow(doomed->Handle());
    EXPECT_EQ(deleted, 1);

    // Destroying an object with an open dialog closes it.
    FieldsDialog* open = new FieldsDialog;
    ASSERT_TRUE(open->Create(nullptr));
    // The handle is copied first because the object can't be asked for it after the delete.
    h = open->Handle();
    delete open;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(LiveDialogCount, 0);
}

TEST(DialogObject, AnInitRecordWithoutObjectIsAnAssertion) {
    FieldsDialog d;
    ASSERT_TRUE(d.Create(nullptr));
    DialogObject::InitRecord record = {nullptr, 0};
    int before = LiveDialogCount;
    // Calls the dialog procedure directly on a window that already has its object. The assertion
    // has to stop the call before it counts a dialog or rebinds the window, which the two checks
    // after it confirm.
    EXPECT_EQ(FatalMessageOf([&] { DialogObject::DialogProc(d.Handle(), WM_INITDIALOG, 0, (LPARAM)&record); }),
              "Assertion failed: d!=0, file WINOBJ, line 856");
    EXPECT_EQ(LiveDialogCount, before);
    EXPECT_EQ(DialogObject::FromWindow(d.Handle()), &d);
    d.End(0);
}

// Gives each test its own open modeless dialog. The assertion in SetUp keeps the test body from
// running without a window.
struct OpenFields : testing::Test {
    FieldsDialog d;
    void SetUp() override { ASSERT_TRUE(d.Create(nullptr)); }
    void TearDown() override { d.End(0); }
    void SetText(int id, const char* text) { SetDlgItemTextA(d.Handle(), id, text); }
};

TEST_F(OpenFields, ItemTextsAreCompressedAndFormatted) {
    SetText(201, "  two \t\r\n words  ");
    // White space at both ends goes, and the run of blank, tab, line break and blank between the
    // words becomes one blank.
    EXPECT_STREQ(d.GetItemText(201), "two words");
    // The result is the length of the formatted text: "port=23" has 7 characters, and "Site x"
    // below has 6.
    EXPECT_EQ(d.SetItemText(202, "%s=%d", "port", 23), 7);
    char text[32];
    GetDlgItemTextA(d.Handle(), 202, text, sizeof text);
    EXPECT_STREQ(text, "port=23");
    EXPECT_EQ(d.SetTitle("Site %s", "x"), 6);
    GetWindowTextA(d.Handle(), text, sizeof text);
    EXPECT_STREQ(text, "Site x");

    // The limit is 4095 characters of finished text, whatever the format or the single arguments
    // measure. 4095 pass and 4096 are fatal; the title gets there with 4095 + 1.
    std::string longest(4095, 'a');
    EXPECT_EQ(d.SetItemText(203, "%s", longest.c_str()), 4095);
    std::string tooLong(4096, 'a');
    EXPECT_EQ(FatalMessageOf([&] { d.SetItemText(203, "%s", tooLong.c_str()); }),
              "Format string too long (Dialog)");
    EXPECT_EQ(FatalMessageOf([&] { d.SetTitle("%s%s", longest.c_str(), "b"); }), "Format string too long (Dialog)");
}

TEST_F(OpenFields, RequireItemsFocusesTheFirstEmptyOne) {
    SetText(201, "a");
    SetText(202, "");
    SetText(203, "c");
    SetFocus(d.Item(201));
    // The list of items ends with 0. The result is 1 when an empty item was found and has received
    // the focus, and 0 when all are filled, in which case the focus stays where it was.
    EXPECT_EQ(d.RequireItems(201, 202, 203, 0), 1);
    EXPECT_EQ(GetFocus(), d.Item(202));
    SetText(202, "b");
    SetFocus(d.Item(201));
    EXPECT_EQ(d.RequireItems(201, 202, 203, 0), 0);
    EXPECT_EQ(GetFocus(), d.Item(201));
}

TEST_F(OpenFields, CheckedButtonGivesTheOffsetOfTheFirstChecked) {
    EXPECT_EQ(d.CheckedButton(101, 104), -1);
    CheckDlgButton(d.Handle(), 103, BST_CHECKED);
    // The range includes both ends and the result counts from its first id: 103 - 101 = 2. With
    // 104 checked as well the lower one still wins, and -1 means none is checked.
    EXPECT_EQ(d.CheckedButton(101, 104), 2);
    CheckDlgButton(d.Handle(), 104, BST_CHECKED);
    EXPECT_EQ(d.CheckedButton(101, 104), 2);
    EXPECT_EQ(d.CheckedButton(104, 104), 0);
}

TEST_F(OpenFields, EnableShowAndLimitListedItems) {
    // The ids are a list closed by 0, not a range: 202 lies between the two but stays enabled.
    d.EnableItems(FALSE, 201, 203, 0);
    EXPECT_FALSE(IsWindowEnabled(d.Item(201)));
    EXPECT_TRUE(IsWindowEnabled(d.Item(202)));
    EXPECT_FALSE(IsWindowEnabled(d.Item(203)));
    d.ShowItems(FALSE, 101, 102, 0);
    EXPECT_FALSE(IsWindowVisible(d.Item(101)));
    EXPECT_FALSE(IsWindowVisible(d.Item(102)));
    EXPECT_TRUE(IsWindowVisible(d.Item(103)));
    d.ShowItems(TRUE, 101, 0);
    EXPECT_TRUE(IsWindowVisible(d.Item(101)));
    d.LimitItems(3, 202, 0);
    // The characters go in as WM_CHAR because an edit control applies its limit to typing, not to
    // text set by a program.
    SendMessageA(d.Item(202), WM_CHAR, 'a', 1);
    SendMessageA(d.Item(202), WM_CHAR, 'b', 1);
    SendMessageA(d.Item(202), WM_CHAR, 'c', 1);
    SendMessageA(d.Item(202), WM_CHAR, 'd', 1);  // beyond the limit
    EXPECT_STREQ(d.GetItemText(202), "abc");
}

TEST_F(OpenFields, ListBoxTextsAndLongItems) {
    HWND list = d.Item(301);
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "first");
    std::string huge(5000, 'h');
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)huge.c_str());
    EXPECT_STREQ(ListBoxText(list, 0), "first");
    EXPECT_EQ(std::string(ListBoxText(list, 1)), std::string(4095, 'h'));  // cut to the buffer
    // An index without an item gives an empty string, not null.
    EXPECT_STREQ(ListBoxText(list, 7), "");
    ListBoxRedrawItem(list, 0);  // only must not fail
}

TEST_F(OpenFields, ListViewOperations) {
    HWND view = d.Item(302);
    EXPECT_EQ(InsertColumn(view, 0, "Name", 60), 0);
    EXPECT_EQ(InsertColumn(view, 1, "Size", 40, LVCFMT_RIGHT), 1);
    EXPECT_EQ(InsertItem(view, 0, "a.txt", 0, 0x1234), 0);
    EXPECT_EQ(InsertItem(view, 1, "b.txt"), 1);
    EXPECT_TRUE(SetSubItemText(view, 1, 1, "99"));
    char text[32];
    LVITEMA item = {};
    item.iSubItem = 1;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    // This message takes the row from wParam and only the column from the record, while
    // LVM_GETITEMA below takes the row from iItem.
    SendMessageA(view, LVM_GETITEMTEXTA, 1, (LPARAM)&item);
    EXPECT_STREQ(text, "99");
    item = {};
    item.mask = LVIF_PARAM;
    item.iItem = 0;
    SendMessageA(view, LVM_GETITEMA, 0, (LPARAM)&item);
    EXPECT_EQ(item.lParam, 0x1234);

    // Selecting sets the focus mark too. FocusItem then moves that mark to row 0.
    EXPECT_EQ(SelectItem(view, 1), 1);
    EXPECT_EQ(SendMessageA(view, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED),
              LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(FocusItem(view, 0), 1);
    EXPECT_EQ(SendMessageA(view, LVM_GETITEMSTATE, 0, LVIS_FOCUSED), LVIS_FOCUSED);

    // The left field is also an input: it tells the list view which rectangle of the item to
    // return.
    RECT r = {LVIR_BOUNDS, 0, 0, 0};
    ASSERT_TRUE(SendMessageA(view, LVM_GETITEMRECT, 1, (LPARAM)&r));
    UINT flags = 0;
    EXPECT_EQ(ItemFromPoint(view, r.left + 10, (r.top + r.bottom) / 2, &flags), 1);
    EXPECT_NE(flags & LVHT_ONITEM, 0u);
    EXPECT_EQ(ItemFromPoint(view, 5, 2000), -1);

    LoadSmallImages(view, "KEYED_BMP");  // 4 pixels wide: no whole 16 x 16 image, but a list
    EXPECT_NE(SendMessageA(view, LVM_GETIMAGELIST, LVSIL_SMALL, 0), 0);
}

// Notes every change of size it is told about.
struct Resizing : ResizedDialogObject {
    // Sums of the reported changes and the number of reports. One step of 30 by 20 must give
    // exactly 30, 20 and 1, so a report during creation would show.
    int dx = 0, dy = 0, calls = 0;
    Resizing() : ResizedDialogObject("RESIZE_DLG") {}
    void Resized(int x, int y) override {
        dx += x;
        dy += y;
        calls++;
        // Passes the growth in width on to the edit control, which keeps its place and its height.
        MoveItem(101, 0, 0, x, 0);
    }
};

TEST(ResizedDialogObject, ReportsGrowthAndKeepsTheFirstSizeAsMinimum) {
    Resizing d;
    ASSERT_TRUE(d.Create(nullptr));
    RECT first, editBefore;
    GetWindowRect(d.Handle(), &first);
    GetWindowRect(d.Item(101), &editBefore);
    SetWindowPos(d.Handle(), nullptr, 0, 0, first.right - first.left + 30, first.bottom - first.top + 20,
                 SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.dx, 30);
    EXPECT_EQ(d.dy, 20);
    RECT editAfter;
    GetWindowRect(d.Item(101), &editAfter);
    EXPECT_EQ(editAfter.right - editAfter.left, editBefore.right - editBefore.left + 30);

    MINMAXINFO info = {};
    // The dialog is now 30 by 20 larger, yet the minimum must still be the outer size it was
    // created with.
    SendMessageA(d.Handle(), WM_GETMINMAXINFO, 0, (LPARAM)&info);
    EXPECT_EQ(info.ptMinTrackSize.x, first.right - first.left);
    EXPECT_EQ(info.ptMinTrackSize.y, first.bottom - first.top);
    ShowWindow(d.Handle(), SW_MINIMIZE);  // minimising is no change of size
    EXPECT_EQ(d.calls, 1);
    d.End(0);
}

}  // namespace

// The Unix command dialogs themselves under Wine: each template's controls
// and caption, the wiring of changes and clicks to the preview and Execute,
// the warning box, the saved state, and a checked picture of chmod.
#include <gtest/gtest.h>
#include <windows.h>
#include <set>
#include <string>
#include "app/unixbar/unix_command.h"
#include "app/unixbar/unix_dlg_win32.h"
#include "app/unixbar/unixbar_ids.h"
#include "dialog_script_win32.h"
#include "lib/settings/settings.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/screenshot_win32.h"
#include "unixbar_gui_support_win32.h"

namespace {

// The captions of the templates, as the users see them.
const char* const captions[] = {
    "ls: List Files", "cp: Copy Files", "mv: Move Files", "rm: Remove Files",
    "mkdir: Make Directory", "rmdir: Remove Directory", "ps: List Processes", "kill: Kill Process",
    "chmod: Change File Access Permissions", "chown: Change File Owner", "chown: Change File Group",
    "find: Find Files",
};

// A null handle gives false, so a control missing from a template simply leaves its bit unset. The
// 16-byte buffer is enough because a longer class name is cut to 15 characters and still differs
// from the short names asked for here.
bool IsClass(HWND item, const char* name) {
    char text[16];
    return item && GetClassNameA(item, text, sizeof text) && lstrcmpiA(text, name) == 0;
}

// A key of the tests' own, removed before and after.
struct ScratchKey {
    std::string key;
    // Deleting in the constructor matters as much as in the destructor: state left by a run that
    // ended early would otherwise be loaded into the dialog and change the expected preview.
    explicit ScratchKey(const char* k) : key(k) { DeleteSection(("UNIX\\" + key).c_str()); }
    ~ScratchKey() { DeleteSection(("UNIX\\" + key).c_str()); }
};

TEST(UnixDlgTest, EveryTemplateHasTheControlsTheRulesExpect) {
    for (int k = 0; k < UnixBuiltinCount; k++) {
        ScratchKey key("ZvTestTemplates");
        UnixDlg d(key.key.c_str(), UnixBuiltins[k].command, "", "", "");
        ASSERT_TRUE(d.Create(nullptr)) << UnixBuiltins[k].command;
        // The captions are looked up by the built-in's index, so that array has to stay in the
        // order of UnixBuiltins.
        EXPECT_EQ(Caption(d.Handle()), captions[k]);
        unsigned fields = 0, buttons = 0;
        // Bit i stands for control 120 + i, so edit fields 120 and 121 alone give 3. Comparing
        // whole masks catches an extra control as well as a missing one. The buttons work the same
        // way from 150.
        for (int i = 0; i < UnixFieldCount; i++)
            if (IsClass(d.Item(120 + i), "Edit")) fields |= 1u << i;
        for (int i = 0; i < UnixButtonCount; i++)
            if (IsClass(d.Item(150 + i), "Button")) buttons |= 1u << i;
        EXPECT_EQ(fields, UnixTemplateFields(UnixKind(k))) << UnixBuiltins[k].command;
        EXPECT_EQ(buttons, UnixTemplateButtons(UnixKind(k))) << UnixBuiltins[k].command;
        EXPECT_TRUE(IsClass(d.Item(IDC_UNIX_PREVIEW), "Static"));
        EXPECT_TRUE(d.Item(IDOK) && d.Item(IDCANCEL));
        // The message is sent, not posted, so the dialog has dealt with Cancel by the time the
        // handle is checked.
        SendMessageA(d.Handle(), WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(d.Handle(), nullptr);
    }
}

TEST(UnixDlgTest, ChangesAndClicksRecomposeAndExecuteFollows) {
    ScratchKey key("ZvTestCp");
    UnixDlg cp(key.key.c_str(), "!cp", "", "a.c", "");
    ASSERT_TRUE(cp.Create(nullptr));
    // Each argument is followed by a space even when it is empty: "cp ", "a.c ", then the empty
    // target and its space, which gives two spaces at the end.
    EXPECT_EQ(ItemText(cp.Handle(), IDC_UNIX_PREVIEW), "cp a.c  ");
    EXPECT_FALSE(IsWindowEnabled(cp.Item(IDOK)));
    EXPECT_EQ(ItemText(cp.Handle(), 122), "Copy file:");
    // Setting the text of the edit field notifies the dialog before the call returns, so the
    // preview and Execute can be checked at once without pumping messages.
    SetDlgItemTextA(cp.Handle(), 121, "dir/x");
    EXPECT_EQ(ItemText(cp.Handle(), IDC_UNIX_PREVIEW), "cp a.c dir/x ");
    EXPECT_TRUE(IsWindowEnabled(cp.Item(IDOK)));
    // A wildcard in the source can name several files, so the labels change to the plural and the
    // target becomes a directory.
    SetDlgItemTextA(cp.Handle(), 120, "*.c");
    EXPECT_EQ(ItemText(cp.Handle(), 122), "Copy files:");
    EXPECT_EQ(ItemText(cp.Handle(), 123), "To directory:");
    SendMessageA(cp.Handle(), WM_COMMAND, IDOK, 0);
    // The executed line loses the trailing space that the preview shows.
    EXPECT_STREQ(cp.result.Text(), "cp *.c dir/x");

    // ls: 151 disables 152; ps: the user field follows its radio.
    ScratchKey lsKey("ZvTestLs");
    UnixDlg ls(lsKey.key.c_str(), "!ls", "", "", "");
    ASSERT_TRUE(ls.Create(nullptr));
    Click(ls.Handle(), 151);
    EXPECT_FALSE(IsWindowEnabled(ls.Item(152)));
    EXPECT_EQ(ItemText(ls.Handle(), IDC_UNIX_PREVIEW), "ls -RbF ");
    Click(ls.Handle(), 151);
    EXPECT_TRUE(IsWindowEnabled(ls.Item(152)));
    SendMessageA(ls.Handle(), WM_COMMAND, IDCANCEL, 0);
    // An empty result is how a caller can tell that nothing is to be executed.
    EXPECT_TRUE(ls.result.IsEmpty());

    ScratchKey psKey("ZvTestPs");
    UnixDlg ps(psKey.key.c_str(), "!ps", "", "", "joe");
    ASSERT_TRUE(ps.Create(nullptr));
    // The field already holds "joe" from the constructor, but it stays disabled until radio 152 is
    // chosen, which also moves the focus there.
    EXPECT_FALSE(IsWindowEnabled(ps.Item(120)));
    Click(ps.Handle(), 152);
    EXPECT_TRUE(IsWindowEnabled(ps.Item(120)));
    EXPECT_EQ(GetFocus(), ps.Item(120));
    EXPECT_EQ(ItemText(ps.Handle(), IDC_UNIX_PREVIEW), "ps -u joe ");
    SendMessageA(ps.Handle(), WM_COMMAND, IDOK, 0);
    EXPECT_STREQ(ps.result.Text(), "ps -u joe");
}

// The whole text of a control, however long.
std::string FullText(HWND item) {
    // One more character than the reported length leaves room for the terminating NUL. The resize
    // to the count really copied then drops it again, so the string compares equal to plain text.
    std::string text(size_t(GetWindowTextLengthA(item)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(item, &text[0], int(text.size()))));
    return text;
}

TEST(UnixDlgTest, LongSelectionFieldAndTitleComposeAndExecuteWhole) {
    // A selection of several long rows, a long target typed in, a long
    // button name as the title: the dialog shows and returns them whole.
    ScratchKey key("ZvTestLong");
    std::string row(2500, 's'), target(5000, 't'), title(5000, 'k');
    std::string selection = row + "\r\n" + row;
    std::string preview, caption, fatal;
    SString result;
    // The dialog lives only inside the lambda, so the texts are copied out before it is destroyed.
    // A failed ASSERT in here leaves just the lambda, and the comparisons below then fail on empty
    // strings.
    fatal = FatalMessageOf([&] {
        UnixDlg cp(key.key.c_str(), "!cp", title.c_str(), selection.c_str(), "");
        ASSERT_TRUE(cp.Create(nullptr));
        SetDlgItemTextA(cp.Handle(), 121, target.c_str());
        preview = FullText(cp.Item(IDC_UNIX_PREVIEW));
        caption = FullText(cp.Handle());
        SendMessageA(cp.Handle(), WM_COMMAND, IDOK, 0);
        result = cp.result;
    });
    EXPECT_EQ(fatal, "");
    // The line break between the rows becomes one space. The preview is 3 + 2500 + 1 + 2500 + 1 +
    // 5000 + 1 = 10006 characters, and the result is one shorter without the last space.
    EXPECT_EQ(preview, "cp " + row + " " + row + " " + target + " ");
    EXPECT_EQ(caption, title);
    EXPECT_EQ(std::string(result.Text()), "cp " + row + " " + row + " " + target);
}

TEST(UnixDlgTest, AForbiddenTargetWarnsAndComposingGoesOn) {
    ScratchKey key("ZvTestWarn");
    std::string text, caption;
    UnixDlg mv(key.key.c_str(), "!mv", "", "a", "");
    ASSERT_TRUE(mv.Create(nullptr));
    {
        // The script must exist before the text is set, because SetDlgItemTextA does not return
        // until the warning box has been answered.
        DialogScript script({[&](HWND box) {
            text = MessageText(box);
            caption = Caption(box);
            Press(box, IDOK);
        }});
        // The warning box runs its own loop inside the change notice,
        // where the script answers it.
        SetDlgItemTextA(mv.Handle(), 121, "my dir");
        EXPECT_TRUE(script.unexpected.empty());
    }
    EXPECT_EQ(text, "You may not use characters ' *?' here.");
    EXPECT_EQ(caption, "Zavirev");
    // The warning does not reject the text: "my dir" stays in the field, the preview is composed
    // from it, and the focus goes back to the field to be corrected.
    EXPECT_EQ(ItemText(mv.Handle(), IDC_UNIX_PREVIEW), "mv a my dir ");
    EXPECT_EQ(GetFocus(), mv.Item(121));
    SendMessageA(mv.Handle(), WM_COMMAND, IDCANCEL, 0);
}

// Takes the dialog's pixels from the screen.
struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> data;
    // The copy comes from the screen and not from the window, so the dialog has to be visible,
    // uncovered and fully painted when this runs. Pixels are stored row by row, with (x, y) at y *
    // width + x.
    explicit Pixels(HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        width = r.right - r.left;
        height = r.bottom - r.top;
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(mem, bitmap);
        BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
        data.resize(size_t(width) * height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) data[size_t(y) * width + x] = GetPixel(mem, x, y);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(mem, old);
        DeleteObject(bitmap);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
    }
    // The rectangle is in window coordinates and is clipped only at the right and bottom, so its
    // left and top must not be negative.
    int Count(COLORREF c, const RECT& in) const {
        int n = 0;
        for (int y = in.top; y < in.bottom && y < height; y++)
            for (int x = in.left; x < in.right && x < width; x++) n += data[size_t(y) * width + x] == c;
        return n;
    }
};

TEST(UnixDlgTest, ChmodThirdStateIsSavedAsCheckedAndThePictureIsRight) {
    ScratchKey key("!chmod");
    std::string preview, again, result;
    int states[11] = {}, states2[11] = {};
    std::string shot;
    int darkRed = 0, colours = 0, width = 0, height = 0;
    // Each function answers one dialog, in the order they open: the first belongs to the first
    // DoModal below, the second to the next one.
    DialogScript script({
        [&](HWND d) {
            for (int i = 0; i < 11; i++) states[i] = (int)IsDlgButtonChecked(d, 150 + i);
            // A click takes a box from the third state to clear, a second to checked.
            Click(d, 150);
            Click(d, 150);
            Click(d, 151);
            Click(d, 151);
            // The clicks have changed the boxes and the preview, and the pixels are only worth
            // reading once those changes are on the screen.
            PaintNow(d);
            Pixels p(d);
            width = p.width;
            height = p.height;
            std::set<COLORREF> seen(p.data.begin(), p.data.end());
            colours = int(seen.size());
            RECT preview;
            GetWindowRect(GetDlgItem(d, IDC_UNIX_PREVIEW), &preview);
            RECT window;
            GetWindowRect(d, &window);
            // GetWindowRect gives screen coordinates, while the pixels start at the dialog's own
            // corner.
            OffsetRect(&preview, -window.left, -window.top);
            darkRed = p.Count(RGB(128, 0, 0), preview);
            shot = ScreenshotPath("unixbar_chmod");
            SaveScreenshot(d, "unixbar_chmod");
            Press(d, IDOK);
        },
        [&](HWND d) {
            for (int i = 0; i < 11; i++) states2[i] = (int)IsDlgButtonChecked(d, 150 + i);
            again = ItemText(d, IDC_UNIX_PREVIEW);
            Press(d, IDCANCEL);
        },
    });
    UnixDlg first("!chmod", "!chmod", "", "notes", "");
    ASSERT_EQ(first.DoModal(nullptr), IDOK);
    for (int i = 0; i < 11; i++) EXPECT_EQ(states[i], BST_INDETERMINATE) << 150 + i;
    // Only the two boxes clicked to checked appear. The nine still in the third state add nothing
    // to the command.
    EXPECT_STREQ(first.result.Text(), "chmod u+r,u+w notes");
    EXPECT_EQ(std::string(GetOption("UNIX\\!chmod", "FLAG2", "?").Text()), "1") << "third state saved as 1";
    EXPECT_EQ(std::string(GetOption("UNIX\\!chmod", "FLAG0", "?").Text()), "1");
    // The file name is not saved, so the lookup falls back to the default it was given.
    EXPECT_EQ(std::string(GetOption("UNIX\\!chmod", "ARG0", "none").Text()), "none");

    UnixDlg second("!chmod", "!chmod", "", "other", "");
    second.DoModal(nullptr);
    for (int i = 0; i < 11; i++) EXPECT_EQ(states2[i], BST_CHECKED) << 150 + i;
    // With the eleven boxes checked, the nine for read, write and execute fold into a+r, a+w and
    // a+x, and the other two give u+s and g+s.
    EXPECT_EQ(again, "chmod a+r,a+w,a+x,u+s,g+s other ");

    // The picture: a real dialog, more than a few colours, the preview in dark red.
    EXPECT_GT(width, 300);
    EXPECT_GT(height, 200);
    EXPECT_GT(colours, 8);
    EXPECT_GT(darkRed, 20);
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(CheckScreenshot("unixbar_chmod", width, height), "");
}

}  // namespace

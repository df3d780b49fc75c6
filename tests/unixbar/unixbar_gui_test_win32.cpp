// The UnixBar in a real window under Wine: the buttons built from the INI
// file, pressing them, their context menu and properties, the configuration
// dialog with its drag list, and the "&Unix" menu.
#include <gtest/gtest.h>
#include <algorithm>
#include <windows.h>
#include <string.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "lib/base/utf16_win32.h"
#include "app/unixbar/unix_btn_win32.h"
#include "app/unixbar/unixbar_config.h"
#include "app/unixbar/unixbar_ids.h"
#include "app/unixbar/unixbar_store_win32.h"
#include "app/unixbar/unixbar_win32.h"
#include "dialog_script_win32.h"
#include "lib/layout/toolbar_group.h"
#include "lib/layout/window_object_group_win32.h"
#include "lib/settings/settings.h"
#include "lib/win/help_win32.h"
#include "lib/win/menu_object.h"
#include "lib/win/message_loop.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/temp_dir.h"
#include "unixbar_gui_support_win32.h"

namespace {

// Binary mode keeps the carriage returns and the byte-order mark as they are in the file. A file
// that cannot be opened reads as an empty string.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The file's text as UTF-8: the store keeps it in UTF-16 after the
// byte-order mark.
std::string ReadFile(const std::string& path) {
    std::string bytes = FileBytes(path);
    // A file without the mark, including an empty one, is returned as it is. Otherwise the two
    // bytes of the mark are skipped and the rest is counted in two-byte units: 10 bytes hold 4 of
    // them.
    if (bytes.compare(0, 2, "\xff\xfe") != 0) return bytes;
    return Utf8(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

// The keys of the UnixBar section in file order, read from the file itself.
std::vector<std::string> IniKeys(const std::string& path) {
    // The file is parsed here by hand, not through the store, so that the tests see the real order
    // and the exact case of the keys, with duplicates kept. A line without '=' is skipped, and a
    // key ends at the first '='.
    std::istringstream in(ReadFile(path));
    std::vector<std::string> keys;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Any other section header switches collecting off again, so keys of later sections
            // are not counted.
            inSection = line == "[UnixBar]";
            continue;
        }
        size_t eq = line.find('=');
        if (inSection && eq != std::string::npos) keys.push_back(line.substr(0, eq));
    }
    return keys;
}

// The bar has children that are not command buttons. The cast leaves them out, so the result can
// be compared directly with the keys of the file.
std::vector<std::string> ButtonNames(ToolBarGroup& bar) {
    std::vector<std::string> names;
    for (int i = 0; i < bar.Count(); i++)
        if (UnixBtn* b = dynamic_cast<UnixBtn*>(bar.ChildAt(i))) names.push_back(b->Text().Text());
    return names;
}

// The comparison is case-sensitive, and null means no such button. The bar owns the button, so the
// pointer must not be used after the bar has been rebuilt.
UnixBtn* FindButton(ToolBarGroup& bar, const char* name) {
    for (int i = 0; i < bar.Count(); i++)
        if (UnixBtn* b = dynamic_cast<UnixBtn*>(bar.ChildAt(i)))
            if (strcmp(b->Text(), name) == 0) return b;
    return nullptr;
}

// The window holds on to the store, and the store works on a file in the temporary directory, so
// they are created in that order and the window goes first at the end. Opening is left to each
// test, because commands written to the store beforehand decide which buttons are built.
class UnixBarWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini = dir.File("Zavirev.ini");
        store.reset(new ProfileUnixBarStore(ini.c_str()));
        window.reset(new BarWindow(*store));
    }
    void TearDown() override {
        // The window is closed before the file is released, so nothing it does while closing can
        // take hold of the file again.
        window.reset();
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());  // let go of the file
    }
    // A failed ASSERT in a helper leaves only the helper: the test itself would carry on after it.
    void Open() { ASSERT_TRUE(window->Open()); }

    TempDir dir;
    std::string ini;
    std::unique_ptr<ProfileUnixBarStore> store;
    std::unique_ptr<BarWindow> window;
};

TEST_F(UnixBarWindowTest, AFreshIniGetsTheTwelveDefaultButtons) {
    Open();
    std::vector<std::string> expected = {"ls", "cp", "mv", "rm", "mkdir", "rmdir",
                                         "ps", "kill", "chmod", "chown", "chgrp", "find"};
    EXPECT_EQ(ButtonNames(*window->bar), expected);
    // The defaults are not only shown but written to the file, in the same order as the buttons.
    EXPECT_EQ(IniKeys(ini), expected);
    // As Wine's profile functions wrote it, in UTF-16 after the mark.
    EXPECT_EQ(FileBytes(ini).substr(0, 2), "\xff\xfe");
    std::string text = ReadFile(ini);
    // An entry is the command, a semicolon and the description. A command that starts with '!'
    // names one of the built-in dialogs.
    EXPECT_NE(text.find("[UnixBar]\r\nls=!ls;list files\r\ncp=!cp;copy files\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("find=!find;find files\r\n"), std::string::npos);
    // Tooltips are the descriptions; the space after the buttons stretches.
    UnixBtn* chmod = FindButton(*window->bar, "chmod");
    ASSERT_TRUE(chmod);
    Rect r = chmod->Bounds();
    EXPECT_STREQ(chmod->TipText((r.left + r.right) / 2, (r.top + r.bottom) / 2), "change file mode");
    EXPECT_EQ(chmod->CommandId(), IDM_UNIX_BUTTON);
    for (int i = 0; i < window->bar->Count(); i++)
        if (UnixBtn* b = dynamic_cast<UnixBtn*>(window->bar->ChildAt(i))) {
            EXPECT_GE(b->Bounds().Width(), 40);
        }
}

// A "UnixBar" section full of junk (binary bytes, NULs, lines longer than
// the buffers, more keys than the key list holds, keys without values)
// builds a bar of what can be read and ends nothing.
TEST_F(UnixBarWindowTest, JunkInTheIniFileBuildsABar) {
    {
        // The junk is written straight to the file and before the window opens, since the store's
        // own writing would not produce such lines.
        std::ofstream out(ini, std::ios::binary);
        out << "[UnixBar]\r\n";
        out << "first=uptime;how long\r\n";
        std::string binary;
        // CR and LF are left out so that the bytes stay on one line. The '=' among them ends the
        // key early, inside the binary part.
        for (int i = 1; i < 256; i++)
            if (i != '\r' && i != '\n') binary += char(i);
        out << "bin" << binary << "=" << binary << "\r\n";
        // The explicit length of 17 carries the NUL and the text after it into the file. Without
        // it the string would end at "be".
        out << std::string("nul=be\0fore;after", 17) << "\r\n";
        out << "long=" << std::string(5000, 'x') << ";" << std::string(5000, 'd') << "\r\n";
        out << "bars=" << std::string(600, '|') << "\r\n";
        // These are a line with an empty name, one without '=', one with an empty value, and bare
        // carriage returns. Reading has to go on past them to reach the numbered keys.
        out << "=no name\r\nnovalue\r\nempty=\r\n\r\r\r";
        for (int i = 0; i < 400; i++) out << "key" << i << "=echo " << i << ";number " << i << "\r\n";
        out << "[Other]\r\nx=y\r\n";
    }
    Open();
    std::vector<std::string> names = ButtonNames(*window->bar);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ("first", names[0]);
    for (const char* n : {"nul", "long", "bars", "key0", "key399"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), n)) << n;
    SArray<CmdInfo> listed;
    ListUnixBar(*store, listed);
    // The 400 numbered keys and five from the lines before them make 405.
    EXPECT_EQ(405, listed.Count()) << "the keys after a line without a name are listed too";
    // The 5000-character command is listed too, but cut to fit.
    for (const CmdInfo& c : listed) EXPECT_LT(c.command.Length(), 4096);
}

TEST_F(UnixBarWindowTest, AOneLetterButtonIsStillFortyPixelsWide) {
    // One entry in the store is enough to keep the defaults away, so this button is the only one
    // on the bar.
    store->Write("x", "exit;leave");
    window->horizontal = true;
    Open();
    UnixBtn* x = FindButton(*window->bar, "x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->Bounds().Width(), 40);
    EXPECT_EQ(ButtonNames(*window->bar), std::vector<std::string>({"x"}));
}

TEST_F(UnixBarWindowTest, APlainCommandIsSentAtOnceWithNoDialog) {
    store->Write("up", "uptime;how long");
    // The description starts after the last semicolon, so this command is "echo a;echo b" and its
    // description "both".
    store->Write("two", "echo a;echo b;both");
    Open();
    // With no steps in the script, a dialog that opens is recorded as unexpected.
    DialogScript script({});
    FindButton(*window->bar, "up")->Clicked();
    FindButton(*window->bar, "two")->Clicked();
    EXPECT_EQ(window->typed, std::vector<std::string>({"uptime", "echo a;echo b"}));
    // Messages are pumped for a moment so that a dialog opened late would still be noticed.
    PumpFor(100);
    EXPECT_TRUE(script.unexpected.empty());
}

TEST_F(UnixBarWindowTest, AButtonOpensItsDialogAndTypesTheLine) {
    // #A in a command stands for the argument, so this command needs a dialog even though it is
    // not a built-in one.
    store->Write("pw", "grep #A /etc/passwd;look up");
    Open();
    window->selection = "root\r\nadm\r\n";
    std::string caption, argument;
    // It starts as true so that the check below fails if the script never gets to run.
    bool userShown = true;
    DialogScript script({[&](HWND d) {
        caption = Caption(d);
        argument = ItemText(d, 120);
        userShown = IsWindowVisible(GetDlgItem(d, 121)) != 0;
        Press(d, IDOK);
    }});
    FindButton(*window->bar, "pw")->Clicked();
    EXPECT_EQ(caption, "pw: look up");
    EXPECT_EQ(argument, "root adm") << "the rows of the selection are joined on one line";
    EXPECT_FALSE(userShown) << "no #U: the user row is hidden";
    // The argument takes the place of #A in the middle of the line: "grep ", "root adm", "
    // /etc/passwd".
    EXPECT_EQ(window->typed, std::vector<std::string>({"grep root adm /etc/passwd"}));
}

TEST_F(UnixBarWindowTest, ButtonAndMenuKeepSeparateStatesThatComeBack) {
    DeleteSection("UNIX\\!ls");
    Open();
    window->selection = "src";
    std::string menuCaption, buttonCaption, again;
    // Three dialogs open in turn, and each call below returns only after its dialog has closed, so
    // the steps match the calls one by one.
    DialogScript script({
        [&](HWND d) {  // the ls button: also list all files
            buttonCaption = Caption(d);
            Click(d, 150);
            Press(d, IDOK);
        },
        [&](HWND d) {  // the menu's ls keeps its own state
            menuCaption = Caption(d);
            Press(d, IDOK);
        },
        [&](HWND d) {  // the button's state came back
            again = ItemText(d, IDC_UNIX_PREVIEW);
            Press(d, IDCANCEL);
        },
    });
    FindButton(*window->bar, "ls")->Clicked();
    SendMessageA(window->Handle(), WM_COMMAND, IDM_UNIX_LS, 0);
    FindButton(*window->bar, "ls")->Clicked();
    EXPECT_EQ(buttonCaption, "ls: list files");
    EXPECT_EQ(menuCaption, "ls: List Files");
    EXPECT_EQ(again, "ls -abF src ");
    // The menu's line has no 'a', so the box checked in the button's dialog did not leak into it.
    // The third dialog was cancelled and typed nothing.
    EXPECT_EQ(window->typed, std::vector<std::string>({"ls -abF src", "ls -bF src"}));
    EXPECT_TRUE(script.unexpected.empty());
    // Both sections are removed so that the saved boxes do not change the first preview of a later
    // run.
    DeleteSection("UNIX\\!ls");
    DeleteSection("UNIX\\ls");
}

TEST_F(UnixBarWindowTest, ContextMenuPropertiesRenameKeepsTheCommand) {
    Open();
    UnixBtn* ls = FindButton(*window->bar, "ls");
    Rect r = ls->Bounds();
    // Asking for the menu also makes the button under the point the current one. The Properties
    // command acts on that button, so this call has to come before it.
    EXPECT_STREQ(window->bar->PopupMenu(r.left + 2, r.top + 2), "UnixBtn_Menu");
    EXPECT_EQ(UnixBtn::Current(), ls);
    MenuObject menu("UnixBtn_Menu");
    ASSERT_TRUE(menu.Handle());
    HMENU popup = GetSubMenu(menu, 0);
    EXPECT_EQ(GetMenuItemID(popup, 0), UINT(IDM_UNIXBTN_RUN));
    EXPECT_EQ(GetMenuItemID(popup, 1), UINT(IDM_UNIXBTN_PROPERTIES));

    std::string name, command, caption, picture;
    bool commandEnabled = true;
    DialogScript script({[&](HWND d) {
        caption = Caption(d);
        name = ItemText(d, IDC_CMD_NAME);
        command = ItemText(d, IDC_CMD_COMMAND);
        commandEnabled = IsWindowEnabled(GetDlgItem(d, IDC_CMD_COMMAND)) != 0;
        PaintNow(d);
        SaveScreenshot(d, "unixbar_command");
        picture = CheckScreenshot("unixbar_command", d);
        SetDlgItemTextA(d, IDC_CMD_NAME, "list");
        Press(d, IDOK);
    }});
    // The call returns after the dialog has closed and the bar has been rebuilt. From here on the
    // pointer to the old button must not be used.
    SendMessageA(window->Handle(), WM_COMMAND, IDM_UNIXBTN_PROPERTIES, 0);
    EXPECT_EQ(caption, "Unix Command");
    EXPECT_EQ(name, "ls");
    EXPECT_EQ(command, "!ls");
    EXPECT_FALSE(commandEnabled) << "a built-in command keeps its dialog";
    EXPECT_EQ(picture, "");
    std::vector<std::string> keys = IniKeys(ini);
    ASSERT_EQ(keys.size(), 12u);
    // The old key is deleted and the new one written at the end, so the count stays at twelve
    // while the renamed button moves from first to last.
    EXPECT_EQ(keys.back(), "list");
    EXPECT_STREQ(store->Read("list").Text(), "!ls;list files");
    EXPECT_TRUE(store->Read("ls").IsEmpty());
    EXPECT_EQ(ButtonNames(*window->bar).back(), "list") << "the bar was rebuilt";
    EXPECT_EQ(UnixBtn::Current(), nullptr) << "the old button is gone";
}

TEST_F(UnixBarWindowTest, PropertiesRenameInCaseOnlyReplacesTheKey) {
    // The profile functions find "CP" under "cp": without deleting the old
    // key first the file would keep "cp".
    Open();
    UnixBtn* cp = FindButton(*window->bar, "cp");
    Rect r = cp->Bounds();
    // The returned menu name is not needed here. The call is made to turn cp into the current
    // button.
    window->bar->PopupMenu(r.left + 2, r.top + 2);
    DialogScript script({[&](HWND d) {
        SetDlgItemTextA(d, IDC_CMD_NAME, "CP");
        Press(d, IDOK);
    }});
    SendMessageA(window->Handle(), WM_COMMAND, IDM_UNIXBTN_PROPERTIES, 0);
    EXPECT_TRUE(script.unexpected.empty());
    std::vector<std::string> keys = IniKeys(ini);
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_EQ(keys.back(), "CP");
    // This count is case-sensitive, unlike the profile functions, so it can tell a replaced key
    // from one that kept its old spelling.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string("cp")), 0);
    EXPECT_STREQ(store->Read("CP").Text(), "!cp;copy files");
    EXPECT_EQ(ButtonNames(*window->bar).back(), "CP");
}

TEST_F(UnixBarWindowTest, PropertiesRefuseTheNameOfAnotherButton) {
    Open();
    UnixBtn* ls = FindButton(*window->bar, "ls");
    Rect r = ls->Bounds();
    window->bar->PopupMenu(r.left + 2, r.top + 2);
    std::string warning;
    // The third step is the properties dialog again: after the warning it stays open for another
    // name, so it has to be cancelled to end the call.
    DialogScript script({
        [&](HWND d) {
            SetDlgItemTextA(d, IDC_CMD_NAME, "CP");
            Press(d, IDOK);
        },
        [&](HWND box) {
            warning = MessageText(box);
            Press(box, IDOK);
        },
        [&](HWND d) { Press(d, IDCANCEL); },
    });
    // The whole text is kept, not just the keys, so that a changed value or a changed order would
    // show as well.
    std::string before = ReadFile(ini);
    SendMessageA(window->Handle(), WM_COMMAND, IDM_UNIXBTN_PROPERTIES, 0);
    // "CP" collides with the existing "cp" because names are compared without regard to case. The
    // message quotes the name as it was typed.
    EXPECT_EQ(warning, "There is already a command named 'CP'.");
    EXPECT_EQ(ReadFile(ini), before);
    EXPECT_TRUE(script.unexpected.empty());
}

TEST_F(UnixBarWindowTest, DraggingFindToTheTopAndOkMakesItFirst) {
    Open();
    int notices = 0;
    std::vector<int> order;
    DialogScript script({[&](HWND d) {
        HWND list = GetDlgItem(d, IDC_UNIXBAR_LIST);
        ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 12);
        RECT from, to;
        // Entry 11 is find and entry 0 is ls. The rectangles are relative to the list, so the
        // points are converted to screen coordinates before the mouse uses them.
        SendMessageA(list, LB_GETITEMRECT, 11, (LPARAM)&from);
        SendMessageA(list, LB_GETITEMRECT, 0, (LPARAM)&to);
        window->listNotices = 0;
        SubclassForNotices(d, &window->listNotices);
        // The real mouse: press on find, move up to the first entry, release.
        POINT a{from.left + 20, (from.top + from.bottom) / 2}, b{to.left + 20, (to.top + to.bottom) / 2};
        ClientToScreen(list, &a);
        ClientToScreen(list, &b);
        std::vector<MouseStep> steps = {{a.x, a.y, 0}, {a.x, a.y, MOUSEEVENTF_LEFTDOWN}};
        // The pointer travels up in steps of 8 pixels, as a hand would move it, instead of
        // jumping. The loop stops short of the target, and the next step lands on it exactly.
        for (int y = a.y - 8; y > b.y; y -= 8) steps.push_back({b.x, y, 0});
        steps.push_back({b.x, b.y, 0});
        steps.push_back({b.x, b.y, MOUSEEVENTF_LEFTUP});
        PlayMouse(steps);
        // The item data is the entry's index before the drag, so the list reads 11, 0, 1, and so
        // on up to 10 once find is on top.
        for (int i = 0; i < 12; i++) order.push_back((int)SendMessageA(list, LB_GETITEMDATA, i, 0));
        notices = window->listNotices;
        PaintNow(d);
        SaveScreenshot(d, "unixbar_configure");
        Press(d, IDOK);
    }});
    ASSERT_TRUE(ConfigureUnixBar(window->Handle(), *store));
    // The order is filled in by the script, so its size is checked before it is indexed.
    ASSERT_EQ(order.size(), 12u);
    EXPECT_EQ(order[0], 11);
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[11], 10);
    EXPECT_GE(notices, 1);
    std::vector<std::string> keys = IniKeys(ini);
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_EQ(keys[0], "find");
    EXPECT_EQ(keys[1], "ls");
    // The configuration dialog changes only the stored commands. The bar shows the new order after
    // it is rebuilt.
    window->Rebuild();
    EXPECT_EQ(ButtonNames(*window->bar)[0], "find");
    UpdateWindow(window->Handle());
    SaveScreenshot(window->Handle(), "unixbar_bar_right");
}

TEST_F(UnixBarWindowTest, NewEditDeleteAndCancel) {
    Open();
    std::string warning;
    // The steps follow the dialogs as they come up: the list, the new command, the warning, the
    // same command again, the list, the edited command and the list for the last time.
    DialogScript script({
        [&](HWND d) { Press(d, IDC_UNIXBAR_NEW); },
        [&](HWND c) {  // a name the INI file cannot hold
            SetDlgItemTextA(c, IDC_CMD_NAME, "a=b");
            SetDlgItemTextA(c, IDC_CMD_COMMAND, "uptime");
            SetDlgItemTextA(c, IDC_CMD_DESCRIPTION, "how long");
            Press(c, IDOK);
        },
        [&](HWND box) {
            warning = MessageText(box);
            Press(box, IDOK);
        },
        [&](HWND c) {
            // Only the name is set again, since the command and description typed before the
            // warning are still there. The spaces around the name are trimmed, and it is stored as
            // "up".
            SetDlgItemTextA(c, IDC_CMD_NAME, "  up  ");
            Press(c, IDOK);
        },
        [&](HWND d) {  // back in the list: delete ls (selected first), edit the new one
            HWND list = GetDlgItem(d, IDC_UNIXBAR_LIST);
            SendMessageA(list, LB_SETCURSEL, 0, 0);
            // Deleting opens no dialog, so the message can be sent directly and the list counted
            // right after it.
            SendMessageA(d, WM_COMMAND, IDC_UNIXBAR_DELETE, 0);
            // A new command is added at the end. With ls deleted there are 12 entries again, and
            // the new one is at index 11.
            int last = (int)SendMessageA(list, LB_GETCOUNT, 0, 0) - 1;
            SendMessageA(list, LB_SETCURSEL, last, 0);
            Press(d, IDC_UNIXBAR_EDIT);
        },
        [&](HWND c) {
            SetDlgItemTextA(c, IDC_CMD_DESCRIPTION, "time since boot");
            Press(c, IDOK);
        },
        [&](HWND d) { Press(d, IDOK); },
    });
    ASSERT_TRUE(ConfigureUnixBar(window->Handle(), *store));
    EXPECT_TRUE(script.unexpected.empty());
    EXPECT_EQ(warning, "A command name may not contain '=' or start with '[', ';' or '!'.");
    std::vector<std::string> keys = IniKeys(ini);
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_EQ(keys[0], "cp");
    EXPECT_EQ(keys.back(), "up");
    EXPECT_STREQ(store->Read("up").Text(), "uptime;time since boot");

    // Cancel writes nothing.
    DialogScript cancel({[&](HWND d) {
        SendMessageA(GetDlgItem(d, IDC_UNIXBAR_LIST), LB_SETCURSEL, 0, 0);
        SendMessageA(d, WM_COMMAND, IDC_UNIXBAR_DELETE, 0);
        Press(d, IDCANCEL);
    }});
    EXPECT_FALSE(ConfigureUnixBar(window->Handle(), *store));
    EXPECT_EQ(IniKeys(ini), keys);
}

// The bar is never opened here, so the defaults are not added and the list holds just these two
// commands. The dialog runs without an owner window.
TEST_F(UnixBarWindowTest, LongTextsAreCutInTheirColumns) {
    store->Write("averyveryverylongname", "grep -r --include=*.c some_pattern_that_is_long .;a description far too long for its column");
    store->Write("df", "df -k;disk space");
    std::string check;
    DialogScript script({[&](HWND d) {
        PaintNow(d);
        SaveScreenshot(d, "unixbar_configure_long");
        check = CheckScreenshot("unixbar_configure_long", d);
        Press(d, IDCANCEL);
    }});
    EXPECT_FALSE(ConfigureUnixBar(nullptr, *store));
    EXPECT_EQ(check, "");
}

TEST_F(UnixBarWindowTest, DeletingEveryCommandBringsTheDefaultsBack) {
    Open();
    DialogScript script({[&](HWND d) {
        HWND list = GetDlgItem(d, IDC_UNIXBAR_LIST);
        // The first entry is deleted each time because the rest move up, so index 0 is valid until
        // the list is empty.
        while (SendMessageA(list, LB_GETCOUNT, 0, 0) > 0) {
            SendMessageA(list, LB_SETCURSEL, 0, 0);
            SendMessageA(d, WM_COMMAND, IDC_UNIXBAR_DELETE, 0);
        }
        Press(d, IDOK);
    }});
    ASSERT_TRUE(ConfigureUnixBar(window->Handle(), *store));
    // OK stores the empty list as it is. The twelve defaults come back only when the bar is
    // rebuilt and finds no commands, just as with a fresh file.
    EXPECT_TRUE(IniKeys(ini).empty());
    window->Rebuild();
    EXPECT_EQ(ButtonNames(*window->bar).size(), 12u);
    EXPECT_EQ(IniKeys(ini).size(), 12u);
}

// The launcher is a free function with no access to the test's locals, so the addresses are
// collected here. The list outlives the test and has to be cleared before use.
std::vector<std::string> helpUrls;
bool RecordHelp(HWND, const char* url) {
    helpUrls.push_back(url);
    return true;
}

TEST_F(UnixBarWindowTest, HelpButtonsOpenTheirPages) {
    Open();
    helpUrls.clear();
    TempDir help;
    // The two pages only have to exist in the directory that ZV_HELP_DIR names. Their content is
    // not looked at.
    for (const char* page : {"unix_command.html", "unixbar_config.html"}) std::ofstream(help.File(page)) << "page";
    SetEnvironmentVariableA("ZV_HELP_DIR", help.Path().c_str());
    HelpLauncher old = SetHelpLauncher(RecordHelp);
    DialogScript script({
        [&](HWND d) { Press(d, IDC_UNIXBAR_NEW); },
        [&](HWND c) {
            SendMessageA(c, WM_COMMAND, IDC_UNIX_HELP, 0);
            Press(c, IDCANCEL);
        },
        [&](HWND d) {
            SendMessageA(d, WM_COMMAND, IDC_UNIX_HELP, 0);
            Press(d, IDCANCEL);
        },
    });
    ConfigureUnixBar(window->Handle(), *store);
    // The launcher and the environment variable are put back before the assertions, because a
    // failed ASSERT would leave the test early and later tests would keep them.
    SetHelpLauncher(old);
    SetEnvironmentVariableA("ZV_HELP_DIR", nullptr);
    EXPECT_TRUE(script.unexpected.empty());
    ASSERT_EQ(helpUrls.size(), 2u);
    EXPECT_NE(helpUrls[0].find("/unix_command.html"), std::string::npos) << helpUrls[0];
    EXPECT_NE(helpUrls[1].find("/unixbar_config.html"), std::string::npos) << helpUrls[1];
}

TEST(UnixMenu, TheUnixMenuGetsTheTwelveCommands) {
    MenuObject menu("UNIXBAR_TEST_MENU");
    ASSERT_TRUE(menu.Handle());
    AddUnixMenuEntries(menu);
    HMENU unix = GetSubMenu(menu, 3);
    // The menu has two entries of its own, and the twelve commands come after them.
    ASSERT_EQ(GetMenuItemCount(unix), 14);
    static const char* const names[] = {"ls", "cp", "mv", "rm", "mkdir", "rmdir",
                                        "ps", "kill", "chmod", "chown", "chgrp", "find"};
    for (int i = 0; i < 12; i++) {
        char text[32] = "";
        // Entry i is at position 2 + i and has the id 301 + i, so find, with i = 11, is at
        // position 13 with id 312.
        GetMenuStringA(unix, 2 + i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, names[i]);
        EXPECT_EQ(GetMenuItemID(unix, 2 + i), UINT(301 + i));
    }
}

}  // namespace

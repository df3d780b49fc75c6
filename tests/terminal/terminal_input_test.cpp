// Keys and characters to host bytes, the typed line and the command history.
#include <gtest/gtest.h>
#include "app/terminal/terminal_keys.h"
#include "tests/terminal/terminal_test_util.h"
#include "tests/support/temp_dir.h"

using namespace termkey;

namespace {

// Drives the terminal's input side, from key presses and characters to the bytes collected in
// sent.text. Keys go through OnKeyDown, which reports whether it took the key, and characters
// through OnChar, which also builds the typed line; a carriage return moves that line into the
// command history. History entries are sent again by a command number or by the dialog opened with
// Alt and an arrow key. Host bytes are fed first where a mode matters, since cursor key, keypad
// and lock modes change what is sent. The last test follows received bytes into the log file.
struct KeyCase {
    bool vt100;
    const char* setup;  // bytes from the host first (modes)
    // Set on the view and not passed to OnKeyDown, unlike alt, because the terminal asks the view
    // for Shift and Control.
    int modifiers;
    int key;
    bool alt;
    const char* sent;  // null: the key is not taken
};

// The plain ANSI function keys use consecutive final letters, F1 being M and F12 being X. Shift
// starts again at Y and carries on into lower case, so Shift+F12 is j, and Control continues from
// k, which makes Control+F5 an o.
const KeyCase keyCases[] = {
    {true, "", 0, Up, false, "\x1b[A"},
    {true, "", 0, Left, false, "\x1b[D"},
    {true, "\x1b[?1h", 0, Down, false, "\x1bOB"},
    {true, "\x1b[?1h\x1b[?1l", 0, Right, false, "\x1b[C"},
    {true, "", ShiftDown | ControlDown, Up, false, "\x1b[A"},  // VT100 ignores modifiers
    {true, "", 0, Numpad0 + 7, false, "7"},
    {true, "\x1b=", 0, Numpad0, false, "\x1bOp"},
    {true, "\x1b=", 0, Numpad9, false, "\x1bOy"},
    {true, "\x1b=\x1b>", 0, Numpad9, false, "9"},
    {true, "", 0, Subtract, false, "-"},
    {true, "\x1b=", 0, Subtract, false, "\x1bOm"},
    {true, "", 0, Divide, false, ","},
    {true, "\x1b=", 0, Divide, false, "\x1bOl"},
    {true, "", 0, Decimal, false, "."},
    {true, "\x1b=", 0, Decimal, false, "\x1bOn"},
    {true, "", 0, Add, false, "\r"},
    {true, "\x1b=", 0, Separator, false, "\x1bOM"},
    {true, "", 0, F1, false, "\x1bOP"},
    {true, "\x1b[?1h\x1b=", 0, F1 + 3, false, "\x1bOS"},
    {true, "", 0, F1 + 4, false, nullptr},
    {true, "", 0, Prior, false, nullptr},
    {true, "", 0, F10, true, nullptr},  // F10 arrives with Alt: no VT100 entry
    {true, "", 0, 'A', true, nullptr},
    {true, "\x1b[2h", 0, Up, false, nullptr},  // keyboard locked
    {false, "", 0, Up, false, "\x1b[A"},
    {false, "\x1b[?1h", 0, Left, false, "\x1b[D"},  // no application mode in ANSI
    {false, "", ShiftDown, Up, false, nullptr},
    {false, "", 0, Prior, false, "\x1b[I"},
    {false, "", 0, Next, false, "\x1b[G"},
    {false, "", 0, Home, false, "\x1b[H"},
    {false, "", 0, End, false, "\x1b[F"},
    {false, "", 0, Insert, false, "\x1b[L"},
    {false, "", 0, F1, false, "\x1b[M"},
    {false, "", 0, F12, false, "\x1b[X"},
    {false, "", ShiftDown, F1, false, "\x1b[Y"},
    {false, "", ShiftDown, F12, false, "\x1b[j"},
    {false, "", ControlDown, F1 + 4, false, "\x1b[o"},
    {false, "", ShiftDown | ControlDown, F1, false, "\x1b[w"},
    {false, "", ShiftDown | ControlDown, F1 + 4, false, "\x1b[@"},
    {false, "", ShiftDown | ControlDown, F1 + 9, false, "\x1b[ "},
    {false, "", ShiftDown | ControlDown, F12, false, "\x1b[{"},
    {false, "", 0, F10, true, "\x1b[V"},
    {false, "", 0, Numpad0, false, nullptr},
    {false, "", 0, Delete, false, nullptr},
};

}  // namespace

TEST(Keys, Tables) {
    for (const KeyCase& c : keyCases) {
        TestTerminal t(80, 25, c.vt100);
        // The modes have to be in place before the key is pressed, since the same key gives
        // different bytes: Numpad9 sends 9, or ESC O y after ESC =.
        t.Feed(c.setup);
        t.view.modifiers = c.modifiers;
        bool taken = t.term.OnKeyDown(c.key, c.alt, 1);
        // All cases share the assertions below, so the trace is what tells which one failed.
        SCOPED_TRACE(testing::Message() << "vt100 " << c.vt100 << " key " << c.key << " modifiers " << c.modifiers);
        EXPECT_EQ(c.sent != nullptr, taken);
        // A key that is not taken must also send nothing.
        EXPECT_EQ(c.sent ? c.sent : "", t.sent.text);
    }
}

TEST(Keys, RepeatAndLocalEcho) {
    TestTerminal t(80, 25, true);
    t.term.localEcho = true;
    // A repeat count of 3 sends the digit three times, and local echo shows the same three on the
    // screen without the host returning them.
    EXPECT_TRUE(t.term.OnKeyDown(Numpad0 + 4, false, 3));
    EXPECT_EQ("444", t.sent.text);
    EXPECT_EQ("444", t.Row(0));
}

TEST(Chars, BytesSent) {
    struct {
        // mapCR adds a line feed to a carriage return. mapBS swaps the two backspace codes, and
        // Shift swaps them again, so with both the key sends 0x08.
        bool mapCR, mapBS;
        int modifiers;
        // An int, so that 0xFF arrives as 255 and not as a negative char.
        int ch, repeat;
        std::string sent;
    } cases[] = {
        {true, false, 0, 'a', 3, "aaa"},
        {true, false, 0, '\r', 1, "\r\n"},
        {false, false, 0, '\r', 2, "\r\r"},
        {true, false, 0, 0x08, 2, "\x08\x08"},
        {true, false, ShiftDown, 0x08, 3, "\x7f"},  // a DEL goes once
        {true, true, 0, 0x08, 3, "\x7f"},
        {true, true, ShiftDown, 0x08, 1, "\x08"},
        {true, false, ShiftDown, '\t', 1, "\x1b[Z"},
        {true, false, 0, '\t', 1, "\t"},
        {true, false, 0, 0xFF, 1, "\xff"},
    };
    for (const auto& c : cases) {
        TestTerminal t(80, 25, true);
        t.term.mapCRtoNL = c.mapCR;
        t.term.mapBStoDel = c.mapBS;
        t.view.modifiers = c.modifiers;
        EXPECT_TRUE(t.term.OnChar(c.ch, c.repeat));
        EXPECT_EQ(c.sent, t.sent.text) << c.ch;
    }
    // OnChar still reports a character as handled while the keyboard is locked, but drops it.
    // After unlocking only the new a is sent, so nothing was queued.
    TestTerminal locked(80, 25, true);
    locked.Feed("\x1b[2h");
    EXPECT_TRUE(locked.term.OnChar('a', 1));  // swallowed
    EXPECT_EQ("", locked.sent.text);
    locked.Feed("\x1b[2l");
    locked.term.OnChar('a', 1);
    EXPECT_EQ("a", locked.sent.text);
}

static void Type(TestTerminal& t, const std::string& s) {
    // The cast keeps bytes from 0x80 up positive where char is signed, since OnChar takes an int.
    for (char c : s) t.term.OnChar(static_cast<unsigned char>(c), 1);
}

TEST(Chars, TypedLineAndCommandHistory) {
    TestTerminal t(80, 25, true);
    Type(t, "ls -l\r");
    // Stops the test if nothing was stored, because the next line indexes the list.
    ASSERT_EQ(1, t.term.CommandHistory().Count());
    EXPECT_STREQ("ls -l", t.term.CommandHistory()[0]);
    EXPECT_EQ(1, t.view.parentNotices);
    Type(t, "pwd\r");
    // Entering a known command again moves it to the front and adds no second entry, so the count
    // stays at 2.
    Type(t, "ls -l\r");
    ASSERT_EQ(2, t.term.CommandHistory().Count());
    EXPECT_STREQ("ls -l", t.term.CommandHistory()[0]);
    EXPECT_STREQ("pwd", t.term.CommandHistory()[1]);
    Type(t, "ls\r");  // two characters: not kept
    EXPECT_EQ(2, t.term.CommandHistory().Count());
    Type(t, "cat x\x08y\r");
    EXPECT_STREQ("cat y", t.term.CommandHistory()[0]);
    // The line is already empty after the carriage return, so ten more backspaces must not take
    // its length below zero.
    t.term.OnChar(0x08, 10);  // not below empty
    // Only "de" is left when the carriage return comes, and two characters are too short to keep,
    // so "cat y" stays in front.
    Type(t, "abc\x03" "de\r");  // a control byte empties the line
    EXPECT_STREQ("cat y", t.term.CommandHistory()[0]);
    // A tab is the exception among control bytes: it becomes part of the line.
    Type(t, "a\tb\r");
    EXPECT_STREQ("a\tb", t.term.CommandHistory()[0]);
    // Typing past the limit keeps the first 255 characters and ignores the other 45.
    Type(t, std::string(300, 'x'));
    EXPECT_EQ(255, int(strlen(t.term.TypedLine())));
    Type(t, "\r");
    EXPECT_EQ(255, t.term.CommandHistory()[0].Length());
    Type(t, "echo ");
    t.term.SendText("hi");
    EXPECT_STREQ("echo hi", t.term.TypedLine());
    // Seven characters plus 260 make 267. Sent text is refused as a whole, whereas typing fills
    // the line up to the limit.
    t.term.SendText(std::string(260, 'y').c_str());  // would pass 255: not appended
    EXPECT_STREQ("echo hi", t.term.TypedLine());
    t.view.Clear();
    t.term.ClearHistory();
    EXPECT_EQ(0, t.term.CommandHistory().Count());
    EXPECT_EQ(1, t.view.parentNotices);
}

TEST(Chars, HistoryCommandsAndDialog) {
    TestTerminal t(80, 25, true);
    Type(t, "first\rsecond\r");
    t.sent.text.clear();
    // Command numbers start at 1000 for the newest entry, so 1001 is entry 1, "first". Sending it
    // also moves it to the front, which puts "second" at index 1 for the dialog below.
    EXPECT_EQ(1, t.term.OnCommand(1001));
    EXPECT_EQ("first\r\n", t.sent.text);
    EXPECT_STREQ("first", t.term.CommandHistory()[0]);
    EXPECT_EQ(0, t.term.OnCommand(1019));  // no such entry
    EXPECT_EQ(0, t.term.OnCommand(999));
    t.sent.text.clear();
    t.view.historyAnswer = 1;
    // Alt+Down asks for the drop-down form and Alt+Up for the other one. The view's answer is an
    // index into the history.
    EXPECT_TRUE(t.term.OnKeyDown(Down, true, 1));
    EXPECT_TRUE(t.view.lastDropDown);
    EXPECT_EQ("second\r\n", t.sent.text);
    t.view.historyAnswer = -1;  // cancelled
    t.sent.text.clear();
    // The key counts as taken even when the dialog is cancelled; only the sending is skipped.
    EXPECT_TRUE(t.term.OnKeyDown(Up, true, 1));
    EXPECT_FALSE(t.view.lastDropDown);
    EXPECT_EQ("", t.sent.text);
    TestTerminal empty(80, 25, true);
    EXPECT_FALSE(empty.term.OnKeyDown(Down, true, 1));
    EXPECT_EQ(0, empty.view.historyChoices);  // no dialog for an empty history
}

TEST(Terminal, LogFileAppendsRawBytes) {
    TempDir dir;
    std::string path = dir.File("session.log");
    {
        // Puts earlier content in the file and closes it before the terminal opens the same path,
        // so the final comparison can tell appending from overwriting.
        SFile f;
        ASSERT_TRUE(f.Open(path.c_str(), SFile::CreateWrite));
        f.Write("old|", 4);
        f.Close();
    }
    TestTerminal t(80, 25, true);
    t.term.SetLogFile(path.c_str());
    EXPECT_TRUE(t.term.IsLogging());
    // The escape sequence must reach the log as it came in, although the screen only shows its
    // effect.
    t.Feed("\x1b[2Jab\r\n");
    t.term.SetLogFile("");
    EXPECT_FALSE(t.term.IsLogging());
    t.Feed("not logged");
    SFile f;
    ASSERT_TRUE(f.Open(path.c_str(), SFile::OpenRead));
    char buf[64] = {};
    int n = f.Read(buf, sizeof buf);
    f.Close();
    // The length comes from Read, so extra bytes logged after the end, such as "not logged", would
    // make this fail.
    EXPECT_EQ("old|\x1b[2Jab\r\n", std::string(buf, size_t(n)));
    // The parent directories do not exist, so the file can't be opened and logging stays off.
    t.term.SetLogFile(dir.File("missing/dir/log").c_str());
    EXPECT_FALSE(t.term.IsLogging());
}

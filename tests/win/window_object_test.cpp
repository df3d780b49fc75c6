// Window objects: binding, subclassing, chains, auto-delete, classes.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "lib/win/dialog_object.h"
#include "lib/win/win_framework.h"
#include "lib/win/window_object.h"
#include "lib/win/wide_text.h"
#include "tests/support/fatal_catcher.h"
#include "tests/win/win_test_support.h"

namespace {

// Runs window objects against real Win32 windows and checks the handle-to-object lookup, the
// installed window procedure and LiveWindowCount as objects bind, subclass, detach and die. That
// count is shared by the whole process, so tests compare it with a value read beforehand. The
// derived window types note or alter a message and then call the base handler, which lets the
// normal processing still happen. The message box test works from inside the box's modal loop: a
// timer callback finds the box, copies its contents into a global record and posts the answer that
// lets the blocked call return.
TEST(WindowObject, IsBoundFromCreationToDestruction) {
    RecordingWindow w;
    int before = LiveWindowCount;
    HWND h = w.CreateTopLevel();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(w.Handle(), h);
    EXPECT_EQ(WindowObject::FromWindow(h), &w);
    EXPECT_TRUE(WindowObject::IsObjectWindow(h));
    EXPECT_EQ(LiveWindowCount, before + 1);
    EXPECT_TRUE(w.Saw(WM_NCCREATE));
    EXPECT_TRUE(w.Saw(WM_CREATE));
    SetWindowTextA(h, "title");  // the default handler does the work
    char text[32];
    GetWindowTextA(h, text, sizeof text);
    EXPECT_STREQ(text, "title");
    DestroyWindow(h);
    EXPECT_TRUE(w.Saw(WM_NCDESTROY));
    EXPECT_EQ(w.Handle(), nullptr);
    EXPECT_EQ(LiveWindowCount, before);
}

// Every framework window is a Unicode window: its title takes and gives
// UTF-8 whole (Cyrillic, CJK, a supplementary-plane character), and WM_CHAR
// brings UTF-16 units, not ANSI bytes.
struct CharWindow : RecordingWindow {
    // One UTF-16 unit per WM_CHAR, in order of arrival; a supplementary-plane character would take
    // two entries.
    std::vector<WPARAM> chars;
    LRESULT HandleMessage(UINT m, WPARAM wp, LPARAM lp) override {
        if (m == WM_CHAR) chars.push_back(wp);
        return RecordingWindow::HandleMessage(m, wp, lp);
    }
};

TEST(WindowObject, WindowsAreUnicodeWindows) {
    CharWindow w;
    const char* title = "\xd0\xa1\xd0\xb5\xd1\x80\xd0\xb2\xd0\xb5\xd1\x80 \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80";
    ASSERT_NE(w.CreateTopLevel(title), nullptr);
    EXPECT_TRUE(IsWindowUnicode(w.Handle()));
    wchar_t wide[64] = L"";
    GetWindowTextW(w.Handle(), wide, 64);
    EXPECT_STREQ(wide, L"\x0421\x0435\x0440\x0432\x0435\x0440 \x6771\x4eac \xd83d\xde00");
    // The expected result counts UTF-8 bytes: the title has 24 and the exclamation mark makes 25,
    // although the window holds only 13 UTF-16 units.
    EXPECT_EQ(w.SetTitle("%s!", title), int(strlen(title)) + 1);
    EXPECT_EQ(std::string(WindowTextUtf8(w.Handle()).Text()), std::string(title) + "!");
    // A character posted as UTF-16 arrives as it was sent.
    PostMessageW(w.Handle(), WM_CHAR, 0x6771, 0);
    // Half of a surrogate pair, sent alone: it must arrive as it is, neither dropped nor replaced
    // while waiting for its other half.
    PostMessageW(w.Handle(), WM_CHAR, 0xd83d, 0);
    MSG m;
    while (PeekMessageW(&m, w.Handle(), 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    // An assertion that ends the test, because the next lines index the vector.
    ASSERT_EQ(w.chars.size(), 2u);
    EXPECT_EQ(w.chars[0], WPARAM(0x6771));
    EXPECT_EQ(w.chars[1], WPARAM(0xd83d));
    // Text cut to a buffer stops before a character that does not fit whole.
    char small[6];
    // Six bytes leave five for text beside the terminator. Two letters take 4, and the third needs
    // 2 more, so the result is 4 and not 5.
    EXPECT_EQ(GetWindowTextUtf8(w.Handle(), small, sizeof small), 4);
    EXPECT_STREQ(small, "\xd0\xa1\xd0\xb5");
}

TEST(WindowObject, AParameterThatIsNoLiveObjectIsNotBound) {
    // Passed as the creation parameter, where the framework looks for its object; it is readable
    // memory but was never constructed as a WindowObject.
    int notAnObject[16] = {};
    int before = LiveWindowCount;
    HWND h = CreateWindowExA(0, TestWindowClass(), "x", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                             ModuleInstance, notAnObject);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WindowObject::FromWindow(h), nullptr);
    EXPECT_EQ(LiveWindowCount, before + 1);  // still a framework window
    EXPECT_EQ(notAnObject[0], 0);
    DestroyWindow(h);
    EXPECT_EQ(LiveWindowCount, before);
}

struct Counted : RecordingWindow {
    // Not owned. The counter lives outside the object so that it can be read after the delete, and
    // it must outlive the object.
    int* deleted;
    explicit Counted(int* d) : deleted(d) {}
    ~Counted() override { ++*deleted; }
};

TEST(WindowObject, AutoDeleteObjectsGoWithTheirWindow) {
    int deleted = 0;
    // On the heap because the window's destruction deletes it; a delete here as well would be a
    // second one.
    Counted* w = new Counted(&deleted);
    w->SetAutoDelete(1);
    HWND h = w->CreateTopLevel();
    ASSERT_NE(h, nullptr);
    DestroyWindow(h);
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(WindowObject::IsLive(w));
}

// Notes whether its own handler saw the window's destruction.
struct DestroyWatcher : WindowObject {
    bool* sawDestroy;
    explicit DestroyWatcher(bool* s) : sawDestroy(s) {}
    LRESULT HandleMessage(UINT m, WPARAM wp, LPARAM lp) override {
        if (m == WM_DESTROY) *sawDestroy = true;
        return WindowObject::HandleMessage(m, wp, lp);
    }
};

TEST(WindowObject, DestroyingTheObjectDestroysItsWindow) {
    bool sawDestroy = false;
    DestroyWatcher* w = new DestroyWatcher(&sawDestroy);
    HWND h = w->Create(nullptr, TestWindowClass(), "x", WS_OVERLAPPEDWINDOW);
    ASSERT_NE(h, nullptr);
    // Taken while the window exists, so the expected change below is one less, not a return to the
    // same value.
    int before = LiveWindowCount;
    // The window is destroyed from the base class's destructor. Virtual calls then reach
    // WindowObject::HandleMessage and no longer the override, so a derived class cannot rely on
    // seeing WM_DESTROY this way.
    delete w;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(sawDestroy);  // the derived part was gone already
    EXPECT_EQ(LiveWindowCount, before - 1);
}

// A subclassing object that changes one message.
struct UpperEdit : RecordingWindow {
    LRESULT HandleMessage(UINT m, WPARAM wp, LPARAM lp) override {
        // Only the local wParam changes, and the new value is what travels down the chain: 'x' is
        // 120, less 32 gives 88, 'X'.
        if (m == WM_CHAR && wp >= 'a' && wp <= 'z') wp -= 32;
        return RecordingWindow::HandleMessage(m, wp, lp);
    }
};

TEST(WindowObject, AttachSubclassesAndDetachRestores) {
    RecordingWindow parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent.Handle(), nullptr,
                                ModuleInstance, nullptr);
    ASSERT_NE(edit, nullptr);
    // Read with the W function here and in the later comparison, since the A and W forms may
    // return different values for the same procedure.
    LONG_PTR original = GetWindowLongPtrW(edit, GWLP_WNDPROC);
    // Read after the edit control exists: a plain control is not counted until an object attaches
    // to it.
    int before = LiveWindowCount;
    UpperEdit upper;
    upper.Attach(edit);
    EXPECT_EQ(LiveWindowCount, before + 1);
    EXPECT_EQ(WindowObject::FromWindow(edit), &upper);
    SendMessageA(edit, WM_CHAR, 'x', 1);
    char text[16];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "X");  // the edit's own procedure inserted the changed key

    // A second object on the same window passes on to the first.
    RecordingWindow second;
    second.Attach(edit);
    EXPECT_EQ(LiveWindowCount, before + 1);  // the same framework window
    EXPECT_EQ(WindowObject::FromWindow(edit), &second);
    // The key passes through second, then upper, then the edit's own procedure, so 'y' is inserted
    // as 'Y'.
    SendMessageA(edit, WM_CHAR, 'y', 1);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "XY");
    EXPECT_TRUE(second.Saw(WM_CHAR));
    second.Detach();
    EXPECT_EQ(WindowObject::FromWindow(edit), &upper);
    EXPECT_EQ(second.Handle(), nullptr);

    // The last object to leave puts the edit's procedure back and takes the window out of the
    // count.
    upper.Detach();
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    EXPECT_EQ(WindowObject::FromWindow(edit), nullptr);
    EXPECT_EQ(LiveWindowCount, before);
    SendMessageA(edit, WM_CHAR, 'z', 1);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "XYz");
    DestroyWindow(parent.Handle());
}

TEST(WindowObject, ASubclassingObjectLeavesTheWindowAtDestruction) {
    RecordingWindow parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 100, 20, parent.Handle(), nullptr,
                                ModuleInstance, nullptr);
    LONG_PTR original = GetWindowLongPtrW(edit, GWLP_WNDPROC);
    int before = LiveWindowCount;
    {
        // The end of this scope runs the destructor without a Detach. A window that was only
        // attached to must survive it, unlike one the object created itself.
        UpperEdit upper;
        upper.Attach(edit);
    }
    EXPECT_TRUE(IsWindow(edit));
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    EXPECT_EQ(LiveWindowCount, before);
    // A subclassed window destroyed under its object leaves the count too.
    UpperEdit again;
    again.Attach(edit);
    DestroyWindow(edit);
    EXPECT_EQ(again.Handle(), nullptr);
    EXPECT_EQ(LiveWindowCount, before);
    DestroyWindow(parent.Handle());
}

TEST(WindowObject, AnOlderObjectLeavesTheChainUnderANewerOne) {
    RecordingWindow parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 100, 20, parent.Handle(), nullptr,
                                ModuleInstance, nullptr);
    LONG_PTR original = GetWindowLongPtrW(edit, GWLP_WNDPROC);
    int before = LiveWindowCount;
    // On the heap so that it can die before newer, against the order in which locals are
    // destroyed.
    UpperEdit* older = new UpperEdit;
    older->Attach(edit);
    RecordingWindow newer;
    newer.Attach(edit);
    // The older object was the one that replaced the edit's procedure, so what it saved must
    // remain reachable for newer, both to pass messages on and to restore at its own Detach.
    delete older;  // the subclassing one goes first
    EXPECT_EQ(WindowObject::FromWindow(edit), &newer);
    SendMessageA(edit, WM_CHAR, 'q', 1);
    char text[16];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "q");  // the edit's own procedure still answers, unchanged by the older one
    EXPECT_EQ(LiveWindowCount, before + 1);
    newer.Detach();  // now restores the edit's procedure
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    EXPECT_EQ(LiveWindowCount, before);
    DestroyWindow(parent.Handle());
}

TEST(WindowObject, DetachWithoutAnythingToRestoreIsAnAssertion) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTopLevel());
    // This object created its window, so there is neither an older object nor a replaced procedure
    // to go back to. The window stays usable after the caught failure and is destroyed normally.
    EXPECT_EQ(FatalMessageOf([&] { w.Detach(); }),
              "Assertion failed: winobj!=0 || winproc!=0, file WINOBJ, line 1036");
    DestroyWindow(w.Handle());
}

TEST(WindowObject, RegisterWindowClassFillsTheHolder) {
    // Starts with a stale name so that the checks show the holder being overwritten, on success
    // and on failure alike.
    WindowClass holder = {"stale", 0};
    ATOM atom = RegisterWindowClass(holder, "ZvClassOnce", CS_SAVEBITS, nullptr, nullptr, nullptr);
    ASSERT_NE(atom, 0);
    EXPECT_STREQ(holder.name, "ZvClassOnce");
    EXPECT_EQ(holder.atom, atom);
    WNDCLASSW c;
    ASSERT_TRUE(GetClassInfoW(ModuleInstance, L"ZvClassOnce", &c));
    EXPECT_EQ(c.lpfnWndProc, &WindowObject::WindowProc);
    EXPECT_EQ(c.style, (UINT)CS_SAVEBITS);
    EXPECT_EQ(c.hCursor, nullptr);
    WindowClass again = {"stale", 0};
    // A second registration of the same name fails with 0, and the holder's name is cleared
    // instead of keeping the old text.
    EXPECT_EQ(RegisterWindowClass(again, "ZvClassOnce", 0, DEFAULT_ICON, DEFAULT_CURSOR, DEFAULT_BACKGROUND), 0);
    EXPECT_EQ(again.name, nullptr);

    WindowClass full;
    ASSERT_NE(RegisterWindowClass(full, "ZvClassFull", 0, DEFAULT_ICON, DEFAULT_CURSOR, DEFAULT_BACKGROUND), 0);
    ASSERT_TRUE(GetClassInfoW(ModuleInstance, L"ZvClassFull", &c));
    EXPECT_EQ(c.hCursor, LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
    EXPECT_EQ(c.hIcon, LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION));
    LOGBRUSH b;
    // Reading the brush's colour works for any real brush handle; a system colour index plus one
    // in its place would make GetObjectA fail.
    ASSERT_TRUE(GetObjectA(c.hbrBackground, sizeof b, &b));
    EXPECT_EQ(b.lbColor, GetSysColor(COLOR_WINDOW));
}


// Reads and answers a message box from inside its own modal loop.
struct BoxSeen {
    // A caption that is not empty also marks the box as found, which is what stops the timer.
    std::string caption, text;
    HWND owner = nullptr;
    // Button identifier that FindBox posts to the box; set it before the box opens.
    UINT answer = IDOK;
} box;

// Keeps the last static control with text; the empty check passes over one without any, such as
// the icon's.
BOOL CALLBACK BoxText(HWND child, LPARAM) {
    char cls[16], text[256];
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, text, sizeof text);
    if (_stricmp(cls, "Static") == 0 && text[0]) box.text = text;
    return TRUE;
}

// Skips everything but a visible window of the system dialog class, so the owner window is passed
// over. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindBox(HWND window, LPARAM) {
    char cls[16], caption[64];
    GetClassNameA(window, cls, sizeof cls);
    if (strcmp(cls, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    GetWindowTextA(window, caption, sizeof caption);
    box.caption = caption;
    box.owner = GetWindow(window, GW_OWNER);
    EnumChildWindows(window, &BoxText, 0);
    // Posted, not sent, so the box handles its answer in its own loop after this callback has
    // returned.
    PostMessageA(window, WM_COMMAND, box.answer, 0);
    return FALSE;
}

// Called by the box's modal loop as it dispatches WM_TIMER. If the box is not up yet, the timer
// keeps running and tries again.
void CALLBACK BoxTimer(HWND, UINT, UINT_PTR id, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), &FindBox, 0);
    if (!box.caption.empty()) KillTimer(nullptr, id);
}

TEST(Window, MessageShowsABoxCaptionedZavirevOverTheWindow) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTopLevel("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    // Clears what an earlier run left; an old caption would stop the timer before the box was
    // answered.
    box = BoxSeen();
    box.answer = IDNO;
    // Must start before Message, which blocks until the box closes. Without a window the system
    // picks the timer's identifier, so the returned value is the one to kill.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &BoxTimer);
    int pressed = w.Message(MB_YESNO | MB_ICONQUESTION, "Delete %s (%d files) ?", "logs", 3);
    // Stops the timer if no box was found; otherwise the callback has already done so.
    KillTimer(nullptr, timer);
    EXPECT_EQ(pressed, IDNO);
    EXPECT_EQ(box.caption, "Zavirev");
    EXPECT_EQ(box.text, "Delete logs (3 files) ?");
    EXPECT_EQ(box.owner, w.Handle());
    EXPECT_EQ(w.SetTitle("%s - %d", "Site", 2), 8);
    char title[32];
    GetWindowTextA(w.Handle(), title, sizeof title);
    EXPECT_STREQ(title, "Site - 2");
    DestroyWindow(w.Handle());
}

}  // namespace

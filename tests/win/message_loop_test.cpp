// The entry point, the message loop, its translators and the application timer.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "lib/win/command_line.h"
#include "lib/win/dialog_object.h"
#include "lib/win/message_loop.h"
#include "lib/win/win_framework.h"
#include "lib/win/win_main.h"
#include "tests/win/win_test_support.h"

extern int (*NestedEntry)(int count, char** pieces);

namespace {

TEST(Entry, WinMainMeasuredFontsAndSplitTheCommandLine) {
    // The default font was measured before the main function ran.
    EXPECT_GT(FirstEntry.measuredFontHeight, 0);
    // The pieces are the platform's command line split.
    std::string line = GetCommandLineA();
    char* pieces[64];
    int n = SplitCommandLine(&line[0], pieces, 64);
    ASSERT_EQ(FirstEntry.count, n);
    for (int i = 0; i < n; i++) EXPECT_EQ(FirstEntry.pieces[i], pieces[i]);
    EXPECT_EQ(WindowsVersion, WindowsVersionOf(GetVersion()));
    EXPECT_NE(CommonControlsLibrary, nullptr);
}

std::vector<std::string> nestedPieces;
HMODULE nestedLibrary;
int NestedMain(int count, char** pieces) {
    nestedPieces.assign(pieces, pieces + count);
    nestedLibrary = CommonControlsLibrary;
    return 77;
}

TEST(Entry, WindowsVersionDecidesOnTheCommonControls) {
    EXPECT_EQ(WindowsVersionOf(0x5f03), 4);  // 3.95
    EXPECT_EQ(WindowsVersionOf(0x0a03), 3);  // 3.10
    EXPECT_EQ(WindowsVersionOf(0x0004), 4);
    EXPECT_EQ(WindowsVersionOf(0x0106), 6);

    int saved = WindowsVersion;
    HMODULE savedLibrary = CommonControlsLibrary;
    NestedEntry = &NestedMain;
    int result = RunApplication(0x0a03, "prog.exe  \"a b\" c");
    EXPECT_EQ(result, 77);
    EXPECT_EQ(WindowsVersion, 3);
    EXPECT_EQ(nestedLibrary, nullptr);
    EXPECT_EQ(nestedPieces, (std::vector<std::string>{"prog.exe", "a b", "c"}));

    result = RunApplication(0x5f03, "x");
    EXPECT_EQ(WindowsVersion, 4);
    EXPECT_NE(nestedLibrary, nullptr);
    EXPECT_EQ(CommonControlsLibrary, nullptr);  // freed after the main function
    NestedEntry = nullptr;
    WindowsVersion = saved;
    CommonControlsLibrary = savedLibrary;
}

TEST(Entry, SharedObjectsExist) {
    EXPECT_EQ(ScreenWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(ScreenHeight, GetSystemMetrics(SM_CYSCREEN));
    char name[64] = "";
    GlobalGetAtomNameA(WindowObjectAtom, name, sizeof name);
    EXPECT_STREQ(name, "Duduro_Window_Object_Pointer");
}

TEST(MessageLoop, ReturnsAtOnceWithNothingAlive) {
    ASSERT_EQ(LiveWindowCount, 0);
    ASSERT_EQ(LiveDialogCount, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP + 5, 9, 0);
    EXPECT_EQ(RunMessageLoop(0), 0);
    // The posted message was not taken.
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE));
    EXPECT_EQ(message.wParam, 9u);
}

TEST(MessageLoop, EndsOnAQuitMessageWithItsCode) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTopLevel());
    PostQuitMessage(5);
    EXPECT_EQ(RunMessageLoop(0), 5);
    EXPECT_TRUE(IsWindow(w.Handle()));
}

// Notes what it saw and consumes one key.
struct KeyTranslator : MessageTranslator {
    WPARAM consumes;
    std::vector<WPARAM> saw;
    explicit KeyTranslator(WPARAM key) : consumes(key) {}
    int Translate(MSG& m) override {
        if (m.message != WM_KEYDOWN) return 0;
        saw.push_back(m.wParam);
        return m.wParam == consumes;
    }
};

// Destroys itself, and another translator, when it sees its key.
struct SelfDestroyingTranslator : MessageTranslator {
    MessageTranslator* other = nullptr;
    int Translate(MSG& m) override {
        if (m.message == WM_KEYDOWN && m.wParam == 'D') {
            delete other;
            delete this;
        }
        return 0;
    }
};

TEST(MessageLoop, TranslatorsSeeMessagesNewestFirstAndConsumeThem) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTopLevel());
    KeyTranslator older('A');
    KeyTranslator newer('B');
    HWND h = w.Handle();
    PostMessageA(h, WM_KEYDOWN, 'B', 0);
    PostMessageA(h, WM_KEYDOWN, 'A', 0);
    PostMessageA(h, WM_KEYDOWN, 'C', 0);
    PostMessageA(h, WM_CLOSE, 0, 0);  // the default handling destroys the window
    RunMessageLoop(0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(newer.saw, (std::vector<WPARAM>{'B', 'A', 'C'}));
    EXPECT_EQ(older.saw, (std::vector<WPARAM>{'A', 'C'}));
    EXPECT_EQ(w.keys, (std::vector<WPARAM>{'C'}));
    EXPECT_EQ(w.Handle(), nullptr);
}

TEST(MessageLoop, ATranslatorMayDestroyItselfAndAnother) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTopLevel());
    KeyTranslator oldest('-');
    KeyTranslator* victim = new KeyTranslator('-');
    SelfDestroyingTranslator* self = new SelfDestroyingTranslator;  // newest: asked first
    self->other = victim;
    PostMessageA(w.Handle(), WM_KEYDOWN, 'D', 0);
    PostMessageA(w.Handle(), WM_KEYDOWN, 'E', 0);
    PostMessageA(w.Handle(), WM_CLOSE, 0, 0);
    RunMessageLoop(0);
    EXPECT_EQ(oldest.saw, (std::vector<WPARAM>{'D', 'E'}));
    EXPECT_EQ(w.keys, (std::vector<WPARAM>{'D', 'E'}));
    EXPECT_EQ(SClassList<MessageTranslator>::First(), &oldest);
}

// Counts ticks; at its limit destroys the window, which ends the loop.
struct CountingTimer : Timer {
    int ticks = 0;
    int limit;
    HWND window;
    std::vector<DWORD> times;
    CountingTimer(int limit, HWND window) : limit(limit), window(window) {}
    void Tick(DWORD time) override {
        times.push_back(time);
        if (++ticks == limit && window) DestroyWindow(window);
    }
};

struct OneShotTimer : Timer {
    int* ticked;
    explicit OneShotTimer(int* ticked) : ticked(ticked) {}
    void Tick(DWORD) override {
        ++*ticked;
        delete this;
    }
};

TEST(MessageLoop, TheApplicationTimerTicksEveryTimer) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTopLevel());
    CountingTimer counter(4, w.Handle());
    int oneShotTicks = 0;
    new OneShotTimer(&oneShotTicks);  // newest: ticks first and leaves
    CountingTimer other(0, nullptr);
    DWORD start = GetTickCount();
    RunMessageLoop(30);
    EXPECT_EQ(counter.ticks, 4);
    EXPECT_EQ(other.ticks, 4);
    EXPECT_EQ(oneShotTicks, 1);
    EXPECT_GE(GetTickCount() - start, 80u);  // four beats of 30 ms
    for (size_t i = 1; i < counter.times.size(); i++) EXPECT_GE(counter.times[i], counter.times[i - 1]);
    // The timer is stopped with the loop: nothing ticks afterwards.
    Sleep(70);
    PumpMessages();
    EXPECT_EQ(counter.ticks, 4);
}

// A dialog object that ends when told and notes OK.
struct NavDialog : DialogObject {
    int okCount = 0;
    NavDialog() : DialogObject("NAV_DLG") {}
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITDIALOG) return 1;
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            okCount++;
            return 1;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            End(IDCANCEL);
            return 1;
        }
        return 0;
    }
};

MSG KeyMessage(HWND window, WPARAM key) {
    MSG m = {};
    m.hwnd = window;
    m.message = WM_KEYDOWN;
    m.wParam = key;
    m.lParam = 1;
    m.time = GetTickCount();
    return m;
}

TEST(MessageLoop, AModelessDialogGetsKeyboardNavigation) {
    NavDialog d;
    ASSERT_TRUE(d.Create(nullptr));
    EXPECT_EQ(LiveDialogCount, 1);
    EXPECT_FALSE(d.IsModal());
    HWND first = d.Item(101), second = d.Item(102);
    SetFocus(first);
    ASSERT_EQ(GetFocus(), first);
    MSG tab = KeyMessage(first, VK_TAB);
    ProcessMessage(tab);
    EXPECT_EQ(GetFocus(), second);
    MSG enter = KeyMessage(second, VK_RETURN);
    ProcessMessage(enter);
    PumpMessages();
    EXPECT_EQ(d.okCount, 1);  // the default button answered Enter
    // Escape is Cancel, which ends the dialog and so the loop.
    PostMessageA(second, WM_KEYDOWN, VK_ESCAPE, 1);
    RunMessageLoop(0);
    EXPECT_EQ(d.Handle(), nullptr);
    EXPECT_EQ(LiveDialogCount, 0);
}

// A modal dialog that checks, from inside its own modal loop, that the
// framework's loop leaves it alone.
struct ModalNavDialog : NavDialog {
    HWND focusAfter = nullptr, first = nullptr;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITDIALOG) {
            PostMessageA(Handle(), WM_APP, 0, 0);
            return 1;
        }
        if (message == WM_APP) {
            first = Item(101);
            SetFocus(first);
            MSG tab = KeyMessage(first, VK_TAB);
            ProcessMessage(tab);
            focusAfter = GetFocus();
            End(42);
            return 1;
        }
        return NavDialog::HandleMessage(message, wParam, lParam);
    }
};

TEST(MessageLoop, AModalDialogIsNotOfferedToTheDialogManager) {
    ModalNavDialog d;
    EXPECT_EQ(d.DoModal(nullptr), 42);
    ASSERT_NE(d.first, nullptr);
    EXPECT_EQ(d.focusAfter, d.first);  // the Tab went to the edit, which keeps the focus
    EXPECT_EQ(LiveDialogCount, 0);
}

// Ticks while a modal dialog runs its own loop, and ends it.
struct EndingTimer : Timer {
    DialogObject* dialog;
    int ticks = 0;
    explicit EndingTimer(DialogObject* d) : dialog(d) {}
    void Tick(DWORD) override {
        if (++ticks == 2) dialog->End(7);
    }
};

TEST(MessageLoop, TimersTickWhileAModalDialogRuns) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTopLevel());
    NavDialog d;
    EndingTimer timer(&d);
    // The loop opens the dialog from a posted message and ends with the window.
    struct Opening : MessageTranslator {
        NavDialog* d;
        HWND w;
        int result = 0;
        int Translate(MSG& m) override {
            if (m.message != WM_APP + 1) return 0;
            result = d->DoModal(w);
            DestroyWindow(w);
            return 1;
        }
    } opening;
    opening.d = &d;
    opening.w = w.Handle();
    PostMessageA(w.Handle(), WM_APP + 1, 0, 0);
    RunMessageLoop(20);
    EXPECT_EQ(opening.result, 7);
    EXPECT_GE(timer.ticks, 2);
}

}  // namespace

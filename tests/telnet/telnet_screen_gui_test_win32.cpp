// What a person sees: top running over telnetd in both emulations, saved as
// screenshots and checked (size, colours, the program's own text on screen).
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "tests/net/net_test_support.h"
#include "tests/support/screenshot_win32.h"
#include "tests/telnet/telnet_gui_support_win32.h"

TEST(TelnetScreen, TopInBothEmulations) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    struct {
        int emulation;
        const char* shot;
        const char* term;
    } cases[] = {{1, "telnet_top_vt100", "vt100"}, {0, "telnet_top_ansi", "ansi"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.shot);
        Telnet* t = Telnet::OpenSession(AccountSite("127.0.0.1", c.emulation));
        ASSERT_TRUE(t);
        HWND window = t->Handle();
        Terminal& term = t->Session().terminal;
        ASSERT_TRUE(PumpUntil([&] { return t->Session().State() == TelnetSession::Online && PromptShown(term); },
                              30000))
            << ScreenText(term);
        // The host learnt the emulation as the terminal type.
        Type(*t, "echo $TERM\r");
        ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, c.term) && PromptShown(term); })) << ScreenText(term);
        Type(*t, "top -d 1\r");
        ASSERT_TRUE(PumpUntil([&] { return ScreenHas(term, "top - ") && ScreenHas(term, "PID USER"); }, 15000))
            << ScreenText(term);
        PumpFor(1500);  // a second refresh, so the screen is top's own
        ASSERT_TRUE(ScreenHas(term, "PID USER")) << ScreenText(term);
        ASSERT_TRUE(SaveScreenshot(window, c.shot));
        ScreenshotFacts facts;
        ASSERT_TRUE(ReadScreenshot(c.shot, facts));
        RECT r;
        GetWindowRect(window, &r);
        EXPECT_EQ(r.right - r.left, facts.width);
        EXPECT_EQ(r.bottom - r.top, facts.height);
        EXPECT_GT(facts.colours, 4);
        // Light grey text on black, and top's header line in reverse video.
        EXPECT_GT(facts.Count(0x000000), facts.width * facts.height / 3);
        EXPECT_GT(facts.Count(0xC0C0C0), 2000);
        // At any pixels per inch: whole labels, icons of the system's sizes.
        EXPECT_EQ("", CheckTextsFit(window));
        EXPECT_EQ("", CheckWindowIcons(window));
        Type(*t, "q");
        // top leaves its last screen; the shell prompts below it.
        EXPECT_TRUE(PumpUntil([&] { return PromptShown(term); }, 10000)) << ScreenText(term);
        DestroyWindow(window);
        PumpFor(50);
    }
}

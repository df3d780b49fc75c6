// zavirev.exe started with a port it cannot use, as its own process under
// Wine: each start says so in a message box and opens no window, instead of
// connecting to some other port (70000 cut to 16 bits is 4464) or nowhere.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "app/site/site.h"
#include "lib/settings/settings.h"
#include "tests/support/gui_helpers_win32.h"
#include "tests/support/program_process_win32.h"

TEST(ProgramPorts, StartsWithAPortOutOfRangeOpenNothing) {
    const char* const stored = "zv port out of range";
    Site site;
    site.Init();
    site.name = stored;
    site.host = "127.0.0.1";
    site.port = 2147483647;
    site.Save();
    Site::AddToList(stored);
    const std::string rule = "The port must be a number from 1 to 65535.";
    struct Case {
        std::string arguments, message;
    } cases[] = {
        {"127.0.0.1 70000", rule},
        {"127.0.0.1 abc", rule},
        {"127.0.0.1 0", rule},
        {"telnet://127.0.0.1:70000", rule},
        {"ftp://127.0.0.1:65536/", rule},
        {std::string("/t \"") + stored + "\"",
         std::string("The site \"") + stored + "\" has the Telnet port 2147483647. " + rule +
             "\nEdit the site to correct it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramProcess p(c.arguments);
        ASSERT_TRUE(p.started);
        HWND box = p.Window("#32770");
        ASSERT_TRUE(box);
        EXPECT_EQ("Zavirev", WindowText(box));
        EXPECT_EQ(c.message, BoxText(box));
        EXPECT_TRUE(p.Windows("TelnetWindow").empty());
        EXPECT_TRUE(p.Windows("FTPWindow").empty());
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(0, p.Exit());
    }
    Site::RemoveSite(stored);
}

// A second start while the program runs hands its command line to the
// running copy and ends: the running copy opens what it names. With the
// option "SeparateCopies" each start runs on its own.
TEST(ProgramCopies, ALaterStartHandsItsCommandLineToTheRunningCopy) {
    DeleteOption("Options", "SeparateCopies");
    ProgramProcess first("");
    ASSERT_TRUE(first.started);
    ASSERT_TRUE(first.Window("SitesWindow"));
    {
        ProgramProcess second("-i");
        ASSERT_TRUE(second.started);
        EXPECT_EQ(0, second.Exit());
        HWND dialog = first.Window("#32770", "New Connection");
        ASSERT_TRUE(dialog) << "the running copy opens the dialog";
        EXPECT_TRUE(second.Windows("#32770").empty());
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitWindowGone(dialog));
    }
    {
        // A port out of range is refused by the running copy, with its message.
        ProgramProcess second("127.0.0.1 70000");
        EXPECT_EQ(0, second.Exit());
        HWND box = first.Window("#32770", "Zavirev");
        ASSERT_TRUE(box);
        EXPECT_EQ("The port must be a number from 1 to 65535.", BoxText(box));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitWindowGone(box));
    }
    SetIntOption("Options", "SeparateCopies", 1);
    {
        ProgramProcess separate("-i");
        HWND dialog = separate.Window("#32770", "New Connection");
        ASSERT_TRUE(dialog) << "a copy of its own";
        EXPECT_EQ(-1, separate.Exit(200));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(0, separate.Exit());
    }
    DeleteOption("Options", "SeparateCopies");
    // Closing the running copy's last window ends it.
    PostMessageA(first.Window("SitesWindow"), WM_CLOSE, 0, 0);
    EXPECT_EQ(0, first.Exit());
}

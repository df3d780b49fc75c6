// The program started with arguments, as a user or a desktop shortcut
// starts it: which window opens (by its title), the messages of starts that
// open nothing, the trace log's first line, and that closing the window
// ends the program.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string>
#include "app/site/site.h"
#include "lib/base/sfile.h"
#include "tests/support/program_process_win32.h"
#include "tests/support/temp_dir.h"
#include "tests/telnet/telnet_gui_support_win32.h"

namespace {

std::string Title(HWND w) {
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

}  // namespace

TEST(TelnetProgram, HostOrUrlArgumentsOpenASessionThatEndsTheProgram) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    std::string port = std::to_string(TelnetPort());
    TempDir dir;
    std::string trace = dir.File("trace.log");
    struct Case {
        std::string arguments, title;
    } cases[] = {
        {"127.0.0.1 " + port, "Telnet 127.0.0.1"},
        {"-x -l \"" + trace + "\" telnet://127.0.0.1:" + port, "Telnet telnet://127.0.0.1:" + port},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramProcess p(c.arguments);
        ASSERT_TRUE(p.started);
        HWND w = p.Window("TelnetWindow");
        ASSERT_TRUE(w);
        EXPECT_EQ(c.title, Title(w));
        // Let the connection come up, then close the only window.
        Sleep(1500);
        PostMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(0, p.Exit());
    }
    std::string log = ReadWholeFile(trace);
    EXPECT_EQ("\r\n--- start ---\r\n\r\n", log.substr(0, 19));
    EXPECT_NE(std::string::npos, log.find("Telnet option: ")) << log;
    EXPECT_NE(std::string::npos, log.find("Telnet send option: ")) << log;
}

TEST(TelnetProgram, StoredSitesByName) {
    Site site;
    site.Init();
    site.name = "zv-program-site";
    site.host = "127.0.0.1";
    site.port = TelnetPort() ? TelnetPort() : 23;
    site.Save();
    Site::AddToList(site.name);
    {
        ProgramProcess p("/t zv-program-site");
        ASSERT_TRUE(p.started);
        HWND w = p.Window("TelnetWindow");
        ASSERT_TRUE(w);
        EXPECT_EQ("Telnet zv-program-site", Title(w));
        PostMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(0, p.Exit());
    }
    Site::RemoveSite("zv-program-site");
}

TEST(TelnetProgram, StartsThatOpenNoSession) {
    TempDir dir;
    std::string recording = dir.File("rec.txt");
    {
        SFile f;
        ASSERT_TRUE(f.Open(recording.c_str(), SFile::CreateWrite));
        f.Write("played back\r\n", 13);
        f.Close();
    }
    struct Case {
        std::string arguments;
        std::string message;  // the box shown, "" for a Telnet window with no host
    } cases[] = {
        {"-t no-such-site", "Unknown Site"},
        {"-f no-such-site", "Unknown Site"},
        // No arguments, a trailing -t and -i open the sites window and the
        // new-connection dialog (tests/sites/sites_program_gui_test_win32.cpp);
        // FTP sites and URLs an FTP window (tests/program).
        {"-s \"" + recording + "\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramProcess p(c.arguments);
        ASSERT_TRUE(p.started);
        if (c.message.empty()) {
            HWND w = p.Window("TelnetWindow");
            ASSERT_TRUE(w);
            EXPECT_EQ("Telnet ", Title(w));
            PostMessageA(w, WM_CLOSE, 0, 0);
        } else {
            HWND box = p.Window("#32770");
            ASSERT_TRUE(box);
            EXPECT_EQ("Zavirev", Title(box));
            EXPECT_EQ(0u, MessageBoxText(box).find(c.message)) << MessageBoxText(box);
            EXPECT_EQ(nullptr, p.Window("TelnetWindow", nullptr, 0));
            Press(box, IDOK);
        }
        EXPECT_EQ(0, p.Exit());
    }
}

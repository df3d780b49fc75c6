// The program started with arguments, as a user or a desktop shortcut
// starts it: which window opens (by its title), the messages of starts that
// open nothing, the trace log's first line, and that closing the window
// ends the program.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string>
#include "app/sites/site.h"
#include "lib/base/sfile.h"
#include "tests/support/temp_dir.h"
#include "tests/telnet/telnet_gui_support_win32.h"

namespace {

std::string ProgramPath() {
    const char* root = getenv("ZV_BINARY_DIR");
    std::string path = std::string(root ? root : ".") + "/program/zavirev.exe";
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

struct Found {
    DWORD pid;
    const char* className;
    HWND window;
};

BOOL CALLBACK FindOfProcess(HWND w, LPARAM param) {
    Found* f = reinterpret_cast<Found*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[64];
    GetClassNameA(w, cls, sizeof cls);
    if (pid == f->pid && IsWindowVisible(w) && strcmp(cls, f->className) == 0) {
        f->window = w;
        return FALSE;
    }
    return TRUE;
}

std::string Title(HWND w) {
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// One run of the program.
class Program {
public:
    explicit Program(const std::string& arguments) {
        std::string line = "\"" + ProgramPath() + "\" " + arguments;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info) != 0;
    }
    ~Program() {
        if (!started) return;
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    // A visible top-level window of the class, waited for up to ms.
    HWND Window(const char* className, int ms = 20000) {
        Found f{info.dwProcessId, className, nullptr};
        for (DWORD start = GetTickCount(); GetTickCount() - start < DWORD(ms); Sleep(50)) {
            EnumWindows(FindOfProcess, LPARAM(&f));
            if (f.window) return f.window;
            if (WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0) return nullptr;
        }
        return nullptr;
    }
    // The exit code once the program ended, -1 when it still runs after ms.
    int Exit(int ms = 10000) {
        if (WaitForSingleObject(info.hProcess, DWORD(ms)) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        return int(code);
    }
    bool started = false;
    PROCESS_INFORMATION info = {};
};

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
        Program p(c.arguments);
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
        Program p("/t zv-program-site");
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
        Program p(c.arguments);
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
            EXPECT_EQ(nullptr, p.Window("TelnetWindow", 0));
            Press(box, IDOK);
        }
        EXPECT_EQ(0, p.Exit());
    }
}

// Opening and viewing under Wine: the question before a downloaded program
// runs, local files opening without one, and View falling back to Notepad
// where the Quick Viewer is missing.
#include <windows.h>
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>
#include "app/ftp_window/shell_open_win32.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs OpenWithShell and ViewFile on real files, while the ShellPrompts callbacks write into a
// Recorder instead of showing dialogs. A test passes Prompts(&r) to the call, then checks the
// return value together with what was told and asked. Where a program should start,
// CloseWindowShowing polls the desktop through Visit until a window with a matching title is
// there, then asks it to close, so these tests need a session with visible windows.
struct Recorder {
    std::vector<std::string> told, asked;
    bool answer = false;
};

// The lambdas capture nothing and reach the Recorder through the user pointer stored last, so r
// must outlive the call that uses the prompts.
ShellPrompts Prompts(Recorder* r) {
    return ShellPrompts{[](HWND, const char* t, bool, void* u) { static_cast<Recorder*>(u)->told.push_back(t); },
                        [](HWND, const char* q, void* u) {
                            Recorder* r = static_cast<Recorder*>(u);
                            r->asked.push_back(q);
                            return r->answer;
                        },
                        r};
}

struct Find {
    std::string name;
    HWND found = nullptr;
};

// EnumWindows hands the Find pointer back through l; FALSE ends the enumeration at the first
// match, TRUE moves on to the next window.
BOOL CALLBACK Visit(HWND w, LPARAM l) {
    Find* f = reinterpret_cast<Find*>(l);
    char title[512] = "";
    GetWindowTextA(w, title, sizeof title);
    // The match is case-sensitive and may sit anywhere in the title: "notes-open" is found in a
    // title such as "notes-open.ini - Notepad".
    if (IsWindowVisible(w) && strstr(title, f->name.c_str())) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

// Waits for a top-level window whose title names the file and closes it;
// false when none came within ten seconds.
bool CloseWindowShowing(const std::string& name) {
    Find f;
    f.name = name;
    for (int i = 0; i < 200 && !f.found; i++) {
        EnumWindows(Visit, LPARAM(&f));
        if (!f.found) Sleep(50);
    }
    // PostMessageA only queues WM_CLOSE, so the window may still be open for a moment after this
    // returns true.
    if (f.found) PostMessageA(f.found, WM_CLOSE, 0, 0);
    return f.found != nullptr;
}

TEST(ShellOpen, DownloadedProgramAsksFirst) {
    TempDir tmp;
    std::string exe = tmp.File("setup.exe");
    std::ofstream(exe) << "MZ not really";
    Recorder r;
    r.answer = false;
    EXPECT_EQ(OpenWithShell(nullptr, exe.c_str(), tmp.Path().c_str(), "ftp.example.org", "ftp://ftp.example.org/setup.exe",
                            Prompts(&r)),
              0);
    // Fatal on purpose: front() below is undefined on an empty vector.
    ASSERT_EQ(r.asked.size(), 1u);
    const std::string question = r.asked.front();
    EXPECT_NE(question.find("setup.exe"), std::string::npos);
    EXPECT_NE(question.find("ftp.example.org"), std::string::npos);
    EXPECT_TRUE(r.told.empty());
    // The mark goes into a stream, never into a stray file beside it.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((tmp.Path() + "\\*Zone*").c_str(), &fd);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// A program a download wrote is marked as it lands: opened later as a local
// file it asks as well, naming where it came from; a document is not marked.
TEST(ShellOpen, ADownloadedProgramOpenedLocallyAsks) {
    TempDir tmp;
    std::string exe = tmp.File("later.exe"), doc = tmp.File("later-notes.ini");
    std::ofstream(exe) << "MZ not really";
    std::ofstream(doc) << "[notes]";
    MarkDownload(exe.c_str(), "ftp.example.org", "ftp://ftp.example.org/later.exe");
    MarkDownload(doc.c_str(), "ftp.example.org", "ftp://ftp.example.org/later-notes.ini");
    SString from;
    EXPECT_TRUE(CameFromInternet(exe.c_str(), &from));
    EXPECT_STREQ(from.Text(), "ftp.example.org");
    EXPECT_FALSE(CameFromInternet(doc.c_str(), &from));
    Recorder r;
    EXPECT_EQ(OpenWithShell(nullptr, exe.c_str(), tmp.Path().c_str(), "", "", Prompts(&r)), 0);
    ASSERT_EQ(r.asked.size(), 1u);
    EXPECT_NE(r.asked[0].find("later.exe"), std::string::npos);
    EXPECT_NE(r.asked[0].find("ftp.example.org"), std::string::npos);
    // A program of this computer's own opens without one.
    Recorder mine;
    std::string own = tmp.File("own.exe");
    std::ofstream(own) << "MZ not really";
    OpenWithShell(nullptr, own.c_str(), tmp.Path().c_str(), "", "", Prompts(&mine));
    EXPECT_TRUE(mine.asked.empty());
}

TEST(ShellOpen, DownloadedProgramRunsOnYes) {
    TempDir tmp;
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    std::string exe = tmp.File("tool.exe");
    // A real program under a new name, so that answering yes brings up a window the test can look
    // for.
    ASSERT_TRUE(CopyFileA((std::string(system) + "\\notepad.exe").c_str(), exe.c_str(), FALSE));
    Recorder r;
    r.answer = true;
    EXPECT_EQ(OpenWithShell(nullptr, exe.c_str(), tmp.Path().c_str(), "ftp.example.org", "", Prompts(&r)), 1);
    EXPECT_EQ(r.asked.size(), 1u);
    EXPECT_TRUE(CloseWindowShowing("Notepad"));
}

// Wine's prefix maps .ini (not .txt) to Notepad.
TEST(ShellOpen, TextFilesOpenWithoutAQuestion) {
    TempDir tmp;
    std::string txt = tmp.File("notes-open.ini");
    std::ofstream(txt) << "hello";
    Recorder r;
    EXPECT_EQ(OpenWithShell(nullptr, txt.c_str(), tmp.Path().c_str(), "ftp.example.org", "", Prompts(&r)), 1);
    EXPECT_TRUE(r.asked.empty());
    EXPECT_TRUE(r.told.empty());
    EXPECT_TRUE(CloseWindowShowing("notes-open"));
    Recorder missing;
    // A path with no file behind it gives 0 and exactly one message.
    EXPECT_EQ(OpenWithShell(nullptr, tmp.File("none.txt").c_str(), tmp.Path().c_str(), "", "", Prompts(&missing)), 0);
    EXPECT_EQ(missing.told, std::vector<std::string>{"Can't start application."});
}

TEST(ShellOpen, ViewFallsBackToNotepad) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    // With the Quick Viewer installed the fallback would not be reached, so the test stops here.
    ASSERT_EQ(GetFileAttributesA((std::string(system) + "\\viewers\\QuikView.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    TempDir tmp;
    std::string txt = tmp.File("viewed-file.txt");
    std::ofstream(txt) << "view me";
    Recorder r;
    EXPECT_EQ(ViewFile(nullptr, txt.c_str(), Prompts(&r)), 1);
    EXPECT_TRUE(r.told.empty());
    EXPECT_TRUE(CloseWindowShowing("viewed-file"));
}

}  // namespace

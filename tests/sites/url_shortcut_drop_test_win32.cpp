// Shortcuts taken from a drop: the file names come from a real drop handle
// and the warnings are real message boxes, read and closed by a watcher.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <fstream>
#include <string>
#include <thread>
#include <atomic>
#include <mutex>
#include <vector>
#include "app/site/url_shortcut_win32.h"
#include "tests/support/own_window_win32.h"
#include "tests/support/temp_dir.h"

namespace {

// Lays out one block: a DROPFILES header, each name with its NUL, then one more NUL that ends the
// list. The names "a" and "bc" take 2 + 3 + 1 = 6 bytes after the header. GHND zeroes the block,
// so the closing NUL needs no write of its own. The caller owns the returned handle.
HDROP MakeDrop(const std::vector<std::string>& files) {
    size_t size = sizeof(DROPFILES) + 1;
    for (auto& f : files) size += f.size() + 1;
    HGLOBAL h = GlobalAlloc(GHND, size);
    DROPFILES* df = static_cast<DROPFILES*>(GlobalLock(h));
    df->pFiles = sizeof(DROPFILES);
    df->fWide = FALSE;
    char* p = reinterpret_cast<char*>(df + 1);
    for (auto& f : files) {
        memcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    GlobalUnlock(h);
    return static_cast<HDROP>(h);
}

// Waits for message boxes titled "Zavirev" of this process (other test
// programs share the display), notes their text and closes them.
class BoxWatcher {
public:
    BoxWatcher() : thread([this] { Run(); }) {}
    ~BoxWatcher() {
        stop = true;
        thread.join();
    }
    std::vector<std::string> Texts() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> hold(lock);
        return texts;
    }

private:
    struct Box {
        std::string text;
        bool warningIcon = false;
    };
    static BOOL CALLBACK Child(HWND w, LPARAM l) {
        Box* box = reinterpret_cast<Box*>(l);
        char cls[32], text[512];
        GetClassNameA(w, cls, sizeof cls);
        GetWindowTextA(w, text, sizeof text);
        if (lstrcmpiA(cls, "Static") != 0) return TRUE;
        if ((GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            HICON icon = reinterpret_cast<HICON>(SendMessageA(w, STM_GETICON, 0, 0));
            box->warningIcon = icon && icon == LoadIconW(nullptr, IDI_WARNING);
        } else if (text[0]) {
            box->text = text;
        }
        return TRUE;
    }
    void Run() {
        while (!stop) {
            HWND box = FindOwnWindow("#32770", "Zavirev");
            if (box && IsWindowVisible(box)) {
                Box found;
                EnumChildWindows(box, Child, reinterpret_cast<LPARAM>(&found));
                {
                    std::lock_guard<std::mutex> hold(lock);
                    texts.push_back(found.text + (found.warningIcon ? " (warning)" : " (no warning icon)"));
                }
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                while (!stop && IsWindow(box)) Sleep(10);
            }
            Sleep(10);
        }
    }
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::string> texts;
    std::thread thread;
};

}  // namespace

TEST(UrlShortcutDrop, ReadsEachDroppedFile) {
    TempDir dir;
    std::string good = dir.File("Site.url"), text = dir.File("readme.txt"), bare = dir.File("bare.URL");
    std::ofstream(good, std::ios::binary) << "[InternetShortcut]\r\nURL=telnet://h:2323\r\n";
    std::ofstream(text, std::ios::binary) << "just text\r\n";
    std::ofstream(bare, std::ios::binary) << "[InternetShortcut]\r\nIconIndex=1\r\n";
    HDROP drop = MakeDrop({good, text, bare});
    // Index 0xFFFFFFFF asks for the number of files, which shows that the shell accepts the
    // handmade block.
    ASSERT_EQ(3u, DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0));

    BoxWatcher watcher;
    EXPECT_STREQ("telnet://h:2323", ReadUrlShortcut(nullptr, drop, 0));
    EXPECT_STREQ("", ReadUrlShortcut(nullptr, drop, 1));
    EXPECT_STREQ("", ReadUrlShortcut(nullptr, drop, 2));
    EXPECT_STREQ("", ReadUrlShortcut(nullptr, drop, 3));  // no such file: no box
    std::vector<std::string> expected = {"The file isn't an URL shortcut. (warning)",
                                         "The file structure is unknown. (warning)"};
    EXPECT_EQ(expected, watcher.Texts());
    // One handle serves all the calls above and is released here, so ReadUrlShortcut must leave it
    // alive.
    GlobalFree(drop);
}

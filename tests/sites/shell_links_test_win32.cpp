// Desktop shortcuts through the shell's real link objects: written, read
// back by the shell itself, resolved.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "app/sites/site_shortcut_win32.h"
#include "lib/win/shell_links_win32.h"
#include "tests/support/temp_dir.h"

namespace {

// What the shell reads from a shortcut file.
struct LinkContent {
    // Set once the file itself has loaded. A text below can still be empty because its own getter
    // failed, so the tests look at this first.
    bool loaded = false;
    std::string path, arguments, description, iconFile;
    // -1 stands for a value that was not read; the tests expect icon 0 or 1 and SW_SHOWNORMAL,
    // which is 1, so it cannot pass for one of them.
    int iconIndex = -1, showCommand = -1;
};

// Loads the file through IPersistFile and copies each property whose getter succeeds, leaving the
// others at their defaults. COM is started and ended within the call, so no interface pointer may
// leave it.
LinkContent ReadLink(const std::string& file) {
    LinkContent c;
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link)) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&persist))) {
        WCHAR wide[MAX_PATH];
        // IPersistFile takes a wide path. The length -1 makes the conversion include the
        // terminating zero.
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(persist->Load(wide, STGM_READ))) {
            c.loaded = true;
            char text[1024];
            WIN32_FIND_DATAA found;
            // SLGP_RAWPATH asks for the path as the link holds it, with environment variables not
            // expanded.
            if (SUCCEEDED(link->GetPath(text, sizeof text, &found, SLGP_RAWPATH))) c.path = text;
            if (SUCCEEDED(link->GetArguments(text, sizeof text))) c.arguments = text;
            if (SUCCEEDED(link->GetDescription(text, sizeof text))) c.description = text;
            int index = -1;
            if (SUCCEEDED(link->GetIconLocation(text, sizeof text, &index))) {
                c.iconFile = text;
                c.iconIndex = index;
            }
            int show = -1;
            if (SUCCEEDED(link->GetShowCmd(&show))) c.showCommand = show;
        }
    }
    // Both pointers are released before CoUninitialize; each is still null if the step that should
    // fill it failed.
    if (persist) persist->Release();
    if (link) link->Release();
    CoUninitialize();
    return c;
}

std::string ProgramPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// The process id keeps two runs at the same time from writing one another's shortcuts on the
// desktop they share.
std::string Unique(const char* what) { return std::string(what) + " " + std::to_string(GetCurrentProcessId()); }

// True for a directory as well as for a file.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(ShellLinks, DesktopFolder) {
    std::string desktop = DesktopFolderPath().Text();
    ASSERT_FALSE(desktop.empty());
    char shell[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, shell, CSIDL_DESKTOPDIRECTORY, FALSE));
    // Windows paths do not depend on letter case, so the two spellings are compared without it.
    EXPECT_EQ(0, lstrcmpiA(shell, desktop.c_str()));
    EXPECT_TRUE(GetFileAttributesA(desktop.c_str()) & FILE_ATTRIBUTE_DIRECTORY);

    // The cached path is the same from every thread.
    std::vector<std::string> seen(4);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that already has its full size, so no lock is
    // needed. The index is captured by value because the loop goes on changing it.
    for (int i = 0; i < 4; i++) threads.emplace_back([&seen, i] { seen[i] = CachedDesktopPath().Text(); });
    for (auto& t : threads) t.join();
    for (auto& s : seen) EXPECT_EQ(desktop, s);

    // Each caller gets a text of its own: a shared one would carry one
    // reference count (not atomic) through every worker thread that asks.
    SString first = CachedDesktopPath(), second = CachedDesktopPath();
    EXPECT_STREQ(first.Text(), second.Text());
    // The casts make this a comparison of addresses, printed as such on failure; the line above
    // has compared the characters.
    EXPECT_NE(static_cast<const void*>(first.Text()), static_cast<const void*>(second.Text()));
}

// New sites' local folder: the user's Downloads folder, which exists.
TEST(ShellLinks, DownloadsFolder) {
    SString downloads = DownloadsFolderPath();
    ASSERT_FALSE(downloads.IsEmpty());
    std::string path = downloads.Text();
    // "Downloads" has 9 letters, so this compares the end of the path whatever profile folder
    // comes before it.
    EXPECT_EQ("Downloads", path.substr(path.size() - 9)) << path;
    DWORD attributes = GetFileAttributesA(path.c_str());
    // The failure value has every bit set and would pass the directory check below, so it is ruled
    // out first.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, attributes) << path;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << path;
}

TEST(ShellLinks, CreatedShortcutResolvesToItsTarget) {
    std::string name = Unique("ZvTest link");
    std::string file = std::string(DesktopFolderPath().Text()) + "\\" + name + ".lnk";
    std::string target = ProgramPath();
    // The arguments begin with a space and hold quotes; both must come back from the shell
    // unchanged. The last number is the icon index.
    ASSERT_TRUE(CreateDesktopShortcut(name.c_str(), target.c_str(), " -x \"y\"", "a description", "C:\\", SW_SHOWNORMAL,
                                      1));
    ASSERT_TRUE(Exists(file));
    LinkContent c = ReadLink(file);
    ASSERT_TRUE(c.loaded);
    EXPECT_EQ(0, lstrcmpiA(target.c_str(), c.path.c_str()));
    EXPECT_EQ(" -x \"y\"", c.arguments);
    EXPECT_EQ("a description", c.description);
    EXPECT_EQ(1, c.iconIndex);
    EXPECT_EQ(SW_SHOWNORMAL, c.showCommand);
    EXPECT_EQ(0, lstrcmpiA(target.c_str(), ResolveShortcut(file.c_str(), 1)));

    // Writing it again replaces it.
    ASSERT_TRUE(CreateDesktopShortcut(name.c_str(), target.c_str(), nullptr, nullptr, nullptr, SW_SHOWNORMAL, 0));
    // Null arguments read back as empty text, which shows that nothing of the first shortcut
    // survived.
    EXPECT_EQ("", ReadLink(file).arguments);
    DeleteFileA(file.c_str());
}

TEST(ShellLinks, ShortAndLongFormsOfAFolder) {
    TempDir dir;
    std::string folder = dir.File("A folder with a long name");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateShortcutIn(dir.Path().c_str(), "to folder", folder.c_str(), nullptr, nullptr, nullptr,
                                 SW_SHOWNORMAL, 0));
    std::string link = dir.File("to folder.lnk");
    char shortForm[MAX_PATH];
    // The short form can be asked for only while the folder exists; the call returns 0 on failure.
    ASSERT_GT(GetShortPathNameA(folder.c_str(), shortForm, MAX_PATH), 0u);
    // The second argument picks the form of the result: 1 gives the long path, 0 the 8.3 one.
    EXPECT_EQ(0, lstrcmpiA(folder.c_str(), ResolveShortcut(link.c_str(), 1)));
    EXPECT_EQ(0, lstrcmpiA(shortForm, ResolveShortcut(link.c_str(), 0)));
    EXPECT_NE(std::string(shortForm), folder);  // the 8.3 form differs
    RemoveDirectoryA(folder.c_str());
}

TEST(ShellLinks, DamagedOrDanglingShortcutsResolveToNothing) {
    TempDir dir;
    std::string damaged = dir.File("damaged.lnk");
    std::ofstream(damaged, std::ios::binary) << "L\0\0\0 not a shell link at all";
    EXPECT_STREQ("", ResolveShortcut(damaged.c_str(), 1));
    EXPECT_STREQ("", ResolveShortcut(dir.File("missing.lnk").c_str(), 1));

    std::string folder = dir.File("gone");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateShortcutIn(dir.Path().c_str(), "dangling", folder.c_str(), nullptr, nullptr, nullptr,
                                 SW_SHOWNORMAL, 0));
    // The link was written while the folder existed, so it is well formed and lacks nothing but
    // its target.
    RemoveDirectoryA(folder.c_str());
    EXPECT_STREQ("", ResolveShortcut(dir.File("dangling.lnk").c_str(), 1));

    EXPECT_FALSE(CreateShortcutIn("", "x", folder.c_str(), nullptr, nullptr, nullptr, SW_SHOWNORMAL, 0));
}

TEST(ShellLinks, SiteShortcutStartsTheProgramIntoTheSite) {
    std::string site = Unique("Home");
    std::string desktop = DesktopFolderPath().Text();
    std::string ftpFile = desktop + "\\" + site + " (ftp).lnk", telnetFile = desktop + "\\" + site + " (telnet).lnk";
    // The flag 1 makes the FTP shortcut, with /f and icon 1; 0 makes the telnet one, with /t and
    // icon 0.
    ASSERT_EQ(SiteShortcutCreated, CreateSiteShortcut(site.c_str(), 1));
    ASSERT_EQ(SiteShortcutCreated, CreateSiteShortcut(site.c_str(), 0));
    LinkContent ftp = ReadLink(ftpFile), telnet = ReadLink(telnetFile);
    ASSERT_TRUE(ftp.loaded);
    ASSERT_TRUE(telnet.loaded);
    // The quotes hold a name with a space together as one argument: for process 812 the text is /f
    // "Home 812" after a leading space.
    EXPECT_EQ(" /f \"" + site + "\"", ftp.arguments);
    EXPECT_EQ(" /t \"" + site + "\"", telnet.arguments);
    EXPECT_EQ("Zavirev Site Shortcut", ftp.description);
    EXPECT_EQ(1, ftp.iconIndex);
    EXPECT_EQ(0, telnet.iconIndex);
    EXPECT_EQ(0, lstrcmpiA(ProgramPath().c_str(), ftp.path.c_str()));
    EXPECT_EQ(0, lstrcmpiA(ProgramPath().c_str(), ftp.iconFile.c_str()));
    DeleteFileA(ftpFile.c_str());
    DeleteFileA(telnetFile.c_str());

    // A name that would leave the desktop or break the arguments writes nothing.
    for (const char* bad : {"..\\escape", "a\"b", "c:d"}) {
        EXPECT_EQ(SiteShortcutUnsafeName, CreateSiteShortcut(bad, 0)) << bad;
        // For "..\escape" this path lies one folder above the desktop, so the check covers the
        // place such a name would reach.
        EXPECT_FALSE(Exists(desktop + "\\" + bad + " (telnet).lnk"));
    }
}

}  // namespace

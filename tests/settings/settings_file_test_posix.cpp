// The settings file of the native build: where it lives, what it looks like,
// that it is replaced whole, and that a file it cannot use is left alone.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "lib/settings/settings.h"
#include "lib/settings/settings_file.h"
#include "tests/settings/store_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Binary mode keeps CR and NUL bytes as they are, so the result can be compared byte for byte. A
// file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole content. The stream closes on return, so the text has left its buffer before
// the next settings call opens the file.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

using SettingsFile = StoreTest;

// Numbers are written with "n:" and texts with "s:", and keys and values stand in the order they
// were first set. Characters with a meaning in the layout are escaped: "my=site" becomes
// "my%3Dsite", and "100%", CR LF, "sure" becomes "100%25|sure".
TEST_F(SettingsFile, LayoutOfTheFile) {
    SetIntOption("Options", "Screen Width", 132);
    SetOption("Options", "Font", "Courier New,10");
    SetOption("Sites\\my=site", "login", "100%\r\nsure");
    SetIntOption("Sites\\my=site", "port", -1);
    EXPECT_EQ(
        "# Zavirev settings, version 1\n"
        "[Software\\Veded\\Zavirev\\Options]\n"
        "Screen Width=n:132\n"
        "Font=s:Courier New,10\n"
        "[Software\\Veded\\Zavirev\\Sites\\my%3Dsite]\n"
        "login=s:100%25|sure\n"
        "port=n:-1\n",
        ReadFile(scratch + "/settings"));
    struct stat st;
    ASSERT_EQ(0, stat((scratch + "/settings").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);  // it holds the site passwords
    // Only the file and its lock file: no temporary file is left behind.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(scratch)) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(2, entries);
}

// Key and value names match without regard to case, and CR LF line ends, blank lines and comments
// are accepted. Escapes are decoded before "|" is turned into a line break, so "%7C%09" reads as
// CR LF and a tab. An escaped backslash in a key line still separates the parts of the path.
TEST_F(SettingsFile, HandEditedFileIsRead) {
    WriteFile(scratch + "/settings",
              "# Zavirev settings, version 1\r\n"
              "\r\n"
              "# a comment\r\n"
              "[software\\veded\\zavirev\\options]\r\n"
              "Screen Height=n:50\r\n"
              "[Software\\Veded\\Zavirev\\Other%5Cpart]\r\n"
              "name%3D=s:%7C%09\r\n");
    EXPECT_EQ(50, GetIntOption("Options", "screen height", 0));
    EXPECT_STREQ("\r\n\t", GetOption("Other\\part", "name=", "").Text());
    // A change keeps everything else and takes the new layout.
    SetIntOption("Options", "Screen Height", 60);
    EXPECT_EQ(60, GetIntOption("Options", "Screen Height", 0));
    // The change above touched another key, so the escaped name and value must come through the
    // rewrite with the same meaning.
    EXPECT_STREQ("\r\n\t", GetOption("Other\\part", "name=", "").Text());
}

TEST_F(SettingsFile, UnusableFileIsReportedAndLeftAlone) {
    using namespace std::string_literals;
    // The s suffix keeps the full length of each literal. Without it the last case would end at
    // its NUL byte and the rest of the file would never be written.
    const std::string bad[] = {
        "[Options]\nScreen Width=80\n"s,  // some other program's INI file
        "# Zavirev settings, version 1\nScreen Width=n:80\n"s,  // value outside a key
        "# Zavirev settings, version 1\n[Software\\Veded\\Zavirev\\Options]\nScreen Width=n:eighty\n"s,
        "# Zavirev settings, version 1\n[Software\\Veded\\Zavirev\\Options]\nScreen Width=x:80\n"s,
        "# Zavirev settings, version 1\n[Software\\Veded\\Zavirev\\Options]\nFont=s:bad %zz escape\n"s,
        "# Zavirev settings, version 1\n[Software\\Veded\\Zavirev\\Options\nFont=s:a\n"s,
        "# Zavirev settings, version 1\n[Software\\Veded\\Zavirev\\Options]\nFont=s:a\0b\n"s,
    };
    for (const std::string& content : bad) {
        SCOPED_TRACE(content);
        WriteFile(scratch + "/settings", content);
        // Capturing starts afresh for each content, so every bad file must be reported again
        // although the path stays the same.
        testing::internal::CaptureStderr();
        // Reading, setting, deleting and listing are all tried, since each of them could rewrite
        // the file. The read gives its default 7 and the list stays empty.
        EXPECT_EQ(7, GetIntOption("Options", "Screen Width", 7));
        SetIntOption("Options", "Screen Width", 99);
        SetOption("Options", "Font", "x");
        DeleteOption("Options", "Screen Width");
        DeleteSection("Options");
        SArray<SString> names;
        EXPECT_EQ(0, ListOptions(names, "Options"));
        std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(content, ReadFile(scratch + "/settings"));
        // Reported once for the file, not once for every call.
        EXPECT_NE(std::string::npos, report.find(scratch + "/settings cannot be used"));
        // The first and the last match are the same place when the prefix occurs once. They would
        // also agree if it were absent, but the check above has already shown that there is a
        // report.
        EXPECT_EQ(report.find("Zavirev:"), report.rfind("Zavirev:"));
    }
    // Once the user removes it, settings are stored again.
    std::filesystem::remove(scratch + "/settings");
    // The same process must recover without a restart, so the earlier refusal may not be
    // remembered once the file is gone.
    SetIntOption("Options", "Screen Width", 99);
    EXPECT_EQ(99, GetIntOption("Options", "Screen Width", 7));
}

TEST_F(SettingsFile, LinkedFileIsChangedWhereItLives) {
    // Settings kept elsewhere and linked into place, as dotfile managers do.
    TempDir elsewhere;
    std::string real = elsewhere.File("zavirev-settings");
    WriteFile(real, "# Zavirev settings, version 1\n");
    std::filesystem::create_symlink(real, scratch + "/settings");
    SetIntOption("Options", "Screen Width", 100);
    // Renaming a new file over the link's own path would replace the link with a plain file and
    // leave the real one unchanged. This check and the next one catch both effects.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch + "/settings"));
    EXPECT_NE(std::string::npos, ReadFile(real).find("Screen Width=n:100"));
    EXPECT_EQ(100, GetIntOption("Options", "Screen Width", 0));
}

// A file of no bytes is accepted without the version line, unlike the files with content but no
// such line in the test above that reports unusable files.
TEST_F(SettingsFile, EmptyFileIsAnEmptyStore) {
    WriteFile(scratch + "/settings", "");
    EXPECT_EQ(7, GetIntOption("Options", "Screen Width", 7));
    SetIntOption("Options", "Screen Width", 99);
    EXPECT_EQ(99, GetIntOption("Options", "Screen Width", 7));
}

TEST_F(SettingsFile, ChangesOfOtherProcessesAreSeenAndKept) {
    // Two processes writing at once lose nothing, and each read sees the
    // other's writes at once.
    SetIntOption("Options", "start", 1);
    // Reading before the fork means that the parent has seen the store without the children's
    // values. The reads at the end must therefore notice that the file has changed.
    EXPECT_EQ(1, GetIntOption("Options", "start", 0));
    pid_t children[2];
    for (int c = 0; c < 2; c++) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            for (int i = 0; i < 40; i++) {
                std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
                // The names differ between the children, p0-0 to p0-39 and p1-0 to p1-39, so a
                // write that overwrites the other's newer state shows up as a missing name.
                SetIntOption("Counts", name.c_str(), i);
            }
            // _exit ends the child at once, so it neither goes on with the test run nor flushes
            // output buffers copied from the parent.
            _exit(0);
        }
    }
    for (pid_t p : children) {
        int status = 0;
        waitpid(p, &status, 0);
        // A status of 0 means a normal exit with code 0; a child killed by a signal would give
        // another value.
        EXPECT_EQ(0, status);
    }
    SArray<SString> names;
    for (int c = 0; c < 2; c++)
        for (int i = 0; i < 40; i++) {
            std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
            // The default -1 tells a lost value from a stored one, as the first number each child
            // stores is 0.
            EXPECT_EQ(i, GetIntOption("Counts", name.c_str(), -1)) << name;
        }
    EXPECT_EQ(1, GetIntOption("Options", "start", 0));
}

TEST(SettingsDirectoryTest, FollowsXdgConfigHome) {
    TempDir dir;
    const char* old = getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate what getenv returned. The pointer itself
    // serves later only to tell an unset variable from an empty one.
    std::string saved = old ? old : "";
    const char* oldHome = getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    // Clears any directory set explicitly, so that the environment decides the place.
    SetSettingsDirectory(nullptr);
    EXPECT_EQ(dir.Path() + "/zavirev", SettingsDirectory(1));
    SetOption("ZvTest", "where", "here");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/zavirev/settings"));
    EXPECT_STREQ("here", GetOption("ZvTest", "where", "").Text());
    setenv("XDG_CONFIG_HOME", "relative/paths/are/ignored", 1);
    setenv("HOME", "/home/someone", 1);
    // A relative XDG_CONFIG_HOME is passed over in favour of .config below HOME. The environment
    // is looked at on each call, as no reset comes between the two answers.
    EXPECT_EQ("/home/someone/.config/zavirev", SettingsDirectory(1));
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

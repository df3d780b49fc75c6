// Decisions of the file operations: new directory names, typed names, the
// delete questions, Open and View, the question before running downloaded
// code, and local directory changes.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/file_ops.h"
#include "app/ftp_window/name_ops.h"
#include "app/ftp_window/local_files.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads in binary mode, so line ends come back as they are on disk. A file that can't be opened
// reads as an empty string, so compare the result with non-empty text to notice a missing file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets just the type and the name, the two fields these tests vary; the rest stays as Entry's
// constructor leaves it.
Entry Make(int type, const char* name) {
    Entry e;
    e.type = type;
    e.name = name;
    return e;
}

TEST(FileOps, NewDirectoryNames) {
    EntryArray rows;
    EXPECT_EQ(std::string(NewDirectoryName(rows)), "Dir1");
    // A row with an empty name sits among the others and must not use up a number.
    rows.Add(Make(E_NONE, ""));
    rows.Add(Make(E_DIR, "Dir1"));
    rows.Add(Make(E_FILE, "dir2"));  // any row's name counts, in any case
    // Dir1 is taken and dir2 matches Dir2 without regard to case, so 3 is the first free number.
    EXPECT_EQ(std::string(NewDirectoryName(rows)), "Dir3");
    rows.Add(Make(E_DIR, "DIR3"));
    rows.Add(Make(E_DIR, "Dir5"));
    // Now 1, 2, 3 and 5 are taken. The answer is the gap at 4, not one past the highest number.
    EXPECT_EQ(std::string(NewDirectoryName(rows)), "Dir4");
}

// The table fixes the order of the checks: blanks are trimmed and runs of them joined first, and
// the result is then compared with the current name. So " a.txt " counts as unchanged, while
// "A.TXT" is a real rename because that comparison is by exact case. Both kinds of slash are
// refused on either side and a colon just on the local one. A line break is refused in a remote
// name, where it would end the FTP command line, but a tab turns into a blank.
TEST(FileOps, TypedNames) {
    struct {
        int side;
        const char* current;
        const char* text;
        bool newDir;
        NameVerdict verdict;
        const char* cleaned;
    } cases[] = {
        {SIDE_LOCAL, "a.txt", "", false, NAME_UNCHANGED, ""},
        {SIDE_LOCAL, "a.txt", "a.txt", false, NAME_UNCHANGED, ""},
        {SIDE_LOCAL, "a.txt", "  b   c.txt ", false, NAME_OK, "b c.txt"},
        {SIDE_LOCAL, "a.txt", " a.txt ", false, NAME_UNCHANGED, ""},
        {SIDE_LOCAL, "a.txt", "A.TXT", false, NAME_OK, "A.TXT"},
        {SIDE_LOCAL, "a.txt", "..\\b.txt", false, NAME_REFUSED, ""},
        {SIDE_LOCAL, "a.txt", "sub/b.txt", false, NAME_REFUSED, ""},
        {SIDE_LOCAL, "a.txt", "C:b.txt", false, NAME_REFUSED, ""},
        {SIDE_LOCAL, "a.txt", "b\x01.txt", false, NAME_REFUSED, ""},
        {SIDE_LOCAL, "a.txt", "..", false, NAME_REFUSED, ""},
        {SIDE_REMOTE, "a.txt", "c:d.txt", false, NAME_OK, "c:d.txt"},
        {SIDE_REMOTE, "a.txt", "../b.txt", false, NAME_REFUSED, ""},
        {SIDE_REMOTE, "a.txt", "x\\b.txt", false, NAME_REFUSED, ""},
        {SIDE_REMOTE, "a.txt", "b\r\nDELE x", false, NAME_REFUSED, ""},
        {SIDE_REMOTE, "a.txt", "b\tc", false, NAME_OK, "b c"},
        // A new directory's edit cancelled: the placeholder's name is made.
        {SIDE_REMOTE, "Dir3", "", true, NAME_OK, "Dir3"},
        {SIDE_LOCAL, "Dir3", " New  one ", true, NAME_OK, "New one"},
        {SIDE_LOCAL, "Dir3", "Dir3", true, NAME_OK, "Dir3"},
        {SIDE_LOCAL, "Dir3", "a\\b", true, NAME_REFUSED, ""},
    };
    // The cleaned name is compared for accepted names alone, so the empty last column of the other
    // rows is filler. A refusal has to bring a message for the user, whose wording is left open
    // here.
    for (const auto& c : cases) {
        SString cleaned, message;
        NameVerdict v = CheckTypedName(c.side, c.current, c.text, c.newDir, &cleaned, &message);
        EXPECT_EQ(v, c.verdict) << c.text;
        if (v == NAME_OK) {
            EXPECT_EQ(std::string(cleaned), c.cleaned) << c.text;
        }
        if (v == NAME_REFUSED) {
            EXPECT_FALSE(message.IsEmpty()) << c.text;
        }
    }
}

// The delete questions name the folder: a single row by its full path,
// several by their count, the folder and the first few names.
TEST(FileOps, DeleteQuestions) {
    // This array grows through the test, from one row to three and then seven, so the order of the
    // blocks matters.
    EntryArray one;
    one.Add(Make(E_FILE, "a.txt"));
    EXPECT_EQ(std::string(DeleteQuestion(SIDE_REMOTE, one, "/pub")), "Are you sure to delete remote file \"/pub/a.txt\" ?");
    // A link to a directory is worded as a directory, but the path shown is that of the link
    // itself, with its .lnk ending.
    EntryArray link;
    link.Add(Make(E_DIRLINK, "docs.lnk"));
#ifdef _WIN32
    std::string dir = "C:\\work";
#else
    std::string dir = "/home/work";
#endif
    EXPECT_EQ(std::string(DeleteQuestion(SIDE_LOCAL, link, dir.c_str())),
              "Are you sure to delete local directory \"" + std::string(JoinLocalPath(dir.c_str(), "docs.lnk").Text()) + "\" ?");
    one.Add(Make(E_DIR, "b"));
    one.Add(Make(E_DIR, "c"));
    // With several rows the kinds are no longer told apart: a file and two directories become "3
    // local items", one name to a line.
    EXPECT_EQ(std::string(DeleteQuestion(SIDE_LOCAL, one, dir.c_str())),
              "Are you sure to delete 3 local items in \"" + dir + "\" ?\n\na.txt\nb\nc");
    // Four more rows make seven. Five names are listed, a to e, and the remaining f and g become
    // "and 2 more".
    for (const char* n : {"d", "e", "f", "g"}) one.Add(Make(E_FILE, n));
    EXPECT_EQ(std::string(DeleteQuestion(SIDE_REMOTE, one, "/")),
              "Are you sure to delete 7 remote items in \"/\" ?\n\na.txt\nb\nc\nd\ne\nand 2 more");
    EXPECT_EQ(std::string(NotEmptyQuestion("/pub/x")), "Directory \"/pub/x\" is not empty. Delete contents ?");
}

// A row with an empty name and type E_NONE leads to the parent directory on both sides. Links
// differ by side: a remote directory link is entered like a directory, while a local one has to be
// followed first. Drive and desktop rows carry their full path as the name, which becomes the
// target unchanged.
TEST(FileOps, OpenDecisions) {
    struct {
        int side;
        int type;
        const char* name;
        OpenAction action;
        const char* target;
    } cases[] = {
        {SIDE_REMOTE, E_NONE, "", OPEN_CHDIR, ".."},
        {SIDE_REMOTE, E_FILE, "a.exe", OPEN_DOWNLOAD, "a.exe"},
        {SIDE_REMOTE, E_DIR, "pub", OPEN_CHDIR, "pub"},
        {SIDE_REMOTE, E_DIRLINK, "link", OPEN_CHDIR, "link"},
        {SIDE_LOCAL, E_NONE, "", OPEN_CHDIR, ".."},
        {SIDE_LOCAL, E_DIRLINK, "Docs.lnk", OPEN_FOLLOW_LINK, "Docs.lnk"},
        {SIDE_LOCAL, E_FILELINK, "App.lnk", OPEN_FILE, "App.lnk"},
        {SIDE_LOCAL, E_FILE, "a.txt", OPEN_FILE, "a.txt"},
        {SIDE_LOCAL, E_DIR, "sub", OPEN_CHDIR, "sub"},
        {SIDE_LOCAL, E_DESKTOP, "C:\\Users\\me\\Desktop", OPEN_CHDIR, "C:\\Users\\me\\Desktop"},
        {SIDE_LOCAL, E_MYCOMPUTER, "", OPEN_CHDIR, ""},
        {SIDE_LOCAL, E_FIXED, "C:\\", OPEN_CHDIR, "C:\\"},
    };
    for (const auto& c : cases) {
        SString target;
        // The second argument is true for the whole table; the check after the loop shows that a
        // local file gives OPEN_NOTHING when it is false.
        EXPECT_EQ(DecideOpen(c.side, true, Make(c.type, c.name), &target), c.action) << c.name;
        EXPECT_EQ(std::string(target), c.target) << c.name;
    }
    SString target;
    EXPECT_EQ(DecideOpen(SIDE_LOCAL, false, Make(E_FILE, "a"), &target), OPEN_NOTHING);
    EXPECT_TRUE(CanView(true, Make(E_FILE, "a")));
    // View takes a plain file but not a link to one, although Open accepts both.
    EXPECT_FALSE(CanView(true, Make(E_FILELINK, "a.lnk")));
    EXPECT_FALSE(CanView(false, Make(E_FILE, "a")));
}

// The last extension decides, in any case. Windows drops dots and blanks at the end of a file
// name, so "trick.exe." would be stored as "trick.exe" and has to count as a program.
TEST(FileOps, DownloadedTypesThatRunCode) {
    for (const char* n : {"setup.exe", "SETUP.EXE", "run.bat", "x.cmd", "a.com", "s.vbs", "s.js", "s.wsf", "p.ps1",
                          "i.msi", "p.msp", "l.lnk", "u.url", "h.hta", "c.cpl", "r.reg", "j.jar", "x.scr", "x.pif",
                          "m.docm", "m.xlsm", "m.pptm", "old.doc", "trick.exe.", "trick.exe  ", "disk.iso", "disk.IMG",
                          "app.appx", "app.msix", "mod.psm1"})
        EXPECT_TRUE(FileTypeRunsCode(n)) << n;
    // The near misses: "exe" has no dot and so no extension, and "x.exe.txt" ends in a harmless
    // one.
    for (const char* n : {"readme.txt", "photo.jpg", "data.zip", "page.html", "noext", "exe", "a.pdf", "x.exe.txt"})
        EXPECT_FALSE(FileTypeRunsCode(n)) << n;
    // The question must name both the file and the server it came from; the rest of its wording
    // may change without breaking this test.
    std::string q = RunsCodeQuestion("setup.exe", "ftp.example.org").Text();
    EXPECT_NE(q.find("setup.exe"), std::string::npos);
    EXPECT_NE(q.find("ftp.example.org"), std::string::npos);
}

// The file's path is put in quotes so that a blank, as in "a b.txt", doesn't split it into two
// arguments.
TEST(FileOps, Viewers) {
    EXPECT_EQ(std::string(QuickViewCommand("C:\\WINDOWS\\system32", "C:\\t\\a b.txt")),
              "C:\\WINDOWS\\system32\\viewers\\QuikView.exe \"C:\\t\\a b.txt\"");
    EXPECT_EQ(std::string(NotepadCommand("C:\\WINDOWS\\system32", "C:\\t\\a.txt")),
              "C:\\WINDOWS\\system32\\notepad.exe \"C:\\t\\a.txt\"");
    // A missing viewer is told apart from other failures. The highest failure tried is 31 and the
    // lowest success 33.
    EXPECT_EQ(ViewResult(2), VIEW_MISSING);
    EXPECT_EQ(ViewResult(3), VIEW_MISSING);
    EXPECT_EQ(ViewResult(0), VIEW_FAILED);
    EXPECT_EQ(ViewResult(31), VIEW_FAILED);
    EXPECT_EQ(ViewResult(33), VIEW_STARTED);
}

// The backslash is required: on Windows "D:" alone means the current directory of that drive, not
// its root.
TEST(FileOps, DriveRoots) {
    EXPECT_TRUE(IsDriveRoot("D:\\"));
    EXPECT_FALSE(IsDriveRoot("D:\\x"));
    EXPECT_FALSE(IsDriveRoot("D:"));
}

// Directories that exist, by their normalised names.
class KnownDirs : public LocalFiles {
public:
    // Looked up by exact text, case included, so a path finds its directory only in the spelling
    // stored here.
    std::set<std::string> dirs;
    // The calls that would change something fail, and so does ReadDir. A directory change that
    // relied on them, rather than on IsEnterableDirectory, would show up as a failed case.
    unsigned RemoveFile(const char*) override { return 5; }
    unsigned RemoveDir(const char*) override { return 5; }
    bool IsLink(const char*) override { return false; }
    unsigned RemoveLink(const char*) override { return 5; }
    int ReadDir(const char*, EntryArray&) override { return -1; }
    unsigned Rename(const char*, const char*) override { return 5; }
    unsigned MakeDirectory(const char*) override { return 5; }
    bool IsEnterableDirectory(const char* path) override { return dirs.count(path) != 0; }
};

#ifdef _WIN32
TEST(FileOps, LocalDirectoryChanges) {
    KnownDirs fs;
    // The root view's empty path is not in the set, yet changes to it are expected to succeed, so
    // it must be accepted without asking the file system.
    fs.dirs = {"C:\\", "C:\\Work", "C:\\Work\\sub", "D:\\", "C:\\Users\\me\\Desktop"};
    const char* desktop = "C:\\Users\\me\\Desktop";
    struct {
        const char* current;
        const char* path;
        bool changed;
        const char* now;
    } cases[] = {
        {"C:\\Work", "sub", true, "C:\\Work\\sub"},
        {"C:\\Work\\sub", "..", true, "C:\\Work"},
        {"C:\\", "..", true, ""},                 // a drive root goes to the root view
        {"", "..", true, desktop},                 // the root view goes to the desktop
        {"C:\\Work", "", true, ""},                // an empty path is the root view
        {"", "D:\\", true, "D:\\"},                // a drive row in the root view
        {"C:\\Work", "missing", false, "C:\\Work"},
        {"C:\\Work", "sub\\..\\sub\\", true, "C:\\Work\\sub"},
    };
    // The "sub\..\sub\" row passes only if the path is normalised before the lookup, since the set
    // holds just "C:\Work\sub". For the failing row the message is checked instead of the
    // directory.
    for (const auto& c : cases) {
        LocalChdirOutcome o = ChangeLocalDir(fs, c.current, c.path, desktop);
        EXPECT_EQ(o.changed, c.changed) << c.current << " + " << c.path;
        if (o.changed) {
            EXPECT_EQ(std::string(o.directory), c.now) << c.current << " + " << c.path;
        } else {
            EXPECT_EQ(std::string(o.message), "Can't change local directory");
        }
    }
}
#endif

// The same on this machine's directories: relative changes are joined to
// the window's own directory, whatever the process's current directory is.
TEST(FileOps, LocalDirectoryChangesOnDisk) {
    TempDir tmp;
    std::filesystem::create_directories(tmp.File("sub") + "/deeper");
    DiskLocalFiles disk;
    // The expected path is built with the same join and normalising functions, so the test holds
    // whatever separator the platform uses.
    std::string sub = NormalizeLocalPath(JoinLocalPath(tmp.Path().c_str(), "sub")).Text();
    LocalChdirOutcome o = ChangeLocalDir(disk, tmp.Path().c_str(), "sub", "");
    ASSERT_TRUE(o.changed);
    EXPECT_EQ(std::string(o.directory), sub);
    // Each outcome's directory is the next call's current one: down into deeper, then up, must end
    // at sub again.
    o = ChangeLocalDir(disk, o.directory, "deeper", "");
    o = ChangeLocalDir(disk, o.directory, "..", "");
    EXPECT_EQ(std::string(o.directory), sub);
    o = ChangeLocalDir(disk, sub.c_str(), "missing", "");
    EXPECT_FALSE(o.changed);
    EXPECT_EQ(std::string(o.message), "Can't change local directory");
}

}  // namespace

namespace {

// Follows one file through a series of renames, each step starting from the name the last
// successful one left.
TEST(FileOps, LocalRenameAndNewDirectoryOnDisk) {
    TempDir tmp;
    { std::ofstream(tmp.File("a.txt")) << "a"; }
    { std::ofstream(tmp.File("taken.txt")) << "t"; }
    DiskLocalFiles disk;
    const char* dir = tmp.Path().c_str();
    // The typed name is cleaned before it reaches the disk, and the outcome carries the cleaned
    // name, which is the one to show in the row.
    NameOutcome r = RenameLocal(disk, dir, "a.txt", "  b   c.txt ");
    EXPECT_EQ(r.kind, NameOutcome::DONE);
    EXPECT_STREQ(r.name, "b c.txt");
    EXPECT_TRUE(std::filesystem::exists(tmp.File("b c.txt")));
    EXPECT_EQ(RenameLocal(disk, dir, "b c.txt", "b c.txt").kind, NameOutcome::UNCHANGED);
    EXPECT_EQ(RenameLocal(disk, dir, "b c.txt", "..\\up.txt").kind, NameOutcome::REFUSED);
    // The target exists, so the rename has to fail. The contents are read afterwards because a
    // replaced file would still exist, but hold "a" instead of "t".
    r = RenameLocal(disk, dir, "b c.txt", "taken.txt");  // never replaces
    EXPECT_EQ(r.kind, NameOutcome::FAILED);
    EXPECT_STREQ(r.message, "Can't rename local file");
    EXPECT_EQ(ReadAll(tmp.File("taken.txt")), "t");

    // Nothing was typed, so the placeholder's name Dir1 is used.
    NameOutcome m = MakeLocalDir(disk, dir, "Dir1", "");
    EXPECT_EQ(m.kind, NameOutcome::DONE);
    EXPECT_TRUE(std::filesystem::is_directory(tmp.File("Dir1")));
    // The typed Dir1 wins over the placeholder Dir2. It already exists, and the message gives the
    // full path that was tried.
    m = MakeLocalDir(disk, dir, "Dir2", "Dir1");
    EXPECT_EQ(m.kind, NameOutcome::FAILED);
    EXPECT_EQ(std::string(m.message),
              "Can't create local directory \"" + std::string(JoinLocalPath(dir, "Dir1")) + "\"");
}

}  // namespace

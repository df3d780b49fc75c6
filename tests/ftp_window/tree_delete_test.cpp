// Deleting local trees on real directories: the questions, the order, links
// that lead out of the tree, Abort and Ignore, and the notices.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/local_files.h"
#include "tests/ftp_window/scripted_prompter.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs DeleteLocalRows through DiskLocalFiles on a temporary directory, with ScriptedPrompter
// giving the answers and keeping the record. A test lays out files, adds rows that name entries in
// dir, makes the call, then compares the result code and the disk with what ui collected. Scripted
// answers are used up and records pile up across calls within one test, so a test that calls twice
// refills or clears what it needs. The fixture is built anew for each test.
void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

const std::string kPermanently = "\n\nDelete permanently: it can't be restored.";

// Sets only type and name. Nothing checks the disk, so a row can name a file that does not exist.
Entry Row(int type, const char* name) {
    Entry e;
    e.type = type;
    e.name = name;
    return e;
}

class LocalDeleteTest : public ::testing::Test {
protected:
    // Must stay the first member: root and dir are initialised from tmp.Path(), and members are
    // initialised in the order they are declared.
    TempDir tmp;
    fs::path root{tmp.Path()};
    DiskLocalFiles disk;
    ScriptedPrompter ui;
    std::string dir = tmp.Path();
    std::string Join(const char* name) { return JoinLocalPath(dir.c_str(), name).Text(); }
};

TEST_F(LocalDeleteTest, TreeWithOneQuestionForIt) {
    fs::create_directories(root / "top/a/b");
    Touch(root / "top/f.txt");
    Touch(root / "top/a/g.txt");
    Touch(root / "top/a/b/h.txt");
    EntryArray rows;
    rows.Add(Row(E_DIR, "top"));
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows, true), DELETE_DONE);
    EXPECT_FALSE(fs::exists(root / "top"));
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0], "Are you sure to delete local directory \"" + Join("top") + "\" ?" + kPermanently);
    EXPECT_EQ(ui.asked[1], "Directory \"" + Join("top") + "\" is not empty. Delete contents ?");
    EXPECT_TRUE(ui.failures.empty());
    // Each row went away with a notice for its own directory; the top last.
    ASSERT_FALSE(ui.deleted.empty());
    EXPECT_EQ(ui.deleted.back(), dir + "|top");
    EXPECT_EQ(ui.deleted.size(), 6u);
}

// Stop during a recursive delete ends it at the next row: what went stays
// gone, the rest stays, nothing more is asked.
TEST_F(LocalDeleteTest, StopEndsTheDeleteAtTheNextRow) {
    fs::create_directories(root / "top");
    for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) Touch(root / "top" / n);
    Touch(root / "second.txt");
    EntryArray rows;
    rows.Add(Row(E_DIR, "top"));
    rows.Add(Row(E_FILE, "second.txt"));
    ui.stopAfter = 2;
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_STOP);
    EXPECT_EQ(ui.deleted.size(), 2u);
    size_t left = 0;
    for (auto it = fs::directory_iterator(root / "top"); it != fs::directory_iterator(); ++it) left++;
    EXPECT_EQ(left, 2u);
    EXPECT_TRUE(fs::exists(root / "second.txt"));
    EXPECT_TRUE(ui.failures.empty());
}

TEST_F(LocalDeleteTest, DecliningLeavesEverything) {
    fs::create_directories(root / "top/a");
    Touch(root / "top/a/g.txt");
    EntryArray rows;
    rows.Add(Row(E_DIR, "top"));
    ui.answers = {false};
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows, true), DELETE_SKIPPED);
    ui.answers = {true, false};
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows, true), DELETE_SKIPPED);
    EXPECT_TRUE(fs::exists(root / "top/a/g.txt"));
    EXPECT_TRUE(ui.deleted.empty());
}

TEST_F(LocalDeleteTest, LinksOutOfTheTreeAreNotFollowed) {
    fs::create_directories(root / "outside/keep");
    Touch(root / "outside/keep/precious.txt");
    fs::create_directories(root / "top");
    std::error_code made;
    fs::create_directory_symlink(root / "outside", root / "top/link", made);
    if (made) GTEST_SKIP() << "no symbolic links here: " << made.message();
    Touch(root / "top/f.txt");
    EntryArray rows;
    rows.Add(Row(E_DIR, "top"));
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows, true), DELETE_DONE);
    EXPECT_FALSE(fs::exists(root / "top"));
    EXPECT_TRUE(fs::exists(root / "outside/keep/precious.txt"));
    // A link row of its own is removed as a link too.
    fs::create_directory_symlink(root / "outside", root / "link2");
    rows.Clear();
    rows.Add(Row(E_DIR, "link2"));
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows, true), DELETE_DONE);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link2")));
    EXPECT_TRUE(fs::exists(root / "outside/keep/precious.txt"));
}

TEST_F(LocalDeleteTest, ShortcutsGoAsFilesAndTheirTargetsStay) {
    fs::create_directories(root / "target");
    Touch(root / "Docs.lnk");
    Touch(root / "App.lnk");
    EntryArray rows;
    rows.Add(Row(E_DIRLINK, "Docs.lnk"));
    rows.Add(Row(E_FILELINK, "App.lnk"));
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows, true), DELETE_DONE);
    EXPECT_EQ(ui.asked.at(0), "Are you sure to delete 2 local items in \"" + dir + "\" ?\n\nDocs.lnk\nApp.lnk" + kPermanently);
    EXPECT_FALSE(fs::exists(root / "Docs.lnk"));
    EXPECT_FALSE(fs::exists(root / "App.lnk"));
    EXPECT_TRUE(fs::exists(root / "target"));
}

TEST_F(LocalDeleteTest, AbortStopsIgnoreSkipsRetryTriesAgain) {
    Touch(root / "a.txt");
    Touch(root / "c.txt");
    EntryArray rows;
    rows.Add(Row(E_FILE, "a.txt"));
    rows.Add(Row(E_FILE, "missing.txt"));
    rows.Add(Row(E_FILE, "c.txt"));
    ui.choices = {DeletePrompter::CHOICE_IGNORE};
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows, true), DELETE_DONE);
    EXPECT_FALSE(fs::exists(root / "c.txt"));
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0], "Can't delete local file \"" + Join("missing.txt") + "\"");

    Touch(root / "c.txt");
    ui.failures.clear();
    ui.choices = {DeletePrompter::CHOICE_RETRY, DeletePrompter::CHOICE_ABORT};
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows, true), DELETE_STOP);
    EXPECT_EQ(ui.failures.size(), 2u);
    EXPECT_TRUE(fs::exists(root / "c.txt"));  // after Abort nothing more is deleted
}

TEST_F(LocalDeleteTest, RootViewRowsAreSkipped) {
    EntryArray rows;
    // The names here are full paths, not names inside a directory.
    rows.Add(Row(E_FIXED, "C:\\"));
    rows.Add(Row(E_DESKTOP, "C:\\Users\\me\\Desktop"));
    EXPECT_EQ(DeleteLocalRows(disk, ui, "", rows), DELETE_SKIPPED);
    EXPECT_TRUE(ui.failures.empty());
    EXPECT_TRUE(ui.deleted.empty());
}

}  // namespace


namespace {

// A Recycle Bin that is a folder: what goes there can be looked at.
class FolderBin : public DiskLocalFiles {
public:
    explicit FolderBin(std::string bin) : bin(std::move(bin)) {}
    bool CanRecycle(const char*) override { return true; }
    unsigned Recycle(const char* path) override {
        std::string name = fs::path(path).filename().string();
        return Rename(path, JoinLocalPath(bin.c_str(), name.c_str()));
    }
    std::string bin;
};

// Where the folder's volume keeps a Recycle Bin, a delete moves the rows
// there, a directory whole with no question of its own, and the question
// says so; the permanent form (Shift+Delete) deletes for good and says
// "Delete permanently". This machine's own volumes (Wine keeps no bin)
// delete for good and say so.
TEST_F(LocalDeleteTest, RecycleBinOrDeletePermanently) {
    fs::create_directories(root / "tree/sub");
    Touch(root / "tree/sub/f.txt");
    Touch(root / "a.txt");
    Touch(root / "b.txt");
    fs::create_directories(root / "bin");
    FolderBin recycling((root / "bin").string());
    EntryArray rows;
    rows.Add(Row(E_DIR, "tree"));
    rows.Add(Row(E_FILE, "a.txt"));
    EXPECT_EQ(DeleteLocalRows(recycling, ui, dir.c_str(), rows), DELETE_DONE);
    std::string question = "Are you sure to delete 2 local items in \"" + dir + "\" ?\n\ntree\na.txt";
    EXPECT_EQ(ui.asked, (std::vector<std::string>{question + "\n\nIt goes to the Recycle Bin."}));
    EXPECT_FALSE(fs::exists(root / "tree"));
    EXPECT_TRUE(fs::exists(root / "bin/tree/sub/f.txt"));
    EXPECT_TRUE(fs::exists(root / "bin/a.txt"));
    EXPECT_EQ(ui.deleted, (std::vector<std::string>{dir + "|tree", dir + "|a.txt"}));

    ui.asked.clear();
    rows.Clear();
    rows.Add(Row(E_FILE, "b.txt"));
    EXPECT_EQ(DeleteLocalRows(recycling, ui, dir.c_str(), rows, true), DELETE_DONE);
    EXPECT_FALSE(fs::exists(root / "b.txt"));
    EXPECT_FALSE(fs::exists(root / "bin/b.txt"));
    EXPECT_EQ(ui.asked, (std::vector<std::string>{"Are you sure to delete local file \"" + Join("b.txt") + "\" ?" + kPermanently}));

    // The disk here: no bin, so for good, with the not-empty question.
    EXPECT_FALSE(disk.CanRecycle(dir.c_str()));
    ui.asked.clear();
    rows.Clear();
    rows.Add(Row(E_DIR, "bin"));
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_DONE);
    EXPECT_FALSE(fs::exists(root / "bin"));
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0], "Are you sure to delete local directory \"" + Join("bin") + "\" ?" + kPermanently);
}

}  // namespace

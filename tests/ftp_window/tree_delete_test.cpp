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

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

Entry Row(int type, const char* name) {
    Entry e;
    e.type = type;
    e.name = name;
    return e;
}

class LocalDeleteTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_DONE);
    EXPECT_FALSE(fs::exists(root / "top"));
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0], "Are you sure to delete local directory \"top\" ?");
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
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_SKIPPED);
    ui.answers = {true, false};
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_SKIPPED);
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
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_DONE);
    EXPECT_FALSE(fs::exists(root / "top"));
    EXPECT_TRUE(fs::exists(root / "outside/keep/precious.txt"));
    // A link row of its own is removed as a link too.
    fs::create_directory_symlink(root / "outside", root / "link2");
    rows.Clear();
    rows.Add(Row(E_DIR, "link2"));
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_DONE);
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
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_DONE);
    EXPECT_EQ(ui.asked.at(0), "Are you sure to delete 2 local items ?");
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
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_DONE);
    EXPECT_FALSE(fs::exists(root / "c.txt"));
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0], "Can't delete local file \"" + Join("missing.txt") + "\"");

    Touch(root / "c.txt");
    ui.failures.clear();
    ui.choices = {DeletePrompter::CHOICE_RETRY, DeletePrompter::CHOICE_ABORT};
    EXPECT_EQ(DeleteLocalRows(disk, ui, dir.c_str(), rows), DELETE_STOP);
    EXPECT_EQ(ui.failures.size(), 2u);
    EXPECT_TRUE(fs::exists(root / "c.txt"));  // after Abort nothing more is deleted
}

TEST_F(LocalDeleteTest, RootViewRowsAreSkipped) {
    EntryArray rows;
    rows.Add(Row(E_FIXED, "C:\\"));
    rows.Add(Row(E_DESKTOP, "C:\\Users\\me\\Desktop"));
    EXPECT_EQ(DeleteLocalRows(disk, ui, "", rows), DELETE_SKIPPED);
    EXPECT_TRUE(ui.failures.empty());
    EXPECT_TRUE(ui.deleted.empty());
}

}  // namespace

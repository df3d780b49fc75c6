// Text from outside (a site's name, a server's file names, paths, what the
// user typed) of 5000 characters through the FTP window's titles, captions,
// questions and messages: each comes out whole, and none ends the program
// (the fatal-report catcher turns a fatal report into a failure here).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/file_ops.h"
#include "app/ftp_window/ftp_window_form.h"
#include "app/ftp_window/ftp_window_ids.h"
#include "app/ftp_window/local_files.h"
#include "app/ftp_window/name_ops.h"
#include "app/ftp_window/tree_delete.h"
#include "app/ftp_window/unzip_command.h"
#include "tests/ftp_window/scripted_prompter.h"
#include "tests/support/fatal_catcher.h"

namespace {

// Two different letters, so a swapped pair of arguments or a text cut at the join shows up in the
// comparisons.
const std::string name(5000, 'n');
const std::string other(5000, 'o');

// Sets only the type and the name; the other fields keep what Entry's constructor gives them.
Entry Row(int type, const std::string& n) {
    Entry e;
    e.type = type;
    e.name = n.c_str();
    return e;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs f under the catcher and fails the test on a fatal report.
template <class F>
void NoFatal(F f) {
    // EXPECT lets the calling test go on after a fatal report, so the strings that f had not
    // filled yet then fail their own checks as well.
    EXPECT_EQ(FatalMessageOf(f), "");
}

TEST(LongText, WindowTitlesAndCaptions) {
    std::string title, placement, background, download;
    NoFatal([&] {
        // Each result is copied into a std::string within its own statement, because the temporary
        // that owns the characters ends there. The strings live outside the lambda so that the
        // checks can run after the catcher has returned.
        title = FtpWindowTitle(name.c_str()).Text();
        placement = FtpPlacementName(name.c_str(), MODE_BG_DOWNLOAD).Text();
        EntryArray rows;
        rows.Add(Row(E_FILE, other));
        background = BackgroundCaptions(MODE_BG_DOWNLOAD, "host", "/", "C:\\", rows).transfer.Text();
        download = DownloadCaptions(name.c_str(), other.c_str()).transfer.Text();
    });
    EXPECT_EQ(title, name + " - Zavirev");
    EXPECT_EQ(placement, "FTP " + name + " Bg");
    EXPECT_TRUE(Holds(background, other + " -> "));
    // Both names count in full here: 5000 + 4 + 5000 = 10004 characters.
    EXPECT_EQ(download, name + " -> " + other);
}

TEST(LongText, QuestionsAndRefusals) {
    std::string one, notEmpty, runs, refused, unusable;
    NoFatal([&] {
        EntryArray rows;
        rows.Add(Row(E_FILE, name));
        one = DeleteQuestion(SIDE_LOCAL, rows, other.c_str()).Text();
        notEmpty = NotEmptyQuestion(name.c_str()).Text();
        runs = RunsCodeQuestion(name.c_str(), other.c_str()).Text();
        SString cleaned, message;
        // The slash makes the typed name unusable, and the refusal has to quote all 5002
        // characters of it. The text comes back through the message argument.
        CheckTypedName(SIDE_LOCAL, "old", (name + "/x").c_str(), false, &cleaned, &message);
        refused = message.Text();
    });
    // The expected path is built with JoinLocalPath, so the test does not fix the separator
    // itself.
    EXPECT_EQ(one, "Are you sure to delete local file \"" + std::string(JoinLocalPath(other.c_str(), name.c_str()).Text()) + "\" ?");
    EXPECT_EQ(notEmpty, "Directory \"" + name + "\" is not empty. Delete contents ?");
    EXPECT_TRUE(Holds(runs, "\"" + name + "\" was downloaded from " + other + "."));
    EXPECT_TRUE(Holds(refused, "The name \"" + name + "/x\" can't be used"));
}

TEST(LongText, FailuresNameTheirPaths) {
    // Nothing of this exists, so every step fails and reports its path.
    std::string dir = "/nonexistent-" + name;
    DiskLocalFiles disk;
    ScriptedPrompter ui;
    NameOutcome made;
    NoFatal([&] {
        // The two calls report differently: LocalDelete tells the prompter, which collects the
        // text in failures, while MakeLocalDir hands its message back in the outcome.
        LocalDelete(disk, ui, Row(E_FILE, other), dir.c_str(), true);
        made = MakeLocalDir(disk, dir.c_str(), "Dir1", "new");
    });
    // ASSERT ends the test on a wrong count, before failures[0] is read from what may be an empty
    // list.
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_TRUE(Holds(ui.failures[0], JoinLocalPath(dir.c_str(), other.c_str()).Text()));
    EXPECT_TRUE(Holds(made.message.Text(), JoinLocalPath(dir.c_str(), "new").Text()));
}

// Records the unpacking's questions and messages; every directory fails.
class RecordingUnzipHost : public UnzipHost {
public:
    // One list for questions and errors alike, so the test can check their order as well as their
    // wording.
    std::vector<std::string> texts;
    // push_back returns nothing; the comma operator drops it and gives the answer. OkCancel and
    // YesNoCancel both agree, so the unpacking gets past its question and on to MakeDirectory.
    bool OkCancel(const char* t) override { return texts.push_back(t), true; }
    Answer YesNoCancel(const char* t) override { return texts.push_back(t), YES; }
    bool YesNo(const char* t) override { return texts.push_back(t), false; }
    void ReportError(const char* m, unsigned) override { texts.push_back(m); }
    // A nonzero result is a failure, which is what brings the third text, the error with the
    // directory's path.
    unsigned MakeDirectory(const char*) override { return 5; }
    unsigned RemoveFile(const char*) override { return 0; }
    unsigned MoveTo(const char*, const char*) override { return 0; }
    void Added(const char*, const Entry&) override {}
    bool Unzip(const char*, const char*) override { return false; }
    void ClearProgress() override {}
    SString DownloadToTemp(const Entry&) override { return SString(); }
    bool TextMode() override { return false; }
    void SetBinaryMode() override {}
    SString ChooseParentFolder() override { return SString(); }
};

TEST(LongText, UnpackingMessages) {
    RecordingUnzipHost host;
    std::string failure;
    NoFatal([&] {
        EntryArray rows;
        rows.Add(Row(E_FILE, name));
        rows.Add(Row(E_FILE, other + ".zip"));
        UnzipLocal(host, "/tmp", rows);
        // The last check expects code 50 to be worded as "Disk full".
        failure = UnzipFailureMessage(name.c_str(), 50).Text();
    });
    // The first row has no .zip ending and gives only the refusal. The second gives two texts: the
    // question, whose directory is the name without .zip, and then the error from MakeDirectory.
    // That makes 1 + 2 = 3.
    ASSERT_EQ(host.texts.size(), 3u);
    EXPECT_EQ(host.texts[0], name + " is not a zip archive");
    EXPECT_EQ(host.texts[1], "Unpack " + other + ".zip into directory \"" + other + "\" ?");
    EXPECT_TRUE(Holds(host.texts[2], JoinLocalPath("/tmp", other.c_str()).Text()));
    EXPECT_EQ(failure, "Can't unzip file \"" + name + "\":\n  Disk full");
}

}  // namespace

// The UnZip command on real directories with the unpacking engine behind
// it, on archives that Python's zipfile writes: the new directory beside
// the archive, the questions, the order and the remote copy's fate.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "app/unzip/unzip_engine.h"
#include "app/ftp_window/unzip_command.h"
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/local_files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs UnzipLocal and CopyAndUnzip on real directories, with Host in the place of the window: file
// operations reach the disk, Unzip calls UnzipRun, and questions are answered from queues.
// Questions, errors, added rows and engine results go into one log in the order they happen, so a
// test can check the sequence as well as the outcome. An empty queue means yes, so a test scripts
// only the answers that matter to it. MakeZip prepares the archives and Read fetches the unpacked
// contents.
std::string Read(const fs::path& p) {
    // Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string,
    // so a comparison fails plainly.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An archive with a file and a file in a subdirectory.
void MakeZip(const fs::path& zip) {
    // The archive path travels as a quoted argument, outside the Python code. The inner file is 10
    // characters repeated 100 times, the 1000 bytes checked after unpacking.
    std::string cmd = "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED); "
                      "z.writestr('top.txt','top text'); z.writestr('sub/inner.txt','inner text'*100); z.close()\" '" +
                      zip.string() + "'";
    // A fatal assertion leaves only this function, which must return void for it; the calling test
    // carries on.
    ASSERT_EQ(system(cmd.c_str()), 0);
}

class Host : public UnzipHost {
public:
    DiskLocalFiles disk;
    std::deque<Answer> answers;   // YesNoCancel; YES when it runs out
    std::deque<bool> oks, yesNo;  // OkCancel and YesNo; true when they run out
    std::vector<std::string> log;
    bool text = false;
    std::string remoteArchive;    // what DownloadToTemp "downloads"
    // Must name an existing directory before DownloadToTemp is called, because copy_file does not
    // create one.
    fs::path temp;
    int progressCalls = 0;

    bool OkCancel(const char* t) override { return Pop(oks, t); }
    bool YesNo(const char* t) override { return Pop(yesNo, t); }
    Answer YesNoCancel(const char* t) override {
        log.push_back(std::string("ask: ") + t);
        if (answers.empty()) return YES;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // The error code is dropped, so expected logs hold only the message and do not vary with
    // system error numbers.
    void ReportError(const char* m, unsigned) override { log.push_back(std::string("error: ") + m); }
    unsigned MakeDirectory(const char* p) override { return disk.MakeDirectory(p); }
    unsigned RemoveFile(const char* p) override { return disk.RemoveFile(p); }
    unsigned MoveTo(const char* a, const char* b) override { return disk.Rename(a, b); }
    void Added(const char* dir, const Entry& e) override {
        log.push_back(std::string("added: ") + dir + "|" + e.name.Text());
    }
    bool Unzip(const char* archive, const char* destination) override {
        UnzipParams p;
        p.archive = archive;
        p.destination = destination;
        // The lambda captures nothing and finds its Host through progressUser.
        p.progress = [](void* user, const char*, int) {
            static_cast<Host*>(user)->progressCalls++;
            return 0;
        };
        p.progressUser = this;
        int r = UnzipRun(p);
        // Logged after the run, so whatever the command reports before unpacking stands ahead of
        // this entry.
        log.push_back("unzip: " + std::to_string(r));
        return r == 0;
    }
    void ClearProgress() override { log.push_back("clear"); }
    SString DownloadToTemp(const Entry& e) override {
        // The copy takes its name from the row but its bytes from remoteArchive, so a test can put
        // any content behind a row. A failed copy throws.
        fs::path copy = temp / e.name.Text();
        fs::copy_file(remoteArchive, copy, fs::copy_options::overwrite_existing);
        log.push_back("download: " + std::string(e.name.Text()));
        return SString(copy.string().c_str());
    }
    bool TextMode() override { return text; }
    void SetBinaryMode() override {
        // Clears the flag as well as logging, so a later TextMode() reports the new state.
        text = false;
        log.push_back("binary");
    }
    SString ChooseParentFolder() override { return SString(); }

private:
    // The question is logged before the answer is chosen, and the queue is taken by reference so
    // that the answer is used up.
    bool Pop(std::deque<bool>& q, const char* t) {
        log.push_back(std::string("ask: ") + t);
        if (q.empty()) return true;
        bool a = q.front();
        q.pop_front();
        return a;
    }
};

Entry File(const char* name) {
    Entry e;
    e.type = E_FILE;
    e.name = name;
    return e;
}

TEST(UnzipTexts, ErrorTextsBaseNamesAndRecord) {
    EXPECT_STREQ(UnzipErrorText(2), "Unexpected end of zip file");
    EXPECT_STREQ(UnzipErrorText(5), "Out of memory");
    EXPECT_STREQ(UnzipErrorText(50), "Disk full");
    // 1, 51 and -3 have no text of their own and must give an empty string.
    EXPECT_STREQ(UnzipErrorText(1), "");
    EXPECT_STREQ(UnzipErrorText(51), "");
    EXPECT_STREQ(UnzipErrorText(-3), "");
    EXPECT_EQ(std::string(UnzipFailureMessage("C:\\a.zip", 39)), "Can't unzip file \"C:\\a.zip\":\n  Bad CRC");
    EXPECT_EQ(std::string(ArchiveBaseName("data.zip")), "data");
    EXPECT_EQ(std::string(ArchiveBaseName("archive.tar.zip")), "archive.tar");
    EXPECT_EQ(std::string(ArchiveBaseName("noext")), "noext");

    unsigned char r[kUnzipRecordSize];
    // Filling with 0xAA first shows any byte that FillUnzipRecord leaves unwritten, as the checks
    // below expect zeros in the unused places.
    memset(r, 0xAA, sizeof r);
    FillUnzipRecord(r, 0x11223344, 0x55, 0x66, 0x77, 0x88, 0x99, 0x1234);
    // Reads four bytes with the lowest first: 0x44 at offset 8 is the low byte of 0x11223344. Each
    // byte is widened before the shift so that a high top byte cannot overflow an int.
    auto at = [&r](int o) { return uint32_t(r[o]) | uint32_t(r[o + 1]) << 8 | uint32_t(r[o + 2]) << 16 | uint32_t(r[o + 3]) << 24; };
    EXPECT_EQ(at(0), 142u);
    EXPECT_EQ(at(4), 8u);
    EXPECT_EQ(r[8], 0x44);
    EXPECT_EQ(at(8), 0x11223344u);
    EXPECT_EQ(at(16), 0x55u);
    EXPECT_EQ(at(20), 0xFFFFFFFFu);
    EXPECT_EQ(at(24), 0x66u);
    EXPECT_EQ(at(36), 1u);
    EXPECT_EQ(at(52), 1u);
    EXPECT_EQ(at(60), 0x77u);
    EXPECT_EQ(at(64), 0x88u);
    EXPECT_EQ(at(68), 0x99u);
    EXPECT_EQ(at(72), 0x1234u);
    // These seven offsets are the remaining four-byte fields below 76; together with the loop
    // after it, the whole 142-byte record is checked.
    for (int o : {12, 28, 32, 40, 44, 48, 56}) EXPECT_EQ(at(o), 0u) << o;
    for (int o = 76; o < 142; o++) EXPECT_EQ(r[o], 0) << o;
}

TEST(UnzipCommand, UnpacksBesideTheArchive) {
    TempDir tmp;
    fs::path root(tmp.Path());
    MakeZip(root / "data.zip");
    std::ofstream(root / "readme.txt") << "not an archive";
    Host host;
    EntryArray rows;
    rows.Add(File("readme.txt"));
    rows.Add(File("data.zip"));
    UnzipLocal(host, tmp.Path().c_str(), rows);
    EXPECT_EQ(Read(root / "data/top.txt"), "top text");
    EXPECT_EQ(Read(root / "data/sub/inner.txt").size(), 1000u);
    EXPECT_TRUE(fs::exists(root / "data.zip"));  // the archive stays
    // The new directory is announced before unpacking starts, and the progress display is cleared
    // after it. The first entry is answered yes by default, so the command goes on to the next
    // row.
    std::vector<std::string> expect = {
        "ask: readme.txt is not a zip archive",
        "ask: Unpack data.zip into directory \"data\" ?",
        "added: " + tmp.Path() + "|data",
        "unzip: 0",
        "clear",
    };
    EXPECT_EQ(host.log, expect);
    EXPECT_GT(host.progressCalls, 0);

    // Again: the directory exists, so the command ends before unpacking.
    host.log.clear();
    rows.Clear();
    rows.Add(File("data.zip"));
    UnzipLocal(host, tmp.Path().c_str(), rows);
    // Only the question and the error: neither an "unzip" nor a "clear" entry follows a directory
    // that could not be created.
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[1], "error: Can't create local directory \"" + std::string(JoinLocalPath(tmp.Path().c_str(), "data")) + "\"");
}

TEST(UnzipCommand, AnswersEndOrSkip) {
    TempDir tmp;
    fs::path root(tmp.Path());
    MakeZip(root / "archive.tar.zip");
    MakeZip(root / "b.zip");
    Host host;
    EntryArray rows;
    rows.Add(File("notes.txt"));
    rows.Add(File("archive.tar.zip"));
    rows.Add(File("b.zip"));
    host.oks = {false};  // Cancel on the first message ends it all
    UnzipLocal(host, tmp.Path().c_str(), rows);
    EXPECT_EQ(host.log.size(), 1u);
    host.log.clear();
    // The message about notes.txt is accepted by default now that oks is used up. NO then skips
    // archive.tar.zip alone, and YES unpacks b.zip.
    host.answers = {UnzipHost::NO, UnzipHost::YES};
    UnzipLocal(host, tmp.Path().c_str(), rows);
    EXPECT_FALSE(fs::exists(root / "archive.tar"));
    EXPECT_EQ(Read(root / "b/top.txt"), "top text");
    host.answers = {UnzipHost::CANCEL};
    // Removed so that its absence afterwards shows CANCEL on archive.tar.zip ended the command
    // before b.zip, instead of finding the directory from the run before.
    fs::remove_all(root / "b");
    UnzipLocal(host, tmp.Path().c_str(), rows);
    EXPECT_FALSE(fs::exists(root / "archive.tar"));
    EXPECT_FALSE(fs::exists(root / "b"));
    host.answers = {};
    rows.Clear();
    rows.Add(File("archive.tar.zip"));
    UnzipLocal(host, tmp.Path().c_str(), rows);
    // Only the last extension is taken off, so archive.tar.zip unpacks into archive.tar.
    EXPECT_TRUE(fs::exists(root / "archive.tar/top.txt"));
}

TEST(UnzipCommand, CopyAndUnzipFromTheServer) {
    // local receives the unpacked files, temp holds the downloaded copies, and source plays the
    // server.
    TempDir local, temp, source;
    fs::path src(source.Path());
    MakeZip(src / "good.zip");
    std::ofstream(src / "bad.zip") << "PK but broken";
    Host host;
    host.temp = temp.Path();
    // Starts in text mode so that the switch to binary shows in the log.
    host.text = true;
    host.remoteArchive = (src / "good.zip").string();
    SString localDir(local.Path().c_str());
    EntryArray rows;
    rows.Add(File("good.zip"));
    CopyAndUnzip(host, localDir, false, rows);
    EXPECT_EQ(Read(fs::path(local.Path()) / "good/top.txt"), "top text");
    EXPECT_FALSE(fs::exists(fs::path(temp.Path()) / "good.zip"));  // unpacked copies are deleted
    EXPECT_EQ(host.log.at(2), "binary");                            // before the copy, without asking
    EXPECT_EQ(host.log.at(3), "download: good.zip");

    // A copy that does not unpack: kept in the local directory on No.
    host.remoteArchive = (src / "bad.zip").string();
    // No to "Delete archive ?" moves the broken copy from temp to the local directory, which the
    // last two checks confirm. The file starts with PK like a real archive, but the engine cannot
    // unpack it.
    host.yesNo = {false};
    rows.Clear();
    rows.Add(File("bad.zip"));
    host.log.clear();
    CopyAndUnzip(host, localDir, false, rows);
    EXPECT_EQ(host.log.back(), "ask: Delete archive ?");
    EXPECT_TRUE(fs::exists(fs::path(local.Path()) / "bad.zip"));
    EXPECT_FALSE(fs::exists(fs::path(temp.Path()) / "bad.zip"));

    // A server's name that would reach out of the local directory.
    rows.Clear();
    rows.Add(File("..\\evil.zip"));
    host.log.clear();
    CopyAndUnzip(host, localDir, false, rows);
    // The whole log is compared, so this also proves that nothing was downloaded and no directory
    // was added for the refused name.
    EXPECT_EQ(host.log,
              std::vector<std::string>{"ask: ..\\evil.zip can't be unpacked here: its name is not a plain file name"});

    // The root view has no place to unpack into.
    SString none;
    host.log.clear();
    CopyAndUnzip(host, none, false, rows);
    EXPECT_TRUE(host.log.empty());
}

}  // namespace

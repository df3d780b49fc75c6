// Archives written by real tools (Info-ZIP zip, Python's zipfile, 7z, jar;
// see make_archives.py), unpacked through the component and compared with
// the trees they were made from.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/temp_dir.h"
#include "tests/unzip/unpack_runner.h"

namespace fs = std::filesystem;

namespace {

// With the variable unset this is empty, and ArchivePath then gives names relative to the working
// directory.
std::string Archives() {
    const char* dir = getenv("ZV_UNZIP_ARCHIVES");
    return dir ? NativePath(dir) : std::string();
}

// u8path reads the bytes as UTF-8 whatever the code page of the system, which matters for names
// outside ASCII.
fs::path ArchivePath(const std::string& name) { return fs::u8path(Archives()) / fs::u8path(name); }

// Binary mode keeps "\r\n" as it is on Windows. A file that can't be opened reads as an empty
// string, so a missing file fails a comparison with any non-empty content.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every file and directory below root by its relative name, with the
// content of files ("<dir>" for directories, "<link>" for links).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> all;
    // The iterator throws when root does not exist, so a destination that was never made fails the
    // test instead of giving an empty map.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // The generic form uses forward slashes on both platforms, so one set of expected names
        // serves both builds.
        std::string name = fs::relative(e.path(), root).generic_u8string();
        // Links are tested first because is_directory follows them and would report a link to a
        // directory as a directory.
        if (e.is_symlink())
            all[name] = "<link>";
        else if (e.is_directory())
            all[name] = "<dir>";
        else
            all[name] = ReadFile(e.path());
    }
    return all;
}

// Names whose modification time differs from the source's by more than
// the two seconds of a DOS time stamp: files and empty directories, which
// every archive here holds as entries (a directory made only because a
// file lies in it has no time in the archive).
std::vector<std::string> TimeMismatches(const fs::path& source, const fs::path& copy) {
    std::vector<std::string> bad;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        if (e.is_directory() && !fs::is_empty(e.path())) continue;
        fs::path other = copy / fs::relative(e.path(), source);
        std::error_code ec;
        // A copy that is missing sets ec here, so it is listed as a mismatch rather than throwing.
        auto a = fs::last_write_time(e.path(), ec), b = fs::last_write_time(other, ec);
        if (ec || std::chrono::abs(a - b) > std::chrono::seconds(2))
            bad.push_back(fs::relative(e.path(), source).generic_u8string());
    }
    return bad;
}

void ExpectSaneProgress(const UnpackLog& log) {
    // A failed ASSERT leaves only this helper, not the calling test. It keeps back() below from
    // running on an empty vector.
    ASSERT_FALSE(log.progress.empty());
    int last = 0;
    for (const auto& p : log.progress) {
        EXPECT_FALSE(p.first.empty());
        // Repeated values are allowed: 0, 40, 40, 100 passes, while 40 followed by 30 fails.
        EXPECT_GE(p.second, last) << p.first;
        EXPECT_LE(p.second, 100);
        last = p.second;
    }
    EXPECT_EQ(100, log.progress.back().second);
}

// An archive and the directory below "src" it was made from; several archives share one tree.
struct Good {
    const char* archive;
    const char* tree;
};

class GoodArchive : public testing::TestWithParam<Good> {};

TEST_P(GoodArchive, UnpacksByteForByte) {
    fs::path archive = ArchivePath(GetParam().archive);
    if (!fs::exists(archive)) GTEST_SKIP() << "not made (tool missing): " << GetParam().archive;
    fs::path source = ArchivePath(std::string("src/") + GetParam().tree);
    TempDir tmp;
    fs::path dest = fs::u8path(tmp.Path()) / "out";
    UnpackLog log;
    ASSERT_EQ(0, Unpack(archive.string(), dest.string(), &log));
    // Comparing whole maps catches missing, extra and changed files alike, as well as lost empty
    // directories.
    EXPECT_EQ(Snapshot(source), Snapshot(dest));
    EXPECT_EQ(std::vector<std::string>(), TimeMismatches(source, dest));
    ExpectSaneProgress(log);
    // One entry report per entry, each a success, and progress for each.
    ASSERT_FALSE(log.entries.empty());
    for (const auto& e : log.entries) EXPECT_EQ(0, e.second) << e.first;
    EXPECT_GE(log.progress.size(), log.entries.size());
}

INSTANTIATE_TEST_SUITE_P(Tools, GoodArchive,
                         testing::Values(Good{"zip_deflated.zip", "tree"}, Good{"zip_stored.zip", "tree"},
                                         Good{"7z.zip", "tree"}, Good{"jar.jar", "tree"},
                                         Good{"py_utf8.zip", "py"}, Good{"py_zip64.zip", "py"},
                                         Good{"py_descriptor.zip", "py"}, Good{"py_cp437.zip", "cp437"},
                                         Good{"py_badutf8.zip", "badutf8"}),
                         [](const testing::TestParamInfo<Good>& i) {
                             std::string n = i.param.archive;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

struct Damaged {
    const char* archive;
    int result;
    // Entries that must be there afterwards with this content, and entries
    // that must not ("" content).
    std::map<std::string, std::string> files;
};

class DamagedArchive : public testing::TestWithParam<Damaged> {};

TEST_P(DamagedArchive, GivesItsNumber) {
    TempDir tmp;
    fs::path dest = fs::u8path(tmp.Path()) / "out";
    UnpackLog log;
    // EXPECT lets the file checks below run even when the number is wrong, which shows what was
    // actually written.
    EXPECT_EQ(GetParam().result, Unpack(ArchivePath(GetParam().archive).string(), dest.string(), &log));
    for (const auto& f : GetParam().files) {
        if (f.second.empty())
            EXPECT_FALSE(fs::exists(dest / f.first)) << f.first;
        else
            EXPECT_EQ(f.second, ReadFile(dest / f.first)) << f.first;
    }
}

// A bad entry need not stop the others: unknown_method.zip returns 42 and leaves out bzip2.txt,
// yet plain.txt is written. An empty map checks the number alone. The last case passes a directory
// as the archive.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchive,
    testing::Values(Damaged{"truncated.zip", 2, {}},
                    Damaged{"flipped.zip", 39,
                            {{"sub/deep/seq.txt", ""}, {"readme.txt", std::string("Hello from the tree.\r\n") +
                                                                          "Hello from the tree.\r\n" +
                                                                          "Hello from the tree.\r\n"}}},
                    Damaged{"badcentral.zip", 3, {}},
                    // One block named by ten records: refused before anything is written.
                    Damaged{"overlap.zip", 3, {{"bomb.txt", ""}}},
                    // The local header names another file than the directory.
                    Damaged{"local_name.zip", 3, {{"good.txt", ""}, {"evil.txt", ""}, {"also.txt", "a second one\n"}}},
                    Damaged{"unknown_method.zip", 42, {{"bzip2.txt", ""}, {"plain.txt", "stored\n"}}},
                    Damaged{"encrypted.zip", 41, {{"secret.txt", ""}, {"plain.txt", "plain\n"}}},
                    Damaged{"empty.zip", 11, {}}, Damaged{"notzip.zip", 3, {}},
                    Damaged{"no-such-archive.zip", 9, {}}, Damaged{"src", 29, {}}));

// A damaged entry leaves a file of the same name that was there before as
// it was, and no temporary beside it.
TEST(UnzipEntries, DamagedEntryKeepsTheExistingFile) {
    TempDir tmp;
    fs::path dest = fs::u8path(tmp.Path()) / "out";
    fs::create_directories(dest / "sub" / "deep");
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // Unpack runs.
    std::ofstream(dest / "sub" / "deep" / "seq.txt", std::ios::binary) << "precious";
    UnpackLog log;
    EXPECT_EQ(39, Unpack(ArchivePath("flipped.zip").string(), dest.string(), &log));
    EXPECT_EQ("precious", ReadFile(dest / "sub" / "deep" / "seq.txt"));
    std::vector<std::string> names;
    // Listing the directory, rather than looking for one name, finds a leftover temporary whatever
    // it is called.
    for (const auto& e : fs::directory_iterator(dest / "sub" / "deep")) names.push_back(e.path().filename().u8string());
    EXPECT_EQ(names, std::vector<std::string>{"seq.txt"});
    // A good entry replaces what was there.
    std::ofstream(dest / "readme.txt", std::ios::binary) << "old";
    EXPECT_EQ(0, Unpack(ArchivePath("zip_deflated.zip").string(), dest.string(), &log));
    EXPECT_NE("old", ReadFile(dest / "readme.txt"));
    EXPECT_NE("precious", ReadFile(dest / "sub" / "deep" / "seq.txt"));
}

TEST(UnzipEntries, SkippedEntriesAreReportedWithTheirNumbers) {
    TempDir tmp;
    UnpackLog log;
    fs::path dest = fs::u8path(tmp.Path()) / "out";
    EXPECT_EQ(42, Unpack(ArchivePath("unknown_method.zip").string(), dest.string(), &log));
    // The map makes the comparison independent of the order in which the entries were reported.
    std::map<std::string, int> results(log.entries.begin(), log.entries.end());
    EXPECT_EQ((std::map<std::string, int>{{"bzip2.txt", 42}, {"plain.txt", 0}}), results);
    // Progress still has to end at 100 although one entry was skipped.
    ExpectSaneProgress(log);
}

// Later entries are unpacked while a large one still is: their results
// still come in archive order, each as it would be one entry after the
// other (Info-ZIP refuses x/y and q/ the same way), and the files under
// their names are those of that order.
TEST(UnzipEntries, ResultsComeInArchiveOrder) {
    TempDir tmp;
    fs::path dest = fs::u8path(tmp.Path()) / "out";
    UnpackLog log;
    EXPECT_EQ(28, Unpack(ArchivePath("clash.zip").string(), dest.string(), &log));
    std::vector<std::pair<std::string, int>> expected = {{"big.txt", 0}, {"x", 0},     {"x/y", 28},
                                                         {"q", 0},       {"q/", 28},   {"bad.txt", 39},
                                                         {"d.txt", 0},   {"d.txt", 0}};
    for (int i = 0; i < 6; i++) expected.emplace_back("n" + std::to_string(i) + ".txt", 0);
    EXPECT_EQ(expected, log.entries);
    ExpectSaneProgress(log);
    // The current item follows the archive too.
    std::vector<std::string> items;
    for (const auto& p : log.progress)
        if (items.empty() || items.back() != p.first) items.push_back(p.first);
    std::vector<std::string> names;
    for (const auto& e : expected)
        if (names.empty() || names.back() != e.first) names.push_back(e.first);
    EXPECT_EQ(names, items);
    auto got = Snapshot(dest);
    EXPECT_EQ(2400094u, got["big.txt"].size());
    got.erase("big.txt");
    std::map<std::string, std::string> files = {{"x", "file x\n"}, {"q", "file q\n"}, {"d.txt", "second\n"}};
    for (int i = 0; i < 6; i++) files["n" + std::to_string(i) + ".txt"] = "small " + std::to_string(i) + "\n";
    EXPECT_EQ(files, got);
}

TEST(UnzipCancel, FirstCallStopsBeforeAnythingIsWritten) {
    TempDir tmp;
    fs::path dest = fs::u8path(tmp.Path()) / "out";
    UnpackLog log;
    log.cancelAtCall = 1;
    EXPECT_EQ(40, Unpack(ArchivePath("zip_deflated.zip").string(), dest.string(), &log));
    // Exactly one call means that the engine asked for no further progress once it was told to
    // stop.
    EXPECT_EQ(1u, log.progress.size());
    EXPECT_TRUE(!fs::exists(dest) || fs::is_empty(dest));
}

TEST(UnzipCancel, StopInsideAFileLeavesOnlyWholeFiles) {
    fs::path source = ArchivePath("src/tree");
    auto expected = Snapshot(source);
    // Stops at calls 2, 7 and 12, each with a new directory and log, because cancelAtCall counts
    // the calls held in the log.
    for (int call = 2; call <= 12; call += 5) {
        TempDir tmp;
        fs::path dest = fs::u8path(tmp.Path()) / "out";
        UnpackLog log;
        log.cancelAtCall = call;
        EXPECT_EQ(40, Unpack(ArchivePath("zip_stored.zip").string(), dest.string(), &log)) << call;
        EXPECT_EQ(size_t(call), log.progress.size());
        auto got = Snapshot(dest);
        // Fewer names than the source has proves that the stop came before the end; the loop below
        // then finds any file cut short.
        EXPECT_LT(got.size(), expected.size());
        for (const auto& f : got) EXPECT_EQ(expected[f.first], f.second) << f.first << " after call " << call;
    }
}

TEST(UnzipSafety, HostileNamesWriteNothingOutside) {
    TempDir tmp;
    fs::path top = fs::u8path(tmp.Path());
    // The destination lies two levels down, so a name that climbs one or two levels still lands
    // inside the temporary directory, where Snapshot(top) sees it.
    fs::path dest = top / "outer" / "dest";
    UnpackLog log;
    // Refused names are skipped without ending the run: the result is 28, yet good.txt and
    // inside.txt are written. The content of inside.txt is "sub/../inside.txt", a name with ".."
    // that still ends inside the destination.
    EXPECT_EQ(28, Unpack(ArchivePath("slip.zip").string(), dest.string(), &log));
    // Only the two harmless names, and nothing anywhere above them.
    EXPECT_EQ((std::map<std::string, std::string>{{"outer", "<dir>"},
                                                  {"outer/dest", "<dir>"},
                                                  {"outer/dest/good.txt", "good.txt"},
                                                  {"outer/dest/inside.txt", "sub/../inside.txt"}}),
              Snapshot(top));
    // These places lie outside the temporary directory, so the snapshot can't show them and they
    // are checked one by one.
    EXPECT_FALSE(fs::exists(ArchivePath("slip-target")));
    EXPECT_FALSE(fs::exists(ArchivePath("../up.txt")));
#ifdef _WIN32
    EXPECT_FALSE(fs::exists("C:\\zv-slip-drive.txt"));
#endif
    int skipped = 0;
    // The comparison adds 1 for each entry reported with 28 and 0 for the others.
    for (const auto& e : log.entries) skipped += e.second == 28;
    EXPECT_EQ(10, skipped);
}

TEST(UnzipSafety, SymbolicLinksBecomePlainFiles) {
    TempDir tmp;
    fs::path dest = fs::u8path(tmp.Path()) / "out";
    UnpackLog log;
    EXPECT_EQ(0, Unpack(ArchivePath("symlink.zip").string(), dest.string(), &log));
    EXPECT_FALSE(fs::is_symlink(dest / "link"));
    // The text of the link's target becomes the content of an ordinary file, so nothing on disk
    // points outside. Snapshot would show "<link>" had a real link been made.
    EXPECT_EQ((std::map<std::string, std::string>{{"link", "../../outside"}, {"target.txt", "target\n"}}),
              Snapshot(dest));
}

}  // namespace

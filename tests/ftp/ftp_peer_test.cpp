// The client against real servers: vsftpd (Unix LIST), pyftpdlib (MLSD) and
// pyftpdlib listing in the DOS form, each serving the tree that
// ftp_servers.sh makes.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <string.h>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "app/ftp/ftp_listing.h"
#include "app/ftp/ftp_partial.h"
#include "lib/base/file_system.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

using namespace zinet;

namespace {

#ifdef _WIN32
// The line ending of a text file on the platform of this build. LocalText writes it for "\n", so
// the ASCII tests can state their expected bytes once for both platforms.
const char* const kNewline = "\r\n";
#else
const char* const kNewline = "\n";
#endif

// Builds the local form of a text held with bare "\n": "a\nb" becomes "a\r\nb" on Windows and
// stays as it is elsewhere. The input must not hold "\r\n" already, since the "\r" is copied and
// the Windows result would be "\r\r\n".
std::string LocalText(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += kNewline;
        else out += c;
    }
    return out;
}

// What List keeps of one directory entry. time is the FILETIME joined into one number of 100 ns
// units, so it compares directly with the results of FtpFileTime.
struct Item {
    bool dir;
    uint64_t size;
    uint64_t time;
};

// The server's reply text behind the last error, for checks of the reply code and for failure
// messages. If the text cannot be fetched the result is "", so a test that compares the first
// digits fails instead of reading a stale buffer. The string is cut to the length the call gave
// back.
std::string LastResponse() {
    char buf[1024];
    DWORD code = 0, len = sizeof buf;
    if (!InternetGetLastResponseInfo(&code, buf, &len)) return "";
    return std::string(buf, len);
}

// The parameter is the server's name in the state file. A test starts with its own session and a
// connection logged in as the account that may read and write. Its changes go to the real served
// tree, which outlives the test, so tests write under "work" and leave the listing of the root as
// it was.
class FtpServerTest : public ::testing::TestWithParam<std::string> {
protected:
    // A server the state file does not mention is a failure, while one that is known but not
    // installed is a skip. FAIL, GTEST_SKIP and ASSERT return from here at once, leaving the
    // handles after them null.
    void SetUp() override {
        std::string message;
        server = FindFtpServer(GetParam(), &message);
        if (!server) FAIL() << message;
        if (!server->present) GTEST_SKIP() << GetParam() << " is not installed on this machine";
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
        conn = Connect(FtpLogin().user, FtpLogin().password);
        ASSERT_NE(conn, nullptr) << "login failed: " << LastError() << " " << LastResponse();
    }
    // Runs after a failed or skipped SetUp too, hence the null checks. The connection is closed
    // before the session it was opened on.
    void TearDown() override {
        if (conn) InternetCloseHandle(conn);
        if (session) InternetCloseHandle(session);
    }
    // Opens a further connection on the shared session and leaves conn alone, so the caller owns
    // the handle and must close it. It just reads members, which is why tests may call it from
    // several threads at once.
    HINTERNET Connect(const std::string& user, const std::string& password, DWORD_PTR context = 0) {
        return InternetConnect(session, "127.0.0.1", server->port, user.c_str(), password.c_str(),
                               INTERNET_SERVICE_FTP, 0, context);
    }
    bool IsVsftpd() const { return GetParam() == "vsftpd"; }
    // The prefix is 9 characters long, so "pyftpdlib" and "pyftpdlib-dos" both match. IsMlsd
    // compares whole names instead, which keeps the DOS form out of it.
    bool IsPyftpdlib() const { return GetParam().compare(0, 9, "pyftpdlib") == 0; }
    bool IsMlsd() const { return GetParam() == "pyftpdlib" || GetParam() == "pure-ftpd" || GetParam() == "proftpd"; }

    // Every item of a listing by name; *error gets the failure of the first call.
    std::map<std::string, Item> List(const char* path, DWORD flags = INTERNET_FLAG_RAW_DATA,
                                     DWORD* error = nullptr) {
        // The map sorts by name, so tests need not depend on the order in which a server lists. If
        // a name came twice, the later entry would replace the earlier one.
        std::map<std::string, Item> items;
        FIND_DATA fd;
        HINTERNET find = FtpFindFirstFile(conn, path, &fd, flags, 0);
        // Read before another call can replace the last error. An empty directory also ends here:
        // the first call fails with ERROR_NO_MORE_FILES, and since the map is empty either way,
        // *error is the way to tell that from a real failure.
        if (error) *error = find ? 0 : LastError();
        if (!find) return items;
        // The first call has already filled fd, so the body runs once before the next entry is
        // asked for.
        do {
            Item it;
            it.dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
            // A high part of 1 and a low part of 5 give 4294967301.
            it.size = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
            it.time = (uint64_t(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
            items[fd.cFileName] = it;
        } while (InternetFindNextFile(find, &fd));
        // The loop stops on any failure, so the error has to show that it was the end of the list
        // and not a broken transfer. The second call checks that the end stays the end.
        EXPECT_EQ(LastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_FALSE(InternetFindNextFile(find, &fd));
        EXPECT_EQ(LastError(), DWORD(ERROR_NO_MORE_FILES));
        // Must come before the next listing: while a find handle is open, the connection refuses
        // another with ERROR_FTP_TRANSFER_IN_PROGRESS.
        InternetCloseHandle(find);
        return items;
    }
    // The local path of a served file, used to prepare or check the server's side without going
    // through FTP.
    std::string Served(const std::string& relative) const { return JoinLocal(server->root, relative); }

    // Comes from FindFtpServer and is not freed here.
    const FtpTestServer* server = nullptr;
    HINTERNET session = nullptr;
    HINTERNET conn = nullptr;
};

TEST_P(FtpServerTest, ListsTheTreeWithKindsSizesAndTimes) {
    auto items = List("");
    std::vector<std::string> names;
    for (auto& kv : items) names.push_back(kv.first);
    // In the map's order, and complete: a stray entry in the served root fails the assertion. It
    // also guarantees that the lookups by name below find real entries, as operator[] would
    // otherwise add a zeroed one.
    std::vector<std::string> want = {"binary.bin", "docs", "empty", "linkdir", "locked",
                                     "name with spaces.txt", "old.txt", "readme.txt", "work"};
    ASSERT_EQ(names, want);
    struct Case {
        const char* name;
        bool dir;
        uint64_t size;  // files only
    } cases[] = {{"binary.bin", false, 1032}, {"docs", true, 0},  {"empty", true, 0},
                 {"linkdir", true, 0},        {"locked", true, 0}, {"name with spaces.txt", false, 7},
                 {"old.txt", false, 4},       {"readme.txt", false, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(items[c.name].dir, c.dir);
        if (!c.dir) {
            EXPECT_EQ(items[c.name].size, c.size);
        }
    }
    // old.txt was last written 2020-01-15 12:34:56 UTC: MLSD gives it to the
    // second, the DOS form to the minute, "ls -l" only the day for old files.
    uint64_t old = items["old.txt"].time;
    // The last branch is the DOS listing. From 12:34:56 the three forms leave 12:34:56, 00:00:00
    // and 12:34:00.
    uint64_t wantOld = IsMlsd()     ? FtpFileTime(2020, 1, 15, 12, 34, 56)
                       : IsVsftpd() ? FtpFileTime(2020, 1, 15, 0, 0, 0)
                                    : FtpFileTime(2020, 1, 15, 12, 34, 0);
    EXPECT_EQ(old, wantOld);
    // The tree was made moments ago: a recent date, no year in "ls -l".
    uint64_t now = FtpFileTime(1970, 1, 1, 0, 0, 0) +
                   uint64_t(std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count()) *
                       10000000ull;
    uint64_t readme = items["readme.txt"].time;
    // Both values are unsigned, so the smaller is taken from the larger; a plain difference would
    // wrap if the server's clock were ahead. The limit is one day, 86400 seconds of 10000000
    // units, which leaves room for times rounded to the minute.
    EXPECT_LT(readme > now ? readme - now : now - readme, 86400ull * 10000000ull);
}

TEST_P(FtpServerTest, ListsSubdirectoriesLinksAndEmptyOnes) {
    auto docs = List("docs");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs.begin()->first, "a.txt");
    EXPECT_EQ(docs.begin()->second.size, 12u);
    // A link to a directory lists and enters like one.
    auto link = List("linkdir");
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link.begin()->first, "a.txt");
    DWORD error = 0;
    EXPECT_TRUE(List("empty", INTERNET_FLAG_RAW_DATA, &error).empty());
    EXPECT_EQ(error, DWORD(ERROR_NO_MORE_FILES));
    // From here an empty path means "linkdir". The change back to "/" further down is needed so
    // that "readme.txt" is looked up in the root again.
    ASSERT_TRUE(FtpSetCurrentDirectory(conn, "linkdir"));
    EXPECT_EQ(List("").count("a.txt"), 1u);
    // A listing of a file path names the file itself.
    ASSERT_TRUE(FtpSetCurrentDirectory(conn, "/"));
    auto one = List("readme.txt");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.begin()->first, "readme.txt");
    EXPECT_EQ(one.begin()->second.size, 29u);
}

TEST_P(FtpServerTest, OneListingAtATimeAndTheCacheUntilReload) {
    FIND_DATA fd;
    // Kept open on purpose, so that the listing of "docs" meets a connection that is busy. Closing
    // it frees the connection for the calls to List.
    HINTERNET find = FtpFindFirstFile(conn, "", &fd, INTERNET_FLAG_RAW_DATA, 0);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(FtpFindFirstFile(conn, "docs", &fd, INTERNET_FLAG_RAW_DATA, 0), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_FTP_TRANSFER_IN_PROGRESS));
    InternetCloseHandle(find);
    // Puts the listing of "work" in the cache. The file is then written behind the client's back,
    // so the next plain listing still lacks it and the one with the reload flag shows it.
    EXPECT_EQ(List("work").count("cached.txt"), 0u);
    WriteWholeFile(Served("work/cached.txt"), "x");
    EXPECT_EQ(List("work").count("cached.txt"), 0u);
    EXPECT_EQ(List("work", INTERNET_FLAG_RAW_DATA | INTERNET_FLAG_RELOAD).count("cached.txt"), 1u);
    EXPECT_TRUE(FtpDeleteFile(conn, "work/cached.txt"));
    // A change made through the connection is seen without a reload.
    EXPECT_EQ(List("work").count("cached.txt"), 0u);
}

TEST_P(FtpServerTest, CurrentDirectory) {
    char dir[260];
    // Goes in as the size of the buffer and comes back as the length without the terminator, 1 for
    // "/". It is therefore set again before each further call.
    DWORD len = sizeof dir;
    ASSERT_TRUE(FtpGetCurrentDirectory(conn, dir, &len));
    EXPECT_STREQ(dir, "/");
    EXPECT_EQ(len, 1u);
    ASSERT_TRUE(FtpSetCurrentDirectory(conn, "docs"));
    len = sizeof dir;
    ASSERT_TRUE(FtpGetCurrentDirectory(conn, dir, &len));
    EXPECT_STREQ(dir, "/docs");
    EXPECT_EQ(List("").count("a.txt"), 1u);
    // Too small for "/docs", which takes 6 bytes with its terminator.
    len = 3;
    EXPECT_FALSE(FtpGetCurrentDirectory(conn, dir, &len));
    EXPECT_EQ(LastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // A relative path the server rejects: its reply is the extended error.
    EXPECT_FALSE(FtpSetCurrentDirectory(conn, "no-such-dir"));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    EXPECT_EQ(LastResponse().substr(0, 3), "550");
    // The refused change must leave the current directory where it was.
    len = sizeof dir;
    ASSERT_TRUE(FtpGetCurrentDirectory(conn, dir, &len));
    EXPECT_STREQ(dir, "/docs");
}

TEST_P(FtpServerTest, DownloadsByteExactInBothTypes) {
    TempDir tmp;
    std::string binary = ReadWholeFile(Served("binary.bin"));
    std::string text = ReadWholeFile(Served("readme.txt"));
    ASSERT_EQ(binary.size(), 1032u);
    struct Case {
        const char* remote;
        DWORD type;
        std::string want;
    } cases[] = {
        {"binary.bin", FTP_TRANSFER_TYPE_BINARY, binary},
        {"readme.txt", FTP_TRANSFER_TYPE_BINARY, text},
        {"readme.txt", FTP_TRANSFER_TYPE_ASCII, LocalText(text)},
        {"/docs/a.txt", FTP_TRANSFER_TYPE_ASCII, LocalText("inside docs\n")},
        {"name with spaces.txt", FTP_TRANSFER_TYPE_BINARY, "spaces\n"},
        {"work/zero.bin", FTP_TRANSFER_TYPE_BINARY, ""},
    };
    // The table holds just the name, so creating the file here is early enough, as long as it is
    // before the loop.
    WriteWholeFile(Served("work/zero.bin"), "");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + " type " + std::to_string(c.type));
        // A new name for each case, "get0" to "get5", because the download is told to fail if the
        // file exists. The six names are also what the count after the loop expects.
        std::string local = tmp.File("get" + std::to_string(n++));
        ASSERT_TRUE(FtpGetFile(conn, c.remote, local.c_str(), TRUE, FILE_FLAG_WRITE_THROUGH, c.type, 0))
            << LastError() << " " << LastResponse();
        EXPECT_EQ(ReadWholeFile(local), c.want);
    }
    EXPECT_EQ(DirectoryNames(tmp.Path()).size(), 6u);  // no temporary file left
}

TEST_P(FtpServerTest, ExistingLocalFilesSurviveRefusedDownloads) {
    TempDir tmp;
    std::string local = tmp.File("target.txt");
    WriteWholeFile(local, "keep me");
    // TRUE is fail-if-exists, so the existing file alone stops this download. The next call passes
    // FALSE and gets as far as the server's refusal, which must not have emptied or replaced the
    // target by then.
    EXPECT_FALSE(FtpGetFile(conn, "readme.txt", local.c_str(), TRUE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(LastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_FALSE(FtpGetFile(conn, "missing.txt", local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    EXPECT_EQ(LastResponse().substr(0, 1), "5");
    EXPECT_EQ(ReadWholeFile(local), "keep me");
    EXPECT_EQ(DirectoryNames(tmp.Path()), std::vector<std::string>{"target.txt"});
    // Without fail-if-exists the download replaces it.
    ASSERT_TRUE(FtpGetFile(conn, "readme.txt", local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(ReadWholeFile(local), ReadWholeFile(Served("readme.txt")));
}

TEST_P(FtpServerTest, UploadsByteExactInBothTypes) {
    TempDir tmp;
    std::string binary;
    // Each block of 256 bytes holds every byte value, among them "\r", "\n" and zero, which a
    // wrong text conversion would damage. i / 256 shifts the pattern from block to block: byte 0
    // is 0 and byte 256 is 1, so a lost or repeated block shows.
    for (int i = 0; i < 300000; i++) binary += char((i * 7 + i / 256) & 0xff);
    std::string lines = "first\nsecond\n\nthird\n";
    WriteWholeFile(tmp.File("bin"), binary);
    // Written with the platform's line endings, so on Windows the ASCII upload has to turn "\r\n"
    // into "\n" while the binary upload of the same file keeps it.
    WriteWholeFile(tmp.File("text"), LocalText(lines));
    // The server's name in the path keeps the files of the different parameters apart.
    std::string base = "work/up-" + GetParam();
    ASSERT_TRUE(FtpPutFile(conn, tmp.File("bin").c_str(), (base + ".bin").c_str(), FTP_TRANSFER_TYPE_BINARY, 0))
        << LastError() << " " << LastResponse();
    ASSERT_TRUE(FtpPutFile(conn, tmp.File("text").c_str(), (base + ".txt").c_str(), FTP_TRANSFER_TYPE_ASCII, 0));
    ASSERT_TRUE(FtpPutFile(conn, tmp.File("text").c_str(), (base + ".raw").c_str(), FTP_TRANSFER_TYPE_BINARY, 0));
    std::string remote = Served(base);
    EXPECT_EQ(ReadWholeFile(remote + ".bin"), binary);
    EXPECT_EQ(ReadWholeFile(remote + ".txt"), lines);  // the server keeps Unix text
    EXPECT_EQ(ReadWholeFile(remote + ".raw"), LocalText(lines));
    auto work = List("work", INTERNET_FLAG_RAW_DATA | INTERNET_FLAG_RELOAD);
    EXPECT_EQ(work["up-" + GetParam() + ".bin"].size, binary.size());
    // A local file that is not there fails before anything is sent.
    EXPECT_FALSE(FtpPutFile(conn, tmp.File("none").c_str(), (base + ".none").c_str(), FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(LastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(PathExists(remote + ".none"));
}

TEST_P(FtpServerTest, ManagesDirectoriesAndFiles) {
    std::string dir = "work/dir-" + GetParam();
    ASSERT_TRUE(FtpCreateDirectory(conn, dir.c_str())) << LastResponse();
    // No reload flag: the new directory has to show up because it was made through this
    // connection, even if "work" was in the cache.
    EXPECT_TRUE(List("work")["dir-" + GetParam()].dir);
    EXPECT_FALSE(FtpCreateDirectory(conn, dir.c_str()));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    EXPECT_EQ(LastResponse().substr(0, 3), "550");
    // The new name holds a space, so the rename and the removal after it also check that a path is
    // not cut at the first blank.
    ASSERT_TRUE(FtpRenameFile(conn, dir.c_str(), (dir + " renamed").c_str())) << LastResponse();
    EXPECT_TRUE(PathExists(Served(dir + " renamed")));
    EXPECT_FALSE(PathExists(Served(dir)));
    ASSERT_TRUE(FtpRemoveDirectory(conn, (dir + " renamed").c_str()));
    EXPECT_FALSE(PathExists(Served(dir + " renamed")));
    // The old name is gone since the rename, so the server has nothing to remove and its refusal
    // is the extended error.
    EXPECT_FALSE(FtpRemoveDirectory(conn, dir.c_str()));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));

    std::string file = "work/file-" + GetParam();
    WriteWholeFile(Served(file), "x");
    ASSERT_TRUE(FtpDeleteFile(conn, file.c_str()));
    EXPECT_FALSE(PathExists(Served(file)));
    EXPECT_FALSE(FtpDeleteFile(conn, file.c_str()));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    EXPECT_EQ(LastResponse().substr(0, 1), "5");
    EXPECT_FALSE(FtpRenameFile(conn, file.c_str(), "work/other"));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
}

TEST_P(FtpServerTest, RefusesLineBreaksBeforeSending) {
    // A line break ends an FTP command, so the rest of this name would reach the server as a
    // second command and delete readme.txt. The cases cover "\r\n", a lone "\n" and a lone "\r",
    // in a path, a directory, the second name of a rename, the user and the password.
    EXPECT_FALSE(FtpDeleteFile(conn, "x\r\nDELE readme.txt"));
    EXPECT_EQ(LastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(FtpSetCurrentDirectory(conn, "docs\nCWD /"));
    EXPECT_EQ(LastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(FtpRenameFile(conn, "readme.txt", "a\rb"));
    EXPECT_EQ(LastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(PathExists(Served("readme.txt")));
    EXPECT_EQ(Connect("user\r\nDELE readme.txt", "x"), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Connect(FtpLogin().user, "x\nDELE readme.txt"), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_INVALID_PARAMETER));
    char dir[260];
    DWORD len = sizeof dir;
    ASSERT_TRUE(FtpGetCurrentDirectory(conn, dir, &len));  // the connection is still in step
    EXPECT_STREQ(dir, "/");
}

TEST_P(FtpServerTest, RefusedAccess) {
    TempDir tmp;
    WriteWholeFile(tmp.File("f"), "data");
    // Refusal is provoked in two ways: by a directory the normal account has no rights to, or, for
    // pyftpdlib, by logging in as the account that may only read.
    if (!IsPyftpdlib()) {
        // The session runs as the test account, which may not write there.
        EXPECT_FALSE(FtpPutFile(conn, tmp.File("f").c_str(), "locked/new.txt", FTP_TRANSFER_TYPE_BINARY, 0));
        EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
        EXPECT_EQ(LastResponse().substr(0, 1), "5");
        EXPECT_FALSE(FtpGetFile(conn, "locked/secret.txt", tmp.File("s").c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
        EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
        EXPECT_FALSE(PathExists(tmp.File("s")));
    } else {
        // A second connection beside conn, closed at the end of the branch because TearDown does
        // not know of it.
        HINTERNET reader = Connect(FtpLogin().readUser, FtpLogin().password);
        ASSERT_NE(reader, nullptr);
        EXPECT_FALSE(FtpPutFile(reader, tmp.File("f").c_str(), "work/new.txt", FTP_TRANSFER_TYPE_BINARY, 0));
        EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
        EXPECT_EQ(LastResponse().substr(0, 3), "550");
        EXPECT_FALSE(FtpDeleteFile(reader, "readme.txt"));
        EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
        InternetCloseHandle(reader);
    }
    EXPECT_FALSE(PathExists(Served("work/new.txt")));
    EXPECT_TRUE(PathExists(Served("readme.txt")));
}

TEST_P(FtpServerTest, LoginFailuresToldApart) {
    // Some servers wait seconds before refusing a login: the attempts run
    // side by side, each on its own thread with its own last error.
    struct Attempt {
        std::string user, password;
        DWORD want;  // 0: the login succeeds
        DWORD got = 0;
        bool connected = false;
    };
    std::vector<Attempt> attempts = {
        {FtpLogin().user, "wrong password", ERROR_INTERNET_INCORRECT_PASSWORD},
        // None of these servers tells an unknown user before the password.
        {"nosuchuser", "x", ERROR_INTERNET_INCORRECT_PASSWORD},
    };
    // vsftpd's user list refuses the name itself.
    if (IsVsftpd()) attempts.push_back({FtpLogin().deniedUser, "x", ERROR_INTERNET_INCORRECT_USER_NAME});
    // Empty user and password: an anonymous login.
    if (IsPyftpdlib()) attempts.push_back({"", "", 0});
    // The threads hold references into attempts, so every push_back has to be done before the
    // first thread starts; a later one could move the elements.
    std::vector<std::thread> threads;
    for (Attempt& a : attempts) {
        threads.emplace_back([this, &a] {
            HINTERNET c = Connect(a.user, a.password);
            // The last error belongs to the thread, so it is stored here and not read after the
            // join. Each thread writes to its own element, and the results are read once all have
            // ended.
            a.got = c ? 0 : LastError();
            a.connected = c != nullptr;
            if (c) InternetCloseHandle(c);
        });
    }
    for (auto& t : threads) t.join();
    for (const Attempt& a : attempts) {
        SCOPED_TRACE("user \"" + a.user + "\"");
        EXPECT_EQ(a.connected, a.want == 0);
        EXPECT_EQ(a.got, a.want);
    }
}

// What the status callback saw: the stages in order, the bytes summed for each direction, and the
// context and thread of the latest call.
struct Recorded {
    std::vector<DWORD> codes;
    DWORD sent = 0, received = 0;
    DWORD_PTR context = 0;
    std::thread::id thread;
};
// Where Record writes. The callback gets no pointer of the test's own, since the context is itself
// under test, so this must point to a live Recorded while events can arrive.
Recorded* recorded;

void Record(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
    recorded->context = context;
    recorded->thread = std::this_thread::get_id();
    // These two statuses carry the number of bytes just moved. They repeat during a transfer, so
    // the numbers are summed and a run of equal codes is kept once: 41, 41, 41, 31 is stored as
    // 41, 31.
    if (status == INTERNET_STATUS_REQUEST_SENT || status == INTERNET_STATUS_RESPONSE_RECEIVED) {
        EXPECT_EQ(length, sizeof(DWORD));
        DWORD n;
        memcpy(&n, info, sizeof n);
        (status == INTERNET_STATUS_REQUEST_SENT ? recorded->sent : recorded->received) += n;
        if (recorded->codes.empty() || recorded->codes.back() != status) recorded->codes.push_back(status);
        return;
    }
    recorded->codes.push_back(status);
}

TEST_P(FtpServerTest, StatusCallbackStagesAndByteCounts) {
    Recorded r;
    recorded = &r;
    // Set on the session before connecting, so the new connection takes it over. Clearing it on
    // the session afterwards does not silence c, whose transfers and closing are still expected in
    // r.
    InternetSetStatusCallback(session, Record);
    HINTERNET c = Connect(FtpLogin().user, FtpLogin().password, 0x1234);
    ASSERT_NE(c, nullptr);
    // The WinINet codes for resolving the name, name resolved, connecting and connected. The
    // login's own traffic must not appear as bytes sent or received.
    EXPECT_EQ(r.codes, (std::vector<DWORD>{10, 11, 20, 21}));
    EXPECT_EQ(r.context, DWORD_PTR(0x1234));
    EXPECT_EQ(r.thread, std::this_thread::get_id());
    InternetSetStatusCallback(session, nullptr);
    // Cleared in place, so recorded still points to it.
    r = Recorded();
    TempDir tmp;
    ASSERT_TRUE(FtpGetFile(c, "binary.bin", tmp.File("b").c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0x55));
    EXPECT_EQ(r.received, 1032u);
    EXPECT_EQ(r.context, DWORD_PTR(0x55));
    ASSERT_TRUE(FtpPutFile(c, tmp.File("b").c_str(), ("work/cb-" + GetParam()).c_str(), FTP_TRANSFER_TYPE_BINARY, 0x66));
    EXPECT_EQ(r.sent, 1032u);
    // The download's 41 comes before the upload's 31. The transfers report the contexts passed to
    // them, 0x55 and 0x66, while closing goes back to the context given at connect.
    EXPECT_EQ(r.codes, (std::vector<DWORD>{41, 31}));
    r.codes.clear();
    InternetCloseHandle(c);
    EXPECT_EQ(r.codes, (std::vector<DWORD>{50, 51}));
    EXPECT_EQ(r.context, DWORD_PTR(0x1234));
}

TEST_P(FtpServerTest, ConnectionsOnSeveralThreads) {
    TempDir tmp;
    std::string want = ReadWholeFile(Served("binary.bin"));
    std::vector<std::thread> threads;
    // One int for each thread, so no two threads write to the same element. A thread that cannot
    // connect leaves its 0, which fails the comparison at the end.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            HINTERNET c = Connect(FtpLogin().user, FtpLogin().password);
            if (!c) return;
            int good = 0;
            for (int i = 0; i < 5; i++) {
                // Thread and round are both in the name, since the threads share one directory and
                // the download fails if its file exists.
                std::string local = tmp.File("t" + std::to_string(t) + "-" + std::to_string(i));
                if (FtpGetFile(c, "binary.bin", local.c_str(), TRUE, 0, FTP_TRANSFER_TYPE_BINARY, 0) &&
                    ReadWholeFile(local) == want)
                    good++;
            }
            InternetCloseHandle(c);
            ok[t] = good;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok, (std::vector<int>{5, 5, 5, 5}));
}

// Bytes received through the status callback; with a non-zero context the
// handle is closed from another thread once 4 MiB came (a cut download).
std::atomic<uint64_t> resumeCounted{0};
// Context 1 asks for the cut; the resumed fetches pass 2, which only counts. The limit is 4194304
// bytes.
void CountOrCut(HINTERNET h, DWORD_PTR context, DWORD status, void* info, DWORD length) {
    if (status != INTERNET_STATUS_RESPONSE_RECEIVED || length != sizeof(DWORD)) return;
    DWORD n;
    memcpy(&n, info, sizeof n);
    resumeCounted += n;
    if (context == 1 && resumeCounted > (4u << 20)) {
        // Taken off first, so that a further block arriving before the handle is closed does not
        // start a second close.
        InternetSetStatusCallback(h, nullptr);
        std::thread([h] { InternetCloseHandle(h); }).detach();
    }
}

// A binary download cut by closing the connection keeps what came beside
// the target; the same file fetched again with a resume is continued from
// there with REST and comes byte for byte, having moved only the rest. A
// file changed on the server since (another time) is fetched whole.
TEST_P(FtpServerTest, ResumesACutBinaryDownload) {
    const DWORD kResume = FTP_TRANSFER_TYPE_BINARY | FTP_TRANSFER_KEEP_PARTIAL | FTP_TRANSFER_RESUME;
    // 24 MiB, so that a cut soon after 4 MiB leaves a good part of the file to fetch.
    std::string data(24 << 20, '\0');
    uint32_t x = 12345;
    // A linear congruential generator with a fixed start; x wraps at 32 bits and its top byte is
    // used. The data is the same in every run and has no short period, so a resume from a wrong
    // offset would not go unnoticed.
    for (char& ch : data) ch = char((x = x * 1103515245u + 12345u) >> 24);
    std::string remote = "work/resume-" + GetParam() + ".bin";
    WriteWholeFile(Served(remote), data);
    zfile::Times t;
    // A fixed date, later replaced by one a year on, so the change can be seen even in a listing
    // that gives old files just a day.
    t.modified = FtpFileTime(2020, 1, 2, 3, 4, 5);
    ASSERT_TRUE(zfile::SetPathTimes(zfile::Path(Served(remote).c_str()), t));
    TempDir tmp;
    std::string local = tmp.File("resume.bin");
    // Uses a connection of its own because the cut destroys it. CountOrCut closes the handle, so
    // it is not closed here. An ASSERT that fails in the lambda leaves the lambda, not the test.
    auto cut = [&] {
        HINTERNET c = Connect(FtpLogin().user, FtpLogin().password);
        ASSERT_NE(c, nullptr);
        InternetSetStatusCallback(c, CountOrCut);
        resumeCounted = 0;
        EXPECT_FALSE(FtpGetFile(c, remote.c_str(), local.c_str(), FALSE, 0, kResume, 1));
        EXPECT_FALSE(PathExists(local));
        EXPECT_EQ(DirectoryNames(tmp.Path()).size(), 1u);  // the partial alone
    };
    cut();
    uint64_t have = 0;
    ASSERT_TRUE(FtpResumableBytes(conn, remote.c_str(), local.c_str(), &have)) << LastError();
    EXPECT_GT(have, 4u << 20);
    EXPECT_LT(have, data.size());
    InternetSetStatusCallback(conn, CountOrCut);
    // Set back before each fetch, since the counter is shared and still holds the bytes of the one
    // before.
    resumeCounted = 0;
    ASSERT_TRUE(FtpGetFile(conn, remote.c_str(), local.c_str(), FALSE, 0, kResume, 2)) << LastError() << " "
                                                                                         << LastResponse();
    // With 5 MiB kept, exactly 19 MiB may arrive. The contents are then compared inside
    // EXPECT_TRUE, so a mismatch does not print 24 MiB.
    EXPECT_EQ(resumeCounted.load(), data.size() - have);
    EXPECT_TRUE(ReadWholeFile(local) == data);
    EXPECT_EQ(DirectoryNames(tmp.Path()), std::vector<std::string>{"resume.bin"});

    // Changed since the cut: the same size, a later time.
    zfile::Remove(zfile::Path(local.c_str()));
    cut();
    // Other bytes at the same size, so the time is what gives the change away. Bytes kept from the
    // old file would spoil the comparison of the contents.
    std::reverse(data.begin(), data.end());
    WriteWholeFile(Served(remote), data);
    t.modified = FtpFileTime(2021, 1, 2, 3, 4, 5);
    ASSERT_TRUE(zfile::SetPathTimes(zfile::Path(Served(remote).c_str()), t));
    ASSERT_TRUE(FtpResumableBytes(conn, remote.c_str(), local.c_str(), &have));
    // A partial that no longer fits is not an error: the call succeeds and reports 0 bytes to
    // continue from.
    EXPECT_EQ(have, 0u);
    resumeCounted = 0;
    ASSERT_TRUE(FtpGetFile(conn, remote.c_str(), local.c_str(), FALSE, 0, kResume, 2));
    EXPECT_EQ(resumeCounted.load(), data.size());
    EXPECT_TRUE(ReadWholeFile(local) == data);
    EXPECT_EQ(DirectoryNames(tmp.Path()), std::vector<std::string>{"resume.bin"});
    // conn is closed later by TearDown and should no longer report to the counter.
    InternetSetStatusCallback(conn, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpServerTest, ::testing::Values("vsftpd", "pyftpdlib", "pyftpdlib-dos", "pure-ftpd", "proftpd"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             // GoogleTest allows letters, digits and underscores in a parameter's
                             // name, so "pyftpdlib-dos" becomes "pyftpdlib_dos". The parameter
                             // itself keeps the hyphen for the lookup in the state file.
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

}  // namespace

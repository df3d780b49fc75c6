// SFTP through the FTP client's handle functions against Debian's OpenSSH
// server (internal-sftp) on 127.0.0.1, which tests/ssh/with_sshd.sh starts
// with fresh host keys and the test account: the host key decisions, the
// listing from the server's attributes (Unicode names, links, a sparse file
// past 4 GiB, UTC times), transfers byte for byte, a cut transfer that
// keeps the old file, renames onto a file, a link deleted without its
// target, and ftpcmd's sftp:// form.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "app/sftp/sftp_client.h"
#include "tests/sftp/sftp_test_util.h"
#include "tests/support/temp_dir.h"

using namespace zinet;

namespace {

std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
    int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

int Port() { return atoi(Env("ZV_SSH_PORT").c_str()); }
std::string Dir() { return Env("ZV_SSH_DIR"); }

// A known_hosts line for the test server from one of its public keys.
std::string KnownLine(const std::string& pub, int port = Port()) {
    std::string key = ReadText(pub);
    std::istringstream in(key);
    std::string type, blob;
    in >> type >> blob;
    return "[127.0.0.1]:" + std::to_string(port) + " " + type + " " + blob + "\n";
}

struct Answers : SftpQuestions {
    SshFrontEnd::HostKeyAnswer answer = SshFrontEnd::Cancel;
    std::vector<SshHostKeyQuestion> asked;
    std::vector<std::string> prompts;
    std::string password;
    SshFrontEnd::HostKeyAnswer AskHostKey(const SshHostKeyQuestion& q) override {
        asked.push_back(q);
        return answer;
    }
    bool AskText(const std::string&, const std::string&, const std::string& prompt, bool, std::string* out) override {
        prompts.push_back(prompt);
        if (password.empty()) return false;
        *out = password;
        return true;
    }
};

class SftpPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (Port() == 0) GTEST_SKIP() << "run through tests/ssh/with_sshd.sh";
        // The developer's own agent stays out of the tests but the agent's.
        unsetenv("SSH_AUTH_SOCK");
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
        known = tmp.File("known_hosts");
        for (const char* t : {"ed25519", "ecdsa", "rsa"}) trusted += KnownLine(Dir() + "/host_" + t + ".pub");
        WriteText(known, trusted);
        // The account's own tree for the test, in the directory it may write.
        root = Dir() + "/shared/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Shell("mkdir -p '" + root + "' && chown zvssh '" + root + "'");
    }
    void TearDown() override {
        if (conn) InternetCloseHandle(conn);
        if (session) InternetCloseHandle(session);
    }
    HINTERNET Connect(const SftpOptions& o, const char* password = nullptr) {
        return SftpConnect(session, "127.0.0.1", static_cast<unsigned short>(Port()), Env("ZV_SSH_USER").c_str(),
                           password ? password : Env("ZV_SSH_PASSWORD").c_str(), 0, o);
    }
    HINTERNET Open() {
        SftpOptions o;
        o.knownHostsPath = known;
        return conn = Connect(o);
    }
    // As the account would make it.
    void Make(const std::string& command) { Shell("cd '" + root + "' && " + command + " && chown -R zvssh ."); }
    std::map<std::string, FIND_DATA> List(const std::string& path) {
        std::map<std::string, FIND_DATA> out;
        FIND_DATA fd;
        HINTERNET f = FtpFindFirstFile(conn, path.c_str(), &fd, INTERNET_FLAG_RELOAD, 0);
        if (!f) return out;
        do {
            std::string whole;
            EXPECT_TRUE(FtpFindFullName(f, &whole));
            out[whole] = fd;
        } while (InternetFindNextFile(f, &fd));
        EXPECT_EQ(LastError(), DWORD(ERROR_NO_MORE_FILES));
        InternetCloseHandle(f);
        return out;
    }

    TempDir tmp;
    HINTERNET session = nullptr, conn = nullptr;
    std::string known, trusted, root;
};

uint64_t Size(const FIND_DATA& fd) { return (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow; }
bool IsDir(const FIND_DATA& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

TEST_F(SftpPeer, HostKeyDecisions) {
    // Unknown: asked, with ssh-keygen's fingerprint of the key shown; no
    // question possible, Cancel: refused; Connect once: in, nothing stored;
    // Accept and remember: stored, then known without a question.
    std::string file = tmp.File("kh_new");
    SftpOptions o;
    o.knownHostsPath = file;
    EXPECT_EQ(Connect(o), nullptr);
    EXPECT_EQ(LastError(), DWORD(SFTP_ERROR_HOST_KEY_REFUSED));
    Answers a;
    o.questions = &a;
    EXPECT_EQ(Connect(o), nullptr);
    EXPECT_EQ(LastError(), DWORD(SFTP_ERROR_HOST_KEY_REFUSED));
    ASSERT_EQ(a.asked.size(), 1u);
    EXPECT_FALSE(a.asked[0].changed);
    EXPECT_EQ(a.asked[0].port, Port());
    EXPECT_EQ(a.asked[0].fingerprint, ReadText(Dir() + "/host_ecdsa.fp"));  // the one libssh2 1.10 picks
    a.answer = SshFrontEnd::ConnectOnce;
    HINTERNET c = Connect(o);
    ASSERT_NE(c, nullptr) << SftpLastFailure();
    InternetCloseHandle(c);
    EXPECT_EQ(ReadText(file), "");
    a.answer = SshFrontEnd::AcceptAndRemember;
    c = Connect(o);
    ASSERT_NE(c, nullptr);
    InternetCloseHandle(c);
    EXPECT_EQ(Shell("ssh-keygen -F '[127.0.0.1]:" + std::to_string(Port()) + "' -f " + file + " | grep -c ecdsa"), "1\n");
    a.asked.clear();
    a.answer = SshFrontEnd::Cancel;
    c = Connect(o);
    ASSERT_NE(c, nullptr);
    InternetCloseHandle(c);
    EXPECT_TRUE(a.asked.empty());

    // Changed: both fingerprints shown; "Accept and remember" is refused
    // and the record stays as it was.
    std::string changed = tmp.File("kh_changed");
    std::string line = KnownLine(Dir() + "/other_ecdsa.pub");
    WriteText(changed, line);
    o.knownHostsPath = changed;
    a.asked.clear();
    a.answer = SshFrontEnd::AcceptAndRemember;
    EXPECT_EQ(Connect(o), nullptr);
    EXPECT_EQ(LastError(), DWORD(SFTP_ERROR_HOST_KEY_CHANGED));
    ASSERT_EQ(a.asked.size(), 1u);
    EXPECT_TRUE(a.asked[0].changed);
    EXPECT_EQ(a.asked[0].storedFingerprint, ReadText(Dir() + "/other_ecdsa.fp"));
    EXPECT_EQ(ReadText(changed), line);
}

TEST_F(SftpPeer, Logins) {
    SftpOptions o;
    o.knownHostsPath = known;
    EXPECT_EQ(Connect(o, "wrong-password"), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_LOGIN_FAILURE));
    // The key file, with no password at all.
    o.keyFile = Dir() + "/user_key";
    HINTERNET c = Connect(o, "");
    ASSERT_NE(c, nullptr) << SftpLastFailure();
    InternetCloseHandle(c);
    // No password given: asked.
    o.keyFile.clear();
    Answers a;
    a.password = Env("ZV_SSH_PASSWORD");
    o.questions = &a;
    c = Connect(o, "");
    ASSERT_NE(c, nullptr) << SftpLastFailure();
    InternetCloseHandle(c);
    EXPECT_FALSE(a.prompts.empty());
}

// The running agent's keys are offered after the key file, as the
// terminal's: one the host refuses is passed over for the next, and a login
// by the agent asks for nothing; turned off, the agent is not asked.
TEST_F(SftpPeer, AgentKeys) {
    std::string sock = tmp.File("agent.sock"), pid = tmp.File("agent.pid");
    ASSERT_EQ(0, system(("ssh-agent -a '" + sock + "' -s | sed -n 's/^SSH_AGENT_PID=\\([0-9]*\\).*/\\1/p' > '" +
                         pid + "'").c_str()));
    struct AgentStop {
        std::string pid;
        ~AgentStop() {
            (void)!system(("kill $(cat '" + pid + "') 2>/dev/null").c_str());
            unsetenv("SSH_AUTH_SOCK");
        }
    } stop{pid};
    setenv("SSH_AUTH_SOCK", sock.c_str(), 1);
    auto add = [&](const std::string& key) {
        return system(("SSH_AUTH_SOCK='" + sock + "' ssh-add -q '" + key + "' 2>/dev/null").c_str());
    };
    Answers a;  // no password to give: a question means the agent did not log in
    SftpOptions o;
    o.knownHostsPath = known;
    o.questions = &a;
    ASSERT_EQ(0, add(Dir() + "/other_ed25519"));
    EXPECT_EQ(Connect(o, ""), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_LOGIN_FAILURE));
    ASSERT_EQ(0, add(Dir() + "/user_key"));
    a.prompts.clear();
    HINTERNET c = Connect(o, "");
    ASSERT_NE(c, nullptr) << SftpLastFailure();
    EXPECT_TRUE(a.prompts.empty());
    char where[512];
    DWORD length = sizeof where;
    EXPECT_TRUE(FtpGetCurrentDirectory(c, where, &length));
    InternetCloseHandle(c);
    o.useAgent = false;
    EXPECT_EQ(Connect(o, ""), nullptr);
    EXPECT_FALSE(a.prompts.empty());
}

TEST_F(SftpPeer, ListsTheServersAttributes) {
    Make("mkdir -p tree/папка tree/sub && printf 12345 > 'tree/café-naïve.txt' && printf ab > tree/日本語.txt && "
         "printf abc > tree/папка/файл.txt && printf 1234 > 'tree/😀 smile.txt' && ln -s sub tree/to-dir && "
         "ln -s café-naïve.txt tree/to-file && ln -s nowhere tree/dangling && truncate -s 5368709243 tree/big.sparse && "
         "touch -d '2020-02-29 12:34:56 UTC' tree/日本語.txt");
    ASSERT_NE(Open(), nullptr) << SftpLastFailure();
    auto items = List(root + "/tree");
    struct Want {
        const char* name;
        bool dir;
        uint64_t size;
    } want[] = {{"café-naïve.txt", false, 5}, {"日本語.txt", false, 2}, {"папка", true, 0},
                {"😀 smile.txt", false, 4},     {"sub", true, 0},          {"to-dir", true, 0},
                {"to-file", false, 5},          {"dangling", false, 7},    {"big.sparse", false, 5368709243ull}};
    EXPECT_EQ(items.size(), sizeof want / sizeof want[0]);
    for (const Want& w : want) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(items.count(w.name), 1u);
        EXPECT_EQ(IsDir(items[w.name]), w.dir);
        EXPECT_EQ(Size(items[w.name]), w.size);
        EXPECT_EQ(items[w.name].dwReserved1 & FIND_DATA_TIME_UTC, DWORD(FIND_DATA_TIME_UTC));
    }
    // 2020-02-29 12:34:56 UTC as a FILETIME.
    const FIND_DATA& t = items["日本語.txt"];
    uint64_t ft = (uint64_t(t.ftLastWriteTime.dwHighDateTime) << 32) | t.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(ft, (1582979696ull + 11644473600ull) * 10000000ull);
    // Relative to the current directory, and a path naming a file.
    ASSERT_TRUE(FtpSetCurrentDirectory(conn, (root + "/tree").c_str()));
    ASSERT_TRUE(FtpSetCurrentDirectory(conn, "папка"));
    char cwd[1024];
    DWORD length = sizeof cwd;
    ASSERT_TRUE(FtpGetCurrentDirectory(conn, cwd, &length));
    EXPECT_EQ(std::string(cwd), root + "/tree/папка");
    auto one = List("файл.txt");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(Size(one["файл.txt"]), 3u);
    EXPECT_EQ(List("").size(), 1u);
    EXPECT_FALSE(FtpSetCurrentDirectory(conn, "файл.txt"));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    EXPECT_FALSE(FtpSetCurrentDirectory(conn, "missing"));
    FIND_DATA fd;
    EXPECT_EQ(FtpFindFirstFile(conn, "missing", &fd, 0, 0), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    // An empty directory is no error of its own.
    Make("mkdir empty");
    EXPECT_EQ(FtpFindFirstFile(conn, (root + "/empty").c_str(), &fd, 0, 0), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_NO_MORE_FILES));
}

std::atomic<uint64_t> counted{0};
void CountBytes(HINTERNET, DWORD_PTR, DWORD status, void* info, DWORD length) {
    if ((status == INTERNET_STATUS_RESPONSE_RECEIVED || status == INTERNET_STATUS_REQUEST_SENT) && length == 4)
        counted += *static_cast<DWORD*>(info);
}

TEST_F(SftpPeer, TransfersByteForByte) {
    ASSERT_NE(Open(), nullptr);
    InternetSetStatusCallback(conn, CountBytes);
    std::string data = RandomBytes(9 << 20 | 12345, 7);
    std::string local = tmp.File("up.bin");
    WriteText(local, data);
    std::string remote = root + "/данные.bin";
    counted = 0;
    ASSERT_TRUE(FtpPutFile(conn, local.c_str(), remote.c_str(), FTP_TRANSFER_TYPE_BINARY, 1)) << LastError();
    EXPECT_EQ(counted.load(), data.size());
    EXPECT_EQ(ReadText(remote), data);
    counted = 0;
    std::string back = tmp.File("back.bin");
    ASSERT_TRUE(FtpGetFile(conn, remote.c_str(), back.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 1));
    EXPECT_EQ(counted.load(), data.size());
    EXPECT_EQ(ReadText(back), data);
    // fail-if-exists keeps what is there; an empty file comes whole too.
    WriteText(back, "mine");
    EXPECT_FALSE(FtpGetFile(conn, remote.c_str(), back.c_str(), TRUE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(LastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadText(back), "mine");
    Make("touch empty");
    ASSERT_TRUE(FtpGetFile(conn, (root + "/empty").c_str(), back.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(ReadText(back), "");
    // A missing file leaves nothing behind.
    EXPECT_FALSE(FtpGetFile(conn, (root + "/missing").c_str(), tmp.File("none").c_str(), FALSE, 0, 0, 0));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    EXPECT_EQ(Shell("ls -A " + tmp.Path()), "back.bin\nknown_hosts\nup.bin\n");
    // The listed size when it is stale: the server's own answer decides.
    EXPECT_TRUE(FtpGetFileSized(conn, remote.c_str(), back.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0, 1000));
    EXPECT_EQ(ReadText(back), data);
    // An upload replacing a file keeps its permissions and leaves no
    // temporary name beside it.
    Shell("chmod 600 '" + remote + "'");
    WriteText(local, "new");
    ASSERT_TRUE(FtpPutFile(conn, local.c_str(), remote.c_str(), FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(ReadText(remote), "new");
    struct stat st;
    ASSERT_EQ(stat(remote.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Shell("ls -A '" + root + "'"), "empty\nданные.bin\n");
}

// Counts the bytes moved and closes the connection from another thread
// once more than 8 MiB went (context non-zero).
struct Cutter {
    static void Count(HINTERNET h, DWORD_PTR ctx, DWORD status, void* info, DWORD length) {
        if (length != 4 || (status != INTERNET_STATUS_RESPONSE_RECEIVED && status != INTERNET_STATUS_REQUEST_SENT))
            return;
        counted += *static_cast<DWORD*>(info);
        if (counted > (8u << 20) && ctx) {
            std::thread([h] { InternetCloseHandle(h); }).detach();
            // Once.
            InternetSetStatusCallback(h, nullptr);
        }
    }
};

TEST_F(SftpPeer, CutTransfersKeepTheOldFile) {
    // 64 MiB both ways, the connection closed from another thread after
    // the first megabytes: the old file on either side stays as it was.
    std::string big = RandomBytes(64 << 20, 3);
    std::string remote = root + "/big.bin", local = tmp.File("big.bin");
    WriteText(remote, big);
    Shell("chown zvssh '" + remote + "'");
    WriteText(local, "old local");
    ASSERT_NE(Open(), nullptr);
    InternetSetStatusCallback(conn, Cutter::Count);
    counted = 0;
    EXPECT_FALSE(FtpGetFile(conn, remote.c_str(), local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 1));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_OPERATION_CANCELLED));
    EXPECT_EQ(ReadText(local), "old local");
    EXPECT_EQ(Shell("ls -A " + tmp.Path()), "big.bin\nknown_hosts\n");
    conn = nullptr;  // closed by the cut

    ASSERT_NE(Open(), nullptr);
    WriteText(local, big);
    WriteText(remote, "old remote");
    InternetSetStatusCallback(conn, Cutter::Count);
    counted = 0;
    EXPECT_FALSE(FtpPutFile(conn, local.c_str(), remote.c_str(), FTP_TRANSFER_TYPE_BINARY, 1));
    EXPECT_EQ(ReadText(remote), "old remote");
    conn = nullptr;
}

// A download cut by closing the connection keeps what came beside the
// target (which stays as it was); the same remote file downloaded again
// fetches only the rest, byte for byte. A remote file that changed since
// the cut, or a file of the partial's name that no cut wrote, is fetched
// whole, and the complete download takes the partial away.
TEST_F(SftpPeer, ResumesACutDownload) {
    const DWORD kResume = FTP_TRANSFER_TYPE_BINARY | FTP_TRANSFER_KEEP_PARTIAL | FTP_TRANSFER_RESUME;
    std::string big = RandomBytes(40 << 20 | 777, 5);
    std::string remote = root + "/big.bin", local = tmp.File("big.bin"), partial = tmp.File(".big.bin.zvpartial");
    Make("true");
    WriteText(remote, big);
    Shell("chown zvssh '" + remote + "' && touch -d '2020-01-02 03:04:05 UTC' '" + remote + "'");
    WriteText(local, "old local");
    auto cut = [&] {
        ASSERT_NE(Open(), nullptr);
        InternetSetStatusCallback(conn, Cutter::Count);
        counted = 0;
        EXPECT_FALSE(FtpGetFile(conn, remote.c_str(), local.c_str(), FALSE, 0, kResume, 1));
        EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_OPERATION_CANCELLED));
        conn = nullptr;  // closed by the cut
        EXPECT_EQ(ReadText(local), "old local");
        EXPECT_EQ(Shell("ls -A " + tmp.Path()), ".big.bin.zvpartial\nbig.bin\nknown_hosts\n");
    };
    // What a resumed download would keep, and the bytes it then fetches.
    auto resume = [&](uint64_t* have) {
        ASSERT_NE(Open(), nullptr);
        InternetSetStatusCallback(conn, CountBytes);
        ASSERT_TRUE(FtpResumableBytes(conn, remote.c_str(), local.c_str(), have));
        counted = 0;
        ASSERT_TRUE(FtpGetFile(conn, remote.c_str(), local.c_str(), FALSE, 0, kResume, 1)) << LastError();
        EXPECT_EQ(Shell("ls -A " + tmp.Path()), "big.bin\nknown_hosts\n");
    };

    cut();
    uint64_t have = 0;
    resume(&have);
    EXPECT_GT(have, 8u << 20);
    EXPECT_LT(have, big.size());
    EXPECT_EQ(counted.load(), big.size() - have);
    EXPECT_TRUE(ReadText(local) == big);

    // Changed on the server since the cut: the same size, another time.
    WriteText(local, "old local");
    cut();
    std::string changed = RandomBytes(big.size(), 6);
    WriteText(remote, changed);
    resume(&have);
    EXPECT_EQ(have, 0u);
    EXPECT_EQ(counted.load(), changed.size());
    EXPECT_TRUE(ReadText(local) == changed);

    // A file of that name that no cut left is not taken for a partial.
    WriteText(partial, std::string(1000, 'x'));
    resume(&have);
    EXPECT_EQ(have, 0u);
    EXPECT_EQ(counted.load(), changed.size());
    EXPECT_TRUE(ReadText(local) == changed);

    // Without the flag a cut keeps nothing (as every other download).
    ASSERT_NE(Open(), nullptr);
    InternetSetStatusCallback(conn, Cutter::Count);
    counted = 0;
    EXPECT_FALSE(FtpGetFile(conn, remote.c_str(), local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 1));
    conn = nullptr;
    EXPECT_EQ(Shell("ls -A " + tmp.Path()), "big.bin\nknown_hosts\n");

    // ftpcmd --resume: a cut one continued from where it stopped.
    WriteText(remote, big);
    WriteText(local, "old local");
    cut();
    int status = -1;
    std::string out = Shell(Env("ZV_FTPCMD") + " --resume --user " + Env("ZV_SSH_USER") + " --password " +
                                Env("ZV_SSH_PASSWORD") + " --known-hosts " + known + " sftp://127.0.0.1:" +
                                std::to_string(Port()) + " get '" + remote + "' '" + local + "' 2>&1",
                            &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("resumed "), std::string::npos) << out;
    EXPECT_TRUE(ReadText(local) == big);
    EXPECT_EQ(Shell("ls -A " + tmp.Path()), "big.bin\nknown_hosts\n");
}

// The local disk failing in the middle of a download (ftpcmd with a file
// size limit of 1 MiB): the download stops with the file layer's error
// instead of hanging or going on, the old file stays, and nothing is kept
// beside it, not even with --resume.
TEST_F(SftpPeer, LocalWriteFailureStopsTheDownload) {
    std::string remote = root + "/big.bin", local = tmp.File("big.bin");
    WriteText(remote, RandomBytes(24 << 20, 8));
    Shell("chown zvssh '" + remote + "'");
    WriteText(local, "old local");
    int status = -1;
    std::string out = Shell("bash -c \"trap '' XFSZ; ulimit -f 2048; exec " + Env("ZV_FTPCMD") +
                                " --resume --user " + Env("ZV_SSH_USER") + " --password " + Env("ZV_SSH_PASSWORD") +
                                " --known-hosts " + known + " sftp://127.0.0.1:" + std::to_string(Port()) + " get '" +
                                remote + "' '" + local + "'\" 2>/dev/null",
                            &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(out.compare(0, 6, "error "), 0) << out;
    EXPECT_EQ(ReadText(local), "old local");
    EXPECT_EQ(Shell("ls -A " + tmp.Path()), "big.bin\nknown_hosts\n");
}

TEST_F(SftpPeer, RenameDeleteAndLinks) {
    Make("mkdir target && printf keep > target/inside.txt && ln -s target link && printf new > a.txt && "
         "printf old > b.txt && mkdir d");
    ASSERT_NE(Open(), nullptr);
    // Onto an existing file: replaced, nothing moved aside is left.
    ASSERT_TRUE(FtpRenameFile(conn, (root + "/a.txt").c_str(), (root + "/b.txt").c_str())) << LastError();
    EXPECT_EQ(ReadText(root + "/b.txt"), "new");
    // Onto a directory: refused, both kept.
    EXPECT_FALSE(FtpRenameFile(conn, (root + "/b.txt").c_str(), (root + "/d").c_str()));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    EXPECT_EQ(ReadText(root + "/b.txt"), "new");
    // A link to a directory lists as a directory, is refused as one (550,
    // as the delete walk expects of a server) and goes as a file; what it
    // points to stays whole.
    auto items = List(root);
    ASSERT_EQ(items.count("link"), 1u);
    EXPECT_TRUE(IsDir(items["link"]));
    EXPECT_FALSE(FtpRemoveDirectory(conn, (root + "/link").c_str()));
    ASSERT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    char reply[256];
    DWORD code = 0, length = sizeof reply;
    ASSERT_TRUE(InternetGetLastResponseInfo(&code, reply, &length));
    EXPECT_EQ(std::string(reply, 3), "550");
    ASSERT_TRUE(FtpDeleteFile(conn, (root + "/link").c_str()));
    EXPECT_EQ(ReadText(root + "/target/inside.txt"), "keep");
    // Directories.
    ASSERT_TRUE(FtpCreateDirectory(conn, (root + "/новая").c_str()));
    EXPECT_FALSE(FtpCreateDirectory(conn, (root + "/новая").c_str()));
    EXPECT_FALSE(FtpRemoveDirectory(conn, (root + "/target").c_str()));  // not empty
    ASSERT_TRUE(FtpRemoveDirectory(conn, (root + "/новая").c_str()));
    EXPECT_EQ(Shell("ls -A '" + root + "'"), "b.txt\nd\ntarget\n");
    FILETIME ft;
    Shell("touch -d '2021-06-01 00:00:00 UTC' '" + root + "/b.txt'");
    ASSERT_TRUE(FtpGetModifiedTime(conn, (root + "/b.txt").c_str(), &ft));
    EXPECT_EQ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, (1622505600ull + 11644473600ull) * 10000000ull);
}

// A server that sends names no directory can hold, and one whose listing
// never ends (fake_sftp_server.py behind a second sshd).
TEST_F(SftpPeer, HostileListings) {
    int fake = atoi(Env("ZV_FAKE_SFTP_PORT").c_str());
    if (fake == 0) GTEST_SKIP() << "run through tests/sftp/with_fake_sftp.sh";
    std::string file = tmp.File("kh_fake");
    std::string lines;
    for (const char* t : {"ed25519", "ecdsa", "rsa"}) lines += KnownLine(Dir() + "/host_" + t + ".pub", fake);
    WriteText(file, lines);
    SftpOptions o;
    o.knownHostsPath = file;
    conn = SftpConnect(session, "127.0.0.1", static_cast<unsigned short>(fake), Env("ZV_SSH_USER").c_str(),
                       Env("ZV_SSH_PASSWORD").c_str(), 0, o);
    ASSERT_NE(conn, nullptr) << SftpLastFailure();
    // "a/b", "..", ".", "../escape", "x\r\ny" and "/abs" are left out.
    auto items = List("/fake/hostile");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->first, "ok.txt");
    EXPECT_EQ(Size(items.begin()->second), 7u);
    // Endless: given up at 64 MB of names, and the connection still works.
    FIND_DATA fd;
    EXPECT_EQ(FtpFindFirstFile(conn, "/fake/endless", &fd, 0, 0), nullptr);
    EXPECT_EQ(LastError(), DWORD(FTP_ERROR_LISTING_TOO_LARGE));
    EXPECT_EQ(List("/fake/hostile").size(), 1u);
}

TEST_F(SftpPeer, FtpcmdOverSftp) {
    Make("printf hello > 'café.txt'");
    std::string cmd = Env("ZV_FTPCMD") + " --user " + Env("ZV_SSH_USER") + " --password " + Env("ZV_SSH_PASSWORD") +
                      " --known-hosts " + known + " sftp://127.0.0.1:" + std::to_string(Port()) + " ";
    int status = -1;
    std::string out = Shell(cmd + "ls '" + root + "' 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(" 5 "), std::string::npos);
    EXPECT_NE(out.find("café.txt"), std::string::npos);
    Shell(cmd + "get '" + root + "/café.txt' " + tmp.File("got"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(tmp.File("got")), "hello");
    // An unknown host is refused: ftpcmd asks nothing.
    out = Shell(Env("ZV_FTPCMD") + " --user " + Env("ZV_SSH_USER") + " --password " + Env("ZV_SSH_PASSWORD") +
                    " --known-hosts " + tmp.File("none") + " sftp://127.0.0.1:" + std::to_string(Port()) + " pwd 2>&1",
                &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("error " + std::to_string(SFTP_ERROR_HOST_KEY_REFUSED)), std::string::npos) << out;
}

}  // namespace

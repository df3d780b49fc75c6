// One SFTP connection: libssh2 in non-blocking mode over the handle
// layer's socket. The library reads through a callback that never waits;
// when it needs bytes that have not come, the call it made returns EAGAIN
// and the connection waits for them here, with the handle's time-out and
// abort flag. So a connection closed from another thread, a silent server
// and a lost one end the call as on an FTP connection.
#include "app/sftp/sftp_client.h"
#include <errno.h>
#include <libssh2.h>
#include <libssh2_sftp.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "app/ftp/ftp_handles.h"
#include "app/ftp/ftp_remote.h"
#include "app/ftp/ftp_socket.h"
#include "app/ssh/ssh_known_hosts.h"
#include "app/ssh/ssh_session.h"
#include "app/ssh/ssh_socket.h"
#include "lib/base/file_system.h"

namespace zinet {

namespace {

// One library call moves this much: libssh2 splits it into requests of
// about 30 KB and keeps them in flight together (its read-ahead and
// write-behind). On loopback with libssh2 1.10, 128 KB, 512 KB and 2 MB
// ran within the noise of each other; 8 MB was slower.
const size_t kTransferBlock = 512 << 10;
// The most a listing may hold in names (as FTP's 64 MB of listing text).
const size_t kMaxListingBytes = 64u << 20;
const uint64_t kEpochOffset = 11644473600ull;  // 1601 to 1970 in seconds
// What the session's own connection is to libssh2: the callbacks move its
// bytes over the handle layer's socket. Any other socket the library
// names is one it opened itself (the agent's).
const libssh2_socket_t kNoRealSocket = libssh2_socket_t(0x3FFFFFF0);

thread_local std::string lastNegotiated, lastFailure;

bool LibraryReady() {
    static bool ready = libssh2_init(0) == 0;
    return ready;
}

void Wipe(std::string& s) {
    for (char& c : s) c = 0;
    s.clear();
}

const char* StatusText(unsigned long status) {
    switch (status) {
    case LIBSSH2_FX_EOF: return "End of file";
    case LIBSSH2_FX_NO_SUCH_FILE: return "No such file or directory";
    case LIBSSH2_FX_PERMISSION_DENIED: return "Permission denied";
    case LIBSSH2_FX_BAD_MESSAGE: return "Bad message";
    case LIBSSH2_FX_OP_UNSUPPORTED: return "Operation unsupported";
    case LIBSSH2_FX_NO_SUCH_PATH: return "No such path";
    case LIBSSH2_FX_FILE_ALREADY_EXISTS: return "File already exists";
    case LIBSSH2_FX_WRITE_PROTECT: return "Write protected";
    case LIBSSH2_FX_NO_SPACE_ON_FILESYSTEM: return "No space left on the file system";
    case LIBSSH2_FX_QUOTA_EXCEEDED: return "Quota exceeded";
    case LIBSSH2_FX_DIR_NOT_EMPTY: return "Directory not empty";
    case LIBSSH2_FX_NOT_A_DIRECTORY: return "Not a directory";
    case LIBSSH2_FX_INVALID_FILENAME: return "Invalid file name";
    case LIBSSH2_FX_LINK_LOOP: return "Too many levels of symbolic links";
    default: return "Failure";
    }
}

// A name that no entry of one directory can have, or one that would lead
// elsewhere: never listed (a server that sends "a/b" or ".." gets nothing
// of it onto the local disk).
bool UsableName(const char* name, size_t length) {
    if (length == 0 || memchr(name, 0, length) || memchr(name, '/', length) || memchr(name, '\r', length) ||
        memchr(name, '\n', length))
        return false;
    return !(length == 1 && name[0] == '.') && !(length == 2 && name[0] == '.' && name[1] == '.');
}

uint64_t FileTime(const LIBSSH2_SFTP_ATTRIBUTES& a) {
    if (!(a.flags & LIBSSH2_SFTP_ATTR_ACMODTIME)) return 0;
    return (uint64_t(a.mtime) + kEpochOffset) * 10000000ull;
}

std::string Parent(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Leaf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& dir, const std::string& leaf) {
    if (dir.empty() || dir == ".") return leaf;
    return dir.back() == '/' ? dir + leaf : dir + "/" + leaf;
}

unsigned long long NameCounter() {
    static std::atomic<unsigned long long> n{0};
    return ++n;
}

// Blocks handed between the network side of a transfer and a thread that
// does its local file's part (the system's copies from and into its cache:
// an eighth of a loopback transfer), so that the disk's work runs beside
// the network's and the encryption's. The producer fills empty blocks and
// passes them on in order; the consumer empties them and gives them back.
class BlockPipe {
public:
    struct Block {
        std::vector<char> bytes;
        size_t length = 0;
    };
    BlockPipe(size_t blockSize, int count) {
        for (int i = 0; i < count; ++i) {
            empty.emplace_back(new Block);
            empty.back()->bytes.resize(blockSize);
        }
    }
    // The producer's next block to fill (waits for one); null once shut.
    Block* TakeEmpty() {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return shut || !empty.empty(); });
        if (shut) return nullptr;
        Block* b = empty.back().release();
        empty.pop_back();
        return b;
    }
    void PutFull(Block* b) { Give(&full, b); }
    // The consumer's next block in order (waits for one); null when the
    // producer ended and every block was taken, or once shut.
    Block* TakeFull() {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return shut || ended || !full.empty(); });
        if (shut || full.empty()) return nullptr;
        Block* b = full.front().release();
        full.pop_front();
        return b;
    }
    void PutEmpty(Block* b) { Give(&empty, b); }
    // The producer has no more blocks.
    void End() { Set(&ended); }
    // Either side gives up: the other's waits end with null.
    void Shut() { Set(&shut); }

private:
    void Give(std::deque<std::unique_ptr<Block>>* to, Block* b) {
        std::lock_guard<std::mutex> lock(m);
        to->emplace_back(b);
        changed.notify_all();
    }
    void Set(bool* flag) {
        std::lock_guard<std::mutex> lock(m);
        *flag = true;
        changed.notify_all();
    }
    std::mutex m;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Block>> empty, full;
    bool ended = false, shut = false;
};

// The local file's side of a transfer on its own thread: writing a
// download's blocks, or reading an upload's ahead. error: the file layer's
// error of a failed read or write (0: none), read after Join.
class FileSide {
public:
    FileSide(zfile::Handle f, bool writing) : file(f), pipe(kTransferBlock, 8) {
        worker = std::thread([this, writing] { writing ? Write() : Read(); });
    }
    ~FileSide() {
        pipe.Shut();
        Join();
    }
    BlockPipe& Pipe() { return pipe; }
    // Waits for the thread (after End or Shut).
    void Join() {
        if (worker.joinable()) worker.join();
    }
    uint32_t error = 0;

private:
    void Write() {
        while (BlockPipe::Block* b = pipe.TakeFull()) {
            if (b->length && !zfile::Write(file, b->bytes.data(), b->length)) {
                error = zfile::LastError();
                pipe.Shut();
            }
            pipe.PutEmpty(b);
        }
    }
    void Read() {
        while (BlockPipe::Block* b = pipe.TakeEmpty()) {
            int64_t n = zfile::Read(file, b->bytes.data(), b->bytes.size());
            b->length = n > 0 ? size_t(n) : 0;
            if (n < 0) error = zfile::kErrReadFault;
            pipe.PutFull(b);
            if (n <= 0) {
                pipe.End();
                return;
            }
        }
    }
    zfile::Handle file;
    BlockPipe pipe;
    std::thread worker;
};

class SftpConnection : public RemoteConnection {
public:
    SftpConnection(net::Socket* s, const std::atomic<bool>* a, const Timeouts* t) : sock(s), abort(a), timeouts(t) {}
    ~SftpConnection() override { End(); }

    bool Open(const char* host, unsigned short port, const char* user, const char* password, const SftpOptions& options);

    bool List(const std::string& path, std::vector<FtpListItem>* items) override;
    bool SetDirectory(const std::string& path) override;
    bool GetDirectory(std::string* path) override;
    bool Get(const std::string& remote, const std::string& local, bool failIfExists, DWORD attributes, DWORD flags,
             int64_t knownSize, Progress* progress) override;
    bool Identity(const std::string& remote, RemoteIdentity* identity) override;
    bool Put(const std::string& local, const std::string& remote, Progress* progress) override;
    bool MakeDirectory(const std::string& path) override;
    bool RemoveDirectory(const std::string& path) override;
    bool Delete(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool ModifiedTime(const std::string& path, uint64_t* utc) override;
    // As short as "TLS 1.3": the status line's part has that room. The
    // algorithms are in SftpLastNegotiated.
    std::string Security() override { return "SSH-2"; }
    void Close() override;

    static ssize_t SendCallback(libssh2_socket_t socket, const void* buffer, size_t length, int flags,
                                void** abstract);
    static ssize_t RecvCallback(libssh2_socket_t socket, void* buffer, size_t length, int flags, void** abstract);
    static void KeyboardCallback(const char* name, int nameLength, const char* instruction, int instructionLength,
                                 int count, const LIBSSH2_USERAUTH_KBDINT_PROMPT* prompts,
                                 LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract);

private:
    // libssh2 said EAGAIN: waits for bytes from the server. False when
    // the connection is lost (the error is kept for the call's failure).
    bool WaitInput();
    void Lose(DWORD error) {
        if (!lostError) lostError = error;
    }
    // A failed library call: the server's refusal (the extended error with
    // a "550" reply) or the lost connection.
    bool Failed(int rc);
    bool Usable() {
        if (lostError) return Fail(lostError == ERROR_INTERNET_OPERATION_CANCELLED ? lostError
                                                                                  : ERROR_INTERNET_CONNECTION_RESET);
        return true;
    }
    template <class F>
    long long Loop(F f) {
        for (;;) {
            drained = false;
            long long rc = f();
            if (rc != LIBSSH2_ERROR_EAGAIN) return rc;
            if (!WaitInput()) return LIBSSH2_ERROR_SOCKET_RECV;
        }
    }
    LIBSSH2_SFTP_HANDLE* OpenHandle(const std::string& path, unsigned long flags, long mode, int type, int* rc);
    int CloseHandle(LIBSSH2_SFTP_HANDLE* h) {
        return int(Loop([&] { return libssh2_sftp_close_handle(h); }));
    }
    int Stat(const std::string& path, bool follow, LIBSSH2_SFTP_ATTRIBUTES* a) {
        return int(Loop([&] {
            return libssh2_sftp_stat_ex(sftp, path.data(), unsigned(path.size()),
                                        follow ? LIBSSH2_SFTP_STAT : LIBSSH2_SFTP_LSTAT, a);
        }));
    }
    int RealPath(const std::string& path, std::string* out);
    int PlainRename(const std::string& from, const std::string& to) {
        return int(Loop([&] {
            return libssh2_sftp_rename_ex(sftp, from.data(), unsigned(from.size()), to.data(), unsigned(to.size()),
                                          LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC |
                                              LIBSSH2_SFTP_RENAME_NATIVE);
        }));
    }
    int Unlink(const std::string& path) {
        return int(Loop([&] { return libssh2_sftp_unlink_ex(sftp, path.data(), unsigned(path.size())); }));
    }
    std::string Resolve(const std::string& path) const {
        if (path.empty()) return cwd;
        if (path[0] == '/') return path;
        return Join(cwd, path);
    }
    bool Authenticate(const char* user, const char* password, const SftpOptions& options);
    bool AgentLogin(const std::string& login);
    bool CheckHostKey(const std::string& host, unsigned short port, const SftpOptions& options);
    std::string LibraryError() const;
    void End();

    net::Socket* sock;
    const std::atomic<bool>* abort;
    const Timeouts* timeouts;
    LIBSSH2_SESSION* ssh = nullptr;
    LIBSSH2_SFTP* sftp = nullptr;
    // Bytes received and not yet read by libssh2: [pendingPos, pendingEnd).
    std::vector<char> pending = std::vector<char>(256 * 1024);
    size_t pendingPos = 0, pendingEnd = 0;
    bool drained = false;  // the socket had nothing during the library call under way
    DWORD lostError = 0;
    std::string cwd;
    // keyboard-interactive answers
    SftpQuestions* questions = nullptr;
    std::string givenPassword;
    bool passwordOffered = false, keyboardCancelled = false;
};

ssize_t SftpConnection::SendCallback(libssh2_socket_t socket, const void* buffer, size_t length, int flags,
                                     void** abstract) {
    if (socket != kNoRealSocket) return ssize_t(SshSocketSend(intptr_t(socket), buffer, length, flags));
    SftpConnection* c = static_cast<SftpConnection*>(*abstract);
    if (c->lostError) return -ECONNRESET;
    net::Result r = c->sock->SendAll(buffer, length, c->timeouts->send);
    if (r == net::Ok) return ssize_t(length);
    c->Lose(r == net::Aborted || c->abort->load() ? ERROR_INTERNET_OPERATION_CANCELLED
            : r == net::TimedOut                  ? ERROR_INTERNET_TIMEOUT
                                                  : ERROR_INTERNET_CONNECTION_RESET);
    return -ECONNRESET;
}

ssize_t SftpConnection::RecvCallback(libssh2_socket_t socket, void* buffer, size_t length, int flags,
                                     void** abstract) {
    if (socket != kNoRealSocket) return ssize_t(SshSocketRecv(intptr_t(socket), buffer, length, flags));
    SftpConnection* c = static_cast<SftpConnection*>(*abstract);
    if (c->pendingPos == c->pendingEnd) {
        // The library asks for a packet's worth at a time; the socket is
        // read in large pieces so that a fast transfer costs few calls.
        if (c->lostError) return -ECONNRESET;
        // The library also reads when it only looks for what may have come
        // (between the requests it sends). Once the socket was found empty
        // during a call, it is not asked again until the call has returned:
        // the library then says what it needs, and the wait is one
        // blocking receive. (Under Wine an empty read costs some 300 us; a
        // transfer made thousands of them.)
        if (c->drained) return -EAGAIN;
        c->pendingPos = c->pendingEnd = 0;
        size_t got = 0;
        net::Result r = c->sock->Receive(c->pending.data(), c->pending.size(), &got, 0);
        if (r == net::TimedOut) {
            c->drained = true;
            return -EAGAIN;
        }
        if (r != net::Ok) {
            c->Lose(r == net::Aborted || c->abort->load() ? ERROR_INTERNET_OPERATION_CANCELLED
                                                          : ERROR_INTERNET_CONNECTION_RESET);
            return r == net::Closed ? 0 : -ECONNRESET;
        }
        c->pendingEnd = got;
    }
    size_t n = std::min(length, c->pendingEnd - c->pendingPos);
    memcpy(buffer, c->pending.data() + c->pendingPos, n);
    c->pendingPos += n;
    return ssize_t(n);
}

void SftpConnection::KeyboardCallback(const char* name, int nameLength, const char* instruction,
                                      int instructionLength, int count, const LIBSSH2_USERAUTH_KBDINT_PROMPT* prompts,
                                      LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract) {
    SftpConnection* c = static_cast<SftpConnection*>(*abstract);
    std::string title(name ? name : "", name ? size_t(nameLength) : 0);
    std::string text(instruction ? instruction : "", instruction ? size_t(instructionLength) : 0);
    if (title.empty()) title = "SSH login";
    for (int i = 0; i < count; ++i) {
        std::string answer;
        std::string prompt(reinterpret_cast<const char*>(prompts[i].text), size_t(prompts[i].length));
        if (count == 1 && !prompts[i].echo && !c->givenPassword.empty() && !c->passwordOffered) {
            // The one hidden prompt of a password login: the password given.
            answer = c->givenPassword;
            c->passwordOffered = true;
        } else if (!c->keyboardCancelled &&
                   (!c->questions || !c->questions->AskText(title, text, prompt, prompts[i].echo != 0, &answer))) {
            c->keyboardCancelled = true;
        }
        responses[i].text = static_cast<char*>(malloc(answer.size() + 1));
        if (responses[i].text) memcpy(responses[i].text, answer.c_str(), answer.size() + 1);
        responses[i].length = responses[i].text ? decltype(responses[i].length)(answer.size()) : 0;
        Wipe(answer);
    }
}

bool SftpConnection::WaitInput() {
    if (lostError) return false;
    if (pendingPos < pendingEnd) return true;
    size_t got = 0;
    net::Result r = sock->Receive(pending.data(), pending.size(), &got, timeouts->receive);
    if (r == net::Ok) {
        pendingPos = 0;
        pendingEnd = got;
        drained = false;
        return true;
    }
    Lose(r == net::Aborted || abort->load() ? ERROR_INTERNET_OPERATION_CANCELLED
         : r == net::TimedOut              ? ERROR_INTERNET_TIMEOUT
                                           : ERROR_INTERNET_CONNECTION_RESET);
    return false;
}

std::string SftpConnection::LibraryError() const { return SshLibraryError(ssh); }

bool SftpConnection::Failed(int rc) {
    if (rc == LIBSSH2_ERROR_SFTP_PROTOCOL && sftp && !lostError) {
        unsigned long status = libssh2_sftp_last_error(sftp);
        SetLastResponse(550, std::string("550 ") + StatusText(status));
        return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    }
    Lose(ERROR_INTERNET_CONNECTION_RESET);
    return Fail(lostError);
}

LIBSSH2_SFTP_HANDLE* SftpConnection::OpenHandle(const std::string& path, unsigned long flags, long mode, int type,
                                                int* rc) {
    for (;;) {
        LIBSSH2_SFTP_HANDLE* h = libssh2_sftp_open_ex(sftp, path.data(), unsigned(path.size()), flags, mode, type);
        if (h) {
            *rc = 0;
            return h;
        }
        int e = libssh2_session_last_errno(ssh);
        if (e != LIBSSH2_ERROR_EAGAIN) {
            *rc = e;
            return nullptr;
        }
        if (!WaitInput()) {
            *rc = LIBSSH2_ERROR_SOCKET_RECV;
            return nullptr;
        }
    }
}

int SftpConnection::RealPath(const std::string& path, std::string* out) {
    std::vector<char> buffer(4096);
    long long n = Loop([&] {
        return libssh2_sftp_symlink_ex(sftp, path.data(), unsigned(path.size()), buffer.data(),
                                       unsigned(buffer.size() - 1), LIBSSH2_SFTP_REALPATH);
    });
    if (n < 0) return int(n);
    out->assign(buffer.data(), size_t(n));
    return 0;
}

bool SftpConnection::CheckHostKey(const std::string& host, unsigned short port, const SftpOptions& options) {
    size_t length = 0;
    int type = 0;
    const char* key = libssh2_session_hostkey(ssh, &length, &type);
    if (!key) {
        lastFailure = "The host showed no host key";
        return Fail(SFTP_ERROR_NEGOTIATION);
    }
    std::string knownPath = options.knownHostsPath.empty() ? DefaultKnownHostsPath() : options.knownHostsPath;
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    KnownHosts known(ssh);
    SshHostKeyQuestion q;
    q.host = name;
    q.port = port;
    q.keyType = SshKeyTypeName(key, length);
    q.fingerprint = SshFingerprint(key, length);
    if (!knownPath.empty() && !known.Load(knownPath)) {
        lastFailure = "Can't read " + knownPath;
        return Fail(SFTP_ERROR_HOST_KEY_REFUSED);
    }
    KnownHosts::Result r =
        knownPath.empty() ? KnownHosts::Unknown : known.Check(name, port, key, length, &q.storedFingerprint);
    if (r == KnownHosts::Match) return true;
    if (r == KnownHosts::Failed) {
        lastFailure = "The host's key cannot be checked (" + q.keyType + ")";
        return Fail(SFTP_ERROR_HOST_KEY_REFUSED);
    }
    q.changed = r == KnownHosts::Changed;
    SshFrontEnd::HostKeyAnswer a = options.questions ? options.questions->AskHostKey(q) : SshFrontEnd::Cancel;
    // A changed key is never stored over the old one, nor taken.
    if (q.changed && a != SshFrontEnd::ConnectOnce) {
        lastFailure = "The host key has changed: connection refused";
        return Fail(SFTP_ERROR_HOST_KEY_CHANGED);
    }
    if (a == SshFrontEnd::Cancel) {
        lastFailure = "Host key not accepted";
        return Fail(SFTP_ERROR_HOST_KEY_REFUSED);
    }
    if (a == SshFrontEnd::AcceptAndRemember && !known.Add(name, port, key, length))
        lastFailure = "Can't write " + knownPath;
    return true;
}

bool SftpConnection::Authenticate(const char* user, const char* password, const SftpOptions& options) {
    std::string login = user ? user : "";
    givenPassword = password ? password : "";
    questions = options.questions;
    struct WipeOnExit {
        std::string& s;
        ~WipeOnExit() { Wipe(s); }
    } wipe{givenPassword};
    char* list = nullptr;
    for (;;) {
        list = libssh2_userauth_list(ssh, login.c_str(), unsigned(login.size()));
        if (list || libssh2_userauth_authenticated(ssh)) break;
        if (libssh2_session_last_errno(ssh) != LIBSSH2_ERROR_EAGAIN || !WaitInput()) {
            lastFailure = "Authentication failed: " + LibraryError();
            return Fail(lostError ? lostError : ERROR_INTERNET_LOGIN_FAILURE);
        }
    }
    if (libssh2_userauth_authenticated(ssh)) return true;
    std::string methods = std::string(",") + list + ",";
    auto allows = [&](const char* m) { return methods.find(std::string(",") + m + ",") != std::string::npos; };
    if (!options.keyFile.empty() && allows("publickey")) {
        bool ok = false;
        std::string key = ReadSshKeyFile(options.keyFile, &ok);
        if (ok) {
            std::string passphrase;
            bool go = true;
            if (SshKeyNeedsPassphrase(key))
                go = options.questions && options.questions->AskText("SSH key", "The key " + options.keyFile +
                                                                                    " is protected.",
                                                                      "Passphrase: ", false, &passphrase);
            std::string pub = SshPublicKeyOfPrivateKey(key);
            if (go) {
                long long rc = Loop([&] {
                    return libssh2_userauth_publickey_frommemory(ssh, login.data(), login.size(),
                                                                 pub.empty() ? nullptr : pub.data(), pub.size(),
                                                                 key.data(), key.size(), passphrase.c_str());
                });
                Wipe(passphrase);
                if (rc == 0) return true;
                if (lostError) return Fail(lostError);
            }
        }
        Wipe(key);
    }
    if (options.useAgent && allows("publickey")) {
        if (AgentLogin(login)) return true;
        if (lostError) return Fail(lostError);
    }
    if (!givenPassword.empty() && allows("password")) {
        long long rc = Loop([&] {
            return libssh2_userauth_password_ex(ssh, login.data(), unsigned(login.size()), givenPassword.data(),
                                                unsigned(givenPassword.size()), nullptr);
        });
        if (rc == 0) return true;
        if (lostError) return Fail(lostError);
    }
    if (allows("keyboard-interactive") && (!givenPassword.empty() || options.questions)) {
        long long rc = Loop([&] {
            return libssh2_userauth_keyboard_interactive_ex(ssh, login.data(), unsigned(login.size()),
                                                            &SftpConnection::KeyboardCallback);
        });
        if (rc == 0) return true;
        if (lostError) return Fail(lostError);
    }
    if (allows("password") && options.questions && !keyboardCancelled) {
        for (int tries = 0; tries < 3; ++tries) {
            std::string asked;
            if (!options.questions->AskText("SSH login", login + "@ password", "Password: ", false, &asked)) break;
            long long rc = Loop([&] {
                return libssh2_userauth_password_ex(ssh, login.data(), unsigned(login.size()), asked.data(),
                                                    unsigned(asked.size()), nullptr);
            });
            Wipe(asked);
            if (rc == 0) return true;
            if (lostError) return Fail(lostError);
        }
    }
    lastFailure = "Authentication failed: " + LibraryError();
    SetLastResponse(530, "530 " + lastFailure);
    return Fail(ERROR_INTERNET_LOGIN_FAILURE);
}

// The running agent's keys in turn until the host takes one. No agent (no
// socket, no pipe) or one without keys: false without a word, and the
// next method is tried.
bool SftpConnection::AgentLogin(const std::string& login) {
    LIBSSH2_AGENT* agent = libssh2_agent_init(ssh);
    if (!agent) return false;
    bool in = false;
    if (libssh2_agent_connect(agent) == 0) {
        if (Loop([&] { return libssh2_agent_list_identities(agent); }) == 0) {
            libssh2_agent_publickey* key = nullptr;
            while (!in && !lostError && libssh2_agent_get_identity(agent, &key, key) == 0)
                in = Loop([&] { return libssh2_agent_userauth(agent, login.c_str(), key); }) == 0;
        }
        libssh2_agent_disconnect(agent);
    }
    libssh2_agent_free(agent);
    return in;
}

bool SftpConnection::Open(const char* host, unsigned short port, const char* user, const char* password,
                          const SftpOptions& options) {
    if (!LibraryReady() || !(ssh = libssh2_session_init_ex(nullptr, nullptr, nullptr, this))) {
        lastFailure = "The SSH library could not start";
        return Fail(ERROR_INTERNET_INTERNAL_ERROR);
    }
    libssh2_session_set_blocking(ssh, 0);
#if LIBSSH2_VERSION_NUM >= 0x010b01
    libssh2_session_callback_set2(ssh, LIBSSH2_CALLBACK_SEND, (libssh2_cb_generic*)&SftpConnection::SendCallback);
    libssh2_session_callback_set2(ssh, LIBSSH2_CALLBACK_RECV, (libssh2_cb_generic*)&SftpConnection::RecvCallback);
#else
    libssh2_session_callback_set(ssh, LIBSSH2_CALLBACK_SEND, (void*)&SftpConnection::SendCallback);
    libssh2_session_callback_set(ssh, LIBSSH2_CALLBACK_RECV, (void*)&SftpConnection::RecvCallback);
#endif
    // The socket value is never used: every byte goes through the callbacks.
    long long rc = Loop([&] { return libssh2_session_handshake(ssh, kNoRealSocket); });
    if (rc) {
        lastFailure = "SSH negotiation failed: " + LibraryError();
        return Fail(lostError ? lostError : SFTP_ERROR_NEGOTIATION);
    }
    std::string names;
    const int methods[] = {LIBSSH2_METHOD_KEX, LIBSSH2_METHOD_HOSTKEY, LIBSSH2_METHOD_CRYPT_CS, LIBSSH2_METHOD_MAC_CS};
    for (int m : methods) {
        const char* name = libssh2_session_methods(ssh, m);
        if (!names.empty()) names += ' ';
        names += name ? name : "?";
    }
    lastNegotiated = names;
    if (!CheckHostKey(host, port, options)) return false;
    if (!Authenticate(user, password, options)) return false;
    for (;;) {
        sftp = libssh2_sftp_init(ssh);
        if (sftp) break;
        if (libssh2_session_last_errno(ssh) != LIBSSH2_ERROR_EAGAIN || !WaitInput()) {
            lastFailure = "The server offers no SFTP: " + LibraryError();
            return Fail(lostError ? lostError : SFTP_ERROR_NO_SFTP);
        }
    }
    int r = RealPath(".", &cwd);
    if (r) return Failed(r);
    lastFailure.clear();
    return true;
}

void SftpConnection::Close() {
    if (!ssh || lostError) return;
    if (sftp) {
        Loop([&] { return libssh2_sftp_shutdown(sftp); });
        sftp = nullptr;
    }
    Loop([&] { return libssh2_session_disconnect(ssh, "Closed by the user"); });
}

void SftpConnection::End() {
    // Nothing more goes to the network: freeing only releases memory.
    Lose(ERROR_INTERNET_CONNECTION_RESET);
    if (sftp) {
        libssh2_sftp_shutdown(sftp);
        sftp = nullptr;
    }
    if (ssh) {
        for (int i = 0; i < 10 && libssh2_session_free(ssh) == LIBSSH2_ERROR_EAGAIN; ++i) {
        }
        ssh = nullptr;
    }
}

bool SftpConnection::List(const std::string& path, std::vector<FtpListItem>* items) {
    if (!Usable()) return false;
    std::string dir = Resolve(path);
    LIBSSH2_SFTP_ATTRIBUTES a;
    memset(&a, 0, sizeof a);
    int rc = Stat(dir, true, &a);
    if (rc) return Failed(rc);
    if (!LIBSSH2_SFTP_S_ISDIR(a.permissions)) {
        // A path that names a file lists that file, as MLST does.
        FtpListItem item;
        item.name = Leaf(dir);
        item.size = (a.flags & LIBSSH2_SFTP_ATTR_SIZE) ? a.filesize : 0;
        item.time = FileTime(a);
        item.utc = true;
        LIBSSH2_SFTP_ATTRIBUTES own;
        if (Stat(dir, false, &own) == 0 && LIBSSH2_SFTP_S_ISLNK(own.permissions)) item.link = item.linkKnown = true;
        items->push_back(item);
        return true;
    }
    LIBSSH2_SFTP_HANDLE* h = OpenHandle(dir, 0, 0, LIBSSH2_SFTP_OPENDIR, &rc);
    if (!h) return Failed(rc);
    std::vector<char> name(65536);
    size_t bytes = 0;
    bool tooLarge = false;
    std::vector<size_t> links;
    for (;;) {
        memset(&a, 0, sizeof a);
        long long n = Loop([&] {
            return libssh2_sftp_readdir_ex(h, name.data(), name.size(), nullptr, 0, &a);
        });
        if (n == 0) break;
        if (n < 0) {
            if (!lostError) CloseHandle(h);
            return Failed(int(n));
        }
        if (!UsableName(name.data(), size_t(n))) continue;
        bytes += size_t(n) + 64;
        if (bytes > kMaxListingBytes) {
            tooLarge = true;
            break;
        }
        FtpListItem item;
        // Names as the server has them: UTF-8 (version 3 servers send the
        // bytes of the name, which are UTF-8 on today's systems).
        item.name.assign(name.data(), size_t(n));
        item.directory = LIBSSH2_SFTP_S_ISDIR(a.permissions);
        item.link = LIBSSH2_SFTP_S_ISLNK(a.permissions);
        item.size = (a.flags & LIBSSH2_SFTP_ATTR_SIZE) && !item.directory ? a.filesize : 0;
        item.time = FileTime(a);
        item.utc = true;
        if (item.link) links.push_back(items->size());
        items->push_back(item);
    }
    rc = CloseHandle(h);
    if (rc && lostError) return Failed(rc);
    if (tooLarge) {
        items->clear();
        return Fail(FTP_ERROR_LISTING_TOO_LARGE);
    }
    // A link lists as what it points to (a directory or a file with its
    // size); one that points nowhere stays a file of its own.
    for (size_t i : links) {
        FtpListItem& item = (*items)[i];
        LIBSSH2_SFTP_ATTRIBUTES t;
        memset(&t, 0, sizeof t);
        rc = Stat(Join(dir, item.name), true, &t);
        if (rc) {
            if (lostError) return Failed(rc);
            continue;
        }
        item.linkKnown = true;
        item.directory = LIBSSH2_SFTP_S_ISDIR(t.permissions);
        item.size = (t.flags & LIBSSH2_SFTP_ATTR_SIZE) && !item.directory ? t.filesize : 0;
    }
    if (items->empty()) return Fail(ERROR_NO_MORE_FILES);
    return true;
}

bool SftpConnection::SetDirectory(const std::string& path) {
    if (!Usable()) return false;
    std::string real;
    int rc = RealPath(Resolve(path), &real);
    if (rc) return Failed(rc);
    LIBSSH2_SFTP_ATTRIBUTES a;
    memset(&a, 0, sizeof a);
    rc = Stat(real, true, &a);
    if (rc) return Failed(rc);
    if (!LIBSSH2_SFTP_S_ISDIR(a.permissions)) {
        SetLastResponse(550, "550 Not a directory");
        return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    }
    cwd = real;
    return true;
}

bool SftpConnection::GetDirectory(std::string* path) {
    if (!Usable()) return false;
    *path = cwd;
    return true;
}

namespace {

// What a partial records of the remote file: its size and mtime in
// seconds (the server's attributes; none without both).
RemoteIdentity IdentityOf(const LIBSSH2_SFTP_ATTRIBUTES& a) {
    RemoteIdentity id;
    if ((a.flags & LIBSSH2_SFTP_ATTR_SIZE) && (a.flags & LIBSSH2_SFTP_ATTR_ACMODTIME)) {
        id.size = a.filesize;
        id.time = a.mtime ? a.mtime : 1;
    }
    return id;
}

}  // namespace

bool SftpConnection::Identity(const std::string& remote, RemoteIdentity* identity) {
    if (!Usable()) return false;
    LIBSSH2_SFTP_ATTRIBUTES a;
    memset(&a, 0, sizeof a);
    int rc = Stat(Resolve(remote), true, &a);
    if (rc) return Failed(rc);
    *identity = IdentityOf(a);
    return true;
}

bool SftpConnection::Get(const std::string& remote, const std::string& local, bool failIfExists, DWORD attributes,
                         DWORD flags, int64_t knownSize, Progress* progress) {
    if (!Usable()) return false;
    std::string path = Resolve(remote);
    int rc = 0;
    LIBSSH2_SFTP_HANDLE* h = OpenHandle(path, LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE, &rc);
    if (!h) return Failed(rc);
    struct RemoteHandle {
        SftpConnection* c;
        LIBSSH2_SFTP_HANDLE* h;
        ~RemoteHandle() {
            if (h && !c->lostError) c->CloseHandle(h);
        }
    } remoteHandle{this, h};
    // The size the whole file must have: the caller's listed one, else the
    // server's own now.
    LIBSSH2_SFTP_ATTRIBUTES a;
    memset(&a, 0, sizeof a);
    rc = int(Loop([&] { return libssh2_sftp_fstat_ex(h, &a, 0); }));
    if (rc) return Failed(rc);
    bool sizeFromServer = knownSize <= 0;
    bool sizeKnown = knownSize > 0 || (a.flags & LIBSSH2_SFTP_ATTR_SIZE);
    uint64_t expected = knownSize > 0 ? uint64_t(knownSize) : a.filesize;
    RemoteIdentity identity = IdentityOf(a);

    std::string temp = zfile::TemporaryBeside(local);
    bool durable = (attributes & FILE_FLAG_WRITE_THROUGH) != 0;
    unsigned openFlags = zfile::kSequential | zfile::kShareNone | zfile::kHidden | (durable ? 0u : unsigned(zfile::kTemporary));
    // A resumed download continues the partial of this same remote file
    // (any other is not taken); the rest is fetched from its end.
    uint64_t received = 0;
    zfile::Handle file = zfile::kNoHandle;
    if (flags & FTP_TRANSFER_RESUME) file = ClaimPartial(local, temp, identity, openFlags, &received);
    if (file != zfile::kNoHandle) {
        libssh2_sftp_seek64(h, received);
    } else {
        file = zfile::Open(zfile::Utf8Path(temp), zfile::kCreateNew, openFlags);
        if (file == zfile::kNoHandle) return Fail(zfile::LastError());
    }
    struct Cleanup {
        zfile::Handle& f;
        std::string& path;
        bool keep = false;
        ~Cleanup() {
            if (f != zfile::kNoHandle) zfile::Close(f);
            if (!keep) zfile::Remove(zfile::Utf8Path(path));
        }
    } cleanup{file, temp};
    // (Destroyed before the cleanup: every write has ended when the file
    // is closed or kept.)
    FileSide writer(file, true);
    BlockPipe& pipe = writer.Pipe();
    // All written, or the file layer's error.
    auto flushed = [&] {
        pipe.End();
        writer.Join();
        return writer.error == 0;
    };
    // A download cut by the network, a time-out or the user keeps what it
    // has for a resume when the caller asks; the target is untouched. Not
    // when the local disk failed.
    auto cut = [&](bool failed) {
        if (!flushed() || !failed || !(flags & FTP_TRANSFER_KEEP_PARTIAL) || received == 0) return false;
        if (KeepPartial(&file, temp, local, received, identity)) cleanup.keep = true;
        return false;
    };

    for (;;) {
        BlockPipe::Block* block = pipe.TakeEmpty();
        if (!block) {
            writer.Join();
            return Fail(writer.error);
        }
        long long n = Loop([&] { return libssh2_sftp_read(h, block->bytes.data(), block->bytes.size()); });
        block->length = n > 0 ? size_t(n) : 0;
        pipe.PutFull(block);
        if (n == 0) break;
        if (n < 0) {
            Failed(int(n));
            return cut(true);
        }
        received += uint64_t(n);
        if (progress) progress->Received(size_t(n));
    }
    if (!flushed()) return Fail(writer.error);
    rc = CloseHandle(h);
    remoteHandle.h = nullptr;
    if (rc) return Failed(rc);
    if (sizeKnown && received != expected) {
        // Cut short (or run long): a listed size may be older than the
        // file, so the server's answer now decides.
        bool confirmed = false;
        if (!sizeFromServer) {
            LIBSSH2_SFTP_ATTRIBUTES now;
            memset(&now, 0, sizeof now);
            rc = Stat(path, true, &now);
            if (rc && lostError) return Failed(rc);
            confirmed = rc == 0 && (now.flags & LIBSSH2_SFTP_ATTR_SIZE) && now.filesize == received;
        }
        if (!confirmed) {
            Fail(ERROR_INTERNET_CONNECTION_RESET);
            return cut(received < identity.size);
        }
    }
    if (durable && !zfile::Flush(file)) return Fail(zfile::LastError());
    bool closed = zfile::Close(file);
    file = zfile::kNoHandle;
    if (!closed) return Fail(zfile::LastError());
    uint32_t keep = attributes & (zfile::kAttrReadOnly | zfile::kAttrHidden | zfile::kAttrSystem | zfile::kAttrArchive);
    if (!zfile::SetAttributes(zfile::Utf8Path(temp), keep ? keep : zfile::kAttrNormal)) return Fail(zfile::LastError());
    if (!zfile::Rename(zfile::Utf8Path(temp), zfile::Utf8Path(local), !failIfExists)) return Fail(zfile::LastError());
    cleanup.keep = true;
    // The target is whole: a partial of it left by an earlier cut is of
    // no more use.
    RemovePartial(local);
    return true;
}

bool SftpConnection::Put(const std::string& local, const std::string& remote, Progress* progress) {
    if (!Usable()) return false;
    zfile::Handle file = zfile::Open(zfile::Utf8Path(local), zfile::kRead, zfile::kSequential);
    if (file == zfile::kNoHandle) return Fail(zfile::LastError());
    struct LocalHandle {
        zfile::Handle h;
        ~LocalHandle() { zfile::Close(h); }
    } localHandle{file};
    std::string target = Resolve(remote);
    // The data goes under a temporary name beside the target, which takes
    // the target's place only when all of it is there: a cut upload leaves
    // the old file as it was.
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".zvpart-%llu", NameCounter());
    std::string temp = Join(Parent(target), "." + Leaf(target) + suffix);
    long mode = LIBSSH2_SFTP_S_IRUSR | LIBSSH2_SFTP_S_IWUSR | LIBSSH2_SFTP_S_IRGRP | LIBSSH2_SFTP_S_IROTH;
    LIBSSH2_SFTP_ATTRIBUTES old;
    memset(&old, 0, sizeof old);
    bool replacing = Stat(target, true, &old) == 0 && LIBSSH2_SFTP_S_ISREG(old.permissions);
    if (lostError) return Usable();
    int rc = 0;
    LIBSSH2_SFTP_HANDLE* h = OpenHandle(temp, LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_EXCL, mode,
                                        LIBSSH2_SFTP_OPENFILE, &rc);
    if (!h) return Failed(rc);
    struct RemoteTemp {
        SftpConnection* c;
        LIBSSH2_SFTP_HANDLE* h;
        std::string& path;
        bool keep = false;
        ~RemoteTemp() {
            if (c->lostError) return;
            if (h) c->CloseHandle(h);
            if (!keep) c->Unlink(path);
        }
    } remoteTemp{this, h, temp};
    // The file is read ahead on a thread of its own while the blocks read
    // go out.
    FileSide reader(file, false);
    BlockPipe& pipe = reader.Pipe();
    for (;;) {
        BlockPipe::Block* block = pipe.TakeFull();
        if (!block) break;
        size_t n = block->length, at = 0;
        while (at < n) {
            long long w = Loop([&] { return libssh2_sftp_write(h, block->bytes.data() + at, n - at); });
            if (w < 0) {
                pipe.PutEmpty(block);
                return Failed(int(w));
            }
            at += size_t(w);
            if (progress) progress->Sent(size_t(w));
        }
        pipe.PutEmpty(block);
    }
    reader.Join();
    if (reader.error) return Fail(reader.error);
    if (replacing && (old.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS)) {
        // The new file keeps the old one's permissions.
        LIBSSH2_SFTP_ATTRIBUTES p;
        memset(&p, 0, sizeof p);
        p.flags = LIBSSH2_SFTP_ATTR_PERMISSIONS;
        p.permissions = old.permissions & 07777;
        Loop([&] { return libssh2_sftp_fstat_ex(h, &p, 1); });
    }
    rc = CloseHandle(h);
    remoteTemp.h = nullptr;
    if (rc) return Failed(rc);
    if (!Rename(temp, target)) return false;
    remoteTemp.keep = true;
    return true;
}

bool SftpConnection::MakeDirectory(const std::string& path) {
    if (!Usable()) return false;
    std::string p = Resolve(path);
    int rc = int(Loop([&] { return libssh2_sftp_mkdir_ex(sftp, p.data(), unsigned(p.size()), 0755); }));
    return rc == 0 || Failed(rc);
}

bool SftpConnection::RemoveDirectory(const std::string& path) {
    if (!Usable()) return false;
    std::string p = Resolve(path);
    // A link to a directory is no directory here: refused, so that callers
    // remove it as a file and never empty what it points to.
    LIBSSH2_SFTP_ATTRIBUTES a;
    memset(&a, 0, sizeof a);
    int rc = Stat(p, false, &a);
    if (rc) return Failed(rc);
    if (!LIBSSH2_SFTP_S_ISDIR(a.permissions)) {
        SetLastResponse(550, "550 Not a directory");
        return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    }
    rc = int(Loop([&] { return libssh2_sftp_rmdir_ex(sftp, p.data(), unsigned(p.size())); }));
    return rc == 0 || Failed(rc);
}

bool SftpConnection::Delete(const std::string& path) {
    if (!Usable()) return false;
    // SFTP's remove takes a link itself away, never its target.
    int rc = Unlink(Resolve(path));
    return rc == 0 || Failed(rc);
}

bool SftpConnection::Rename(const std::string& fromPath, const std::string& toPath) {
    if (!Usable()) return false;
    std::string from = Resolve(fromPath), to = Resolve(toPath);
    int rc = PlainRename(from, to);
    if (rc == 0) return true;
    if (lostError || rc != LIBSSH2_ERROR_SFTP_PROTOCOL) return Failed(rc);
    unsigned long status = libssh2_sftp_last_error(sftp);
    // Version 3 refuses to rename onto an existing name. A file that is
    // replaced (as FTP's RNTO does) is first moved aside under a temporary
    // name, and moved back if the new one cannot take its place: at no
    // moment is the old file gone while the new one is not in place.
    LIBSSH2_SFTP_ATTRIBUTES a, b;
    memset(&a, 0, sizeof a);
    memset(&b, 0, sizeof b);
    if (Stat(to, false, &a) != 0 || LIBSSH2_SFTP_S_ISDIR(a.permissions) || Stat(from, false, &b) != 0 ||
        LIBSSH2_SFTP_S_ISDIR(b.permissions)) {
        if (lostError) return Failed(LIBSSH2_ERROR_SOCKET_RECV);
        SetLastResponse(550, std::string("550 ") + StatusText(status));
        return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    }
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".zvold-%llu", NameCounter());
    std::string aside = Join(Parent(to), "." + Leaf(to) + suffix);
    rc = PlainRename(to, aside);
    if (rc) return Failed(rc);
    rc = PlainRename(from, to);
    if (rc) {
        bool lost = lostError != 0;
        if (!lost) PlainRename(aside, to);
        return Failed(rc);
    }
    Unlink(aside);
    if (lostError) return Failed(LIBSSH2_ERROR_SOCKET_RECV);
    return true;
}

bool SftpConnection::ModifiedTime(const std::string& path, uint64_t* utc) {
    if (!Usable()) return false;
    LIBSSH2_SFTP_ATTRIBUTES a;
    memset(&a, 0, sizeof a);
    int rc = Stat(Resolve(path), true, &a);
    if (rc) return Failed(rc);
    if (!(a.flags & LIBSSH2_SFTP_ATTR_ACMODTIME)) {
        SetLastResponse(550, "550 No modification time");
        return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    }
    *utc = FileTime(a);
    return true;
}

RemoteConnection* Make(net::Socket* socket, const std::atomic<bool>* abort, const Timeouts* timeouts, const char* host,
                       unsigned short port, const char* user, const char* password, const void* options) {
    SftpOptions defaults;
    const SftpOptions& o = options ? *static_cast<const SftpOptions*>(options) : defaults;
    std::unique_ptr<SftpConnection> c(new SftpConnection(socket, abort, timeouts));
    if (!c->Open(host, port, user, password, o)) {
        DWORD e = LastError();
        c.reset();
        SetError(e);
        return nullptr;
    }
    return c.release();
}

}  // namespace

void SftpRegister() { RegisterRemoteService(INTERNET_SERVICE_SFTP, &Make, INTERNET_DEFAULT_SFTP_PORT); }

HINTERNET SftpConnect(HINTERNET session, const char* server, unsigned short port, const char* user,
                      const char* password, DWORD_PTR context, const SftpOptions& options) {
    SftpRegister();
    lastFailure.clear();
    lastNegotiated.clear();
    return RemoteConnect(session, server, port, user, password, INTERNET_SERVICE_SFTP, context, &options);
}

std::string SftpLastNegotiated() { return lastNegotiated; }
std::string SftpLastFailure() { return lastFailure; }

}  // namespace zinet

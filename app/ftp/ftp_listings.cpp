// Listings: MLSD, MLST or LIST read over the data channel, parsed into
// items, links probed, kept in the connection's cache, and handed out one
// item per call through a find handle.
#include <algorithm>
#include <memory>
#include <string.h>
#include <time.h>
#include "app/ftp/ftp_connection.h"

namespace zinet {

namespace {

const size_t kMaxListing = 512u * 1024 * 1024;

FtpToday Today() {
    time_t now = time(nullptr);
    struct tm t;
#ifdef _WIN32
    gmtime_s(&t, &now);
#else
    gmtime_r(&now, &t);
#endif
    return FtpToday{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

void ParseListing(const std::string& text, bool mlsd, std::vector<FtpListItem>* items) {
    FtpToday today = Today();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t len = end - pos;
        if (len > 0 && text[pos + len - 1] == '\r') len--;
        FtpListItem item;
        bool ok = mlsd ? FtpParseMlsdLine(text.data() + pos, len, &item)
                       : FtpParseListLine(text.data() + pos, len, today, &item);
        if (ok) items->push_back(std::move(item));
        pos = end + 1;
    }
}

std::string JoinRemote(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

void FillFindData(const FtpListItem& item, FIND_DATA* fd) {
    memset(fd, 0, sizeof *fd);
    fd->dwFileAttributes = item.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    fd->ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(item.time);
    fd->ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(item.time >> 32);
    fd->ftCreationTime = fd->ftLastWriteTime;
    fd->nFileSizeLow = static_cast<DWORD>(item.size);
    fd->nFileSizeHigh = static_cast<DWORD>(item.size >> 32);
    size_t n = std::min(item.name.size(), sizeof fd->cFileName - 1);
    memcpy(fd->cFileName, item.name.data(), n);
}

}  // namespace

struct Find : Handle {
    Find() : Handle(kFind) {}
    ~Find() override {
        if (connection) {
            Find* self = this;
            connection->openFind.compare_exchange_strong(self, nullptr);
            Release(connection);
        }
    }
    Connection* connection = nullptr;  // counted
    std::vector<FtpListItem> items;
    size_t next = 0;
};

bool Connection::ReadListing(const std::string& command, std::string* out) {
    out->clear();
    bool finished;
    if (!OpenData()) return false;
    if (!StartTransfer(command, &finished)) return false;
    if (finished) return true;
    char buf[65536];
    for (;;) {
        size_t got = 0;
        net::Result r = data.Receive(buf, sizeof buf, &got, timeouts.dataReceive);
        if (r == net::Closed) break;
        if (r != net::Ok) return SocketFail(r);
        if (out->size() + got > kMaxListing) return SocketFail(net::Closed);
        out->append(buf, got);
    }
    CloseData();
    return FinishTransfer();
}

// A link's listing does not say what it points to: entering it tells.
bool Connection::ResolveLinks(const std::string& path, std::vector<FtpListItem>* items) {
    std::string home;
    bool haveHome = false;
    for (FtpListItem& item : *items) {
        if (!item.link || item.linkKnown) continue;
        if (!haveHome) {
            FtpReply pwd;
            if (!Simple("PWD", &pwd)) return false;
            if (!FtpParseQuoted(pwd.text, &home)) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
            haveHome = true;
        }
        FtpReply reply;
        if (!Command("CWD " + JoinRemote(path, item.name), &reply)) return false;
        item.directory = reply.code >= 200 && reply.code < 300;
        item.linkKnown = true;
        if (item.directory && !Simple("CWD " + home)) return false;
    }
    return true;
}

bool Connection::List(const std::string& path, bool reload, std::vector<FtpListItem>* items) {
    std::string key = path.size() && path[0] == '/' ? path : std::to_string(cwdGeneration) + ":" + path;
    if (!reload) {
        auto it = cache.find(key);
        if (it != cache.end()) {
            *items = it->second;
            return true;
        }
    }
    items->clear();
    std::string text;
    if (mlsd) {
        if (!ReadListing(path.empty() ? "MLSD" : "MLSD " + path, &text)) {
            if (LastError() != ERROR_INTERNET_EXTENDED_ERROR || path.empty()) return false;
            // MLSD lists directories only; MLST describes a file.
            FtpReply reply;
            if (!Simple("MLST " + path, &reply)) return false;
            size_t pos = 0;
            while (pos < reply.text.size()) {
                size_t nl = reply.text.find("\r\n", pos);
                if (nl == std::string::npos) break;
                if (reply.text[pos] == ' ') {
                    FtpListItem item;
                    if (FtpParseMlsdLine(reply.text.data() + pos, nl - pos, &item)) items->push_back(item);
                }
                pos = nl + 2;
            }
        } else {
            ParseListing(text, true, items);
        }
    } else {
        if (!ReadListing(path.empty() ? "LIST" : "LIST " + path, &text)) return false;
        ParseListing(text, false, items);
    }
    if (!ResolveLinks(path, items)) return false;
    cache[key] = *items;
    return true;
}

HINTERNET FtpFindFirstFile(HINTERNET connection, const char* search, FIND_DATA* data, DWORD flags,
                           DWORD_PTR context) {
    Call call(connection);
    if (!call.conn) return nullptr;
    Connection* c = call.conn.p;
    std::string path = search ? search : "";
    if (HasLineBreak(path.c_str())) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (c->openFind.load()) {
        Fail(ERROR_FTP_TRANSFER_IN_PROGRESS);
        return nullptr;
    }
    if (!c->Usable()) return nullptr;
    std::unique_ptr<Find> f(new Find);
    if (!c->List(path, (flags & INTERNET_FLAG_RELOAD) != 0, &f->items)) return nullptr;
    if (f->items.empty()) {
        Fail(ERROR_NO_MORE_FILES);
        return nullptr;
    }
    if (data) FillFindData(f->items[0], data);
    f->next = 1;
    c->refs++;
    f->connection = c;
    c->openFind = f.get();
    SetError(0);
    return Register(f.release());
}

BOOL InternetFindNextFile(HINTERNET find, void* data) {
    Ref<Find> f(find, kFind);
    if (!f) return FALSE;
    if (f->next >= f->items.size()) return Fail(ERROR_NO_MORE_FILES);
    if (data) FillFindData(f->items[f->next], static_cast<FIND_DATA*>(data));
    f->next++;
    return TRUE;
}

}  // namespace zinet

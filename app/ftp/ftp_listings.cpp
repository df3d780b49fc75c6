// Listings: MLSD, MLST or LIST read over the data channel and parsed as they
// arrive, links probed, kept in the connection's cache by directory, and
// handed out one item per call through a find handle.
#include <algorithm>
#include <memory>
#include <string.h>
#include <time.h>
#include "app/ftp/ftp_connection.h"

namespace zinet {

namespace {

// Beyond this a listing is no directory of a real server.
const size_t kMaxListing = 64u * 1024 * 1024;

// The date in UTC. Both calls fill the local struct, so threads share no static buffer; tm_year
// counts from 1900 and tm_mon from 0.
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

// No entry of one directory can carry these in its name: a server that
// sends them is lying, and such a name must not reach a path or a command.
bool UsableName(const std::string& name) {
    // The explicit length 4 brings the null byte into the set; without it the string would end
    // before that byte.
    return !name.empty() && name.find_first_of(std::string("/\r\n\0", 4)) == std::string::npos;
}

// Parses the complete lines of text from *pos on and moves *pos past them;
// with last, the rest counts as a line too.
void ParseLines(const std::string& text, size_t* pos, bool last, bool mlsd, const FtpToday& today,
                std::vector<FtpListItem>* items) {
    size_t p = *pos;
    while (p < text.size()) {
        size_t nl = text.find('\n', p);
        // An unfinished line stays in text, and *pos stops at its start, until more data or the
        // last call completes it.
        if (nl == std::string::npos && !last) break;
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t len = end - p;
        if (len > 0 && text[p + len - 1] == '\r') len--;
        FtpListItem item;
        bool ok = mlsd ? FtpParseMlsdLine(text.data() + p, len, &item)
                       : FtpParseListLine(text.data() + p, len, today, &item);
        // Lines that do not parse, such as "total 12", are dropped without failing the listing.
        if (ok && UsableName(item.name)) items->push_back(std::move(item));
        // After a last line with no newline this is one past the end, hence the clamp below.
        p = end + 1;
    }
    *pos = p < text.size() ? p : text.size();
}

// An empty dir gives the bare name, which the server resolves against its current directory. A
// trailing slash is not doubled, so "/" and "a" give "/a".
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
    if (item.utc) fd->dwReserved1 = FIND_DATA_TIME_UTC;
    if (item.replaced) fd->dwReserved1 |= FIND_DATA_NAME_REPLACED;
    size_t n = std::min(item.name.size(), sizeof fd->cFileName - 1);
    // A cut name ends at a whole UTF-8 character.
    if (n < item.name.size())
        while (n > 0 && (static_cast<unsigned char>(item.name[n]) & 0xC0) == 0x80) n--;
    memcpy(fd->cFileName, item.name.data(), n);
}

}  // namespace

// One open enumeration. It holds a counted reference to its connection, so the connection outlives
// it, and the connection's openFind points back to it while it exists.
struct Find : Handle {
    Find() : Handle(kFind) {}
    ~Find() override {
        if (connection) {
            Find* self = this;
            // Cleared only if it still points here. The exchange overwrites its first argument on
            // failure, hence the local copy of this. It must come before Release, which may free
            // the connection.
            connection->openFind.compare_exchange_strong(self, nullptr);
            Release(connection);
        }
    }
    Connection* connection = nullptr;  // counted
    Listing items;
    // Index of the item FindNext returns next; FindFirst hands out item 0 itself and sets this to
    // 1.
    size_t next = 0;
};

bool Connection::ReadListing(const std::string& command, std::vector<FtpListItem>* items) {
    items->clear();
    bool finished;
    if (!OpenData()) return false;
    if (!StartTransfer(command, &finished)) return false;
    if (finished) return true;
    // Lines are parsed as they arrive; only the unfinished last one waits.
    FtpToday today = Today();
    std::string text;
    size_t total = 0;
    char buf[65536];
    for (;;) {
        size_t got = 0;
        net::Result r = data.Receive(buf, sizeof buf, &got, timeouts.dataReceive);
        if (r == net::Closed) break;
        if (r != net::Ok) return DataFailed(r);
        total += got;
        if (total > kMaxListing) {
            // No directory is that large: the listing is dropped, and the
            // server's final reply read, so the connection stays usable.
            CloseData();
            FinishTransfer();
            return Fail(FTP_ERROR_LISTING_TOO_LARGE);
        }
        text.append(buf, got);
        size_t pos = 0;
        ParseLines(text, &pos, false, mlsd, today, items);
        text.erase(0, pos);
    }
    size_t pos = 0;
    ParseLines(text, &pos, true, mlsd, today, items);
    // Names are decoded once, here, from the connection's character set.
    for (FtpListItem& item : *items) DecodeItem(&item);
    CloseData();
    return FinishTransfer();
}

// A link's listing does not say what it points to: entering it tells.
bool Connection::ResolveLinks(const std::string& path, std::vector<FtpListItem>* items) {
    std::string home;
    bool haveHome = false;
    for (FtpListItem& item : *items) {
        if (!item.link || item.linkKnown) continue;
        // PWD is sent once, and not at all when the listing has no links to probe.
        if (!haveHome) {
            FtpReply pwd;
            if (!Simple("PWD", &pwd)) return false;
            if (!FtpParseQuoted(pwd.text, &home)) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
            haveHome = true;
        }
        std::string target = JoinRemote(path, item.name);
        if (HasLineBreak(target.c_str())) {  // never a second command inside the first
            item.linkKnown = true;
            continue;
        }
        FtpReply reply;
        if (!Command("CWD " + target, &reply)) return false;
        // A refused CWD is an answer, not an error: the link counts as a file, also when its
        // target is missing. Only a failed command stops the listing.
        item.directory = reply.code >= 200 && reply.code < 300;
        item.linkKnown = true;
        // Goes back at once: path may be relative, and the next target would otherwise be looked
        // up inside this link.
        if (item.directory && !Simple("CWD " + home)) return false;
    }
    return true;
}

// Finds the absolute path a listing is cached under. An empty key with a true result means the
// directory is unknown and the listing must go uncached. Paths are not normalised, so "/pub" and
// "/pub/" are separate entries.
bool Connection::ListingKey(const std::string& path, std::string* key) {
    if (!path.empty() && path[0] == '/') {
        *key = path;
        return true;
    }
    if (!cwdKnown) {
        FtpReply pwd;
        if (!Command("PWD", &pwd)) return false;
        // A refusal or an unreadable answer is no failure here; the listing can still be made
        // without a key.
        cwdKnown = pwd.code == 257 && FtpParseQuoted(pwd.text, &cwd) && !cwd.empty();
        if (!cwdKnown) cwd.clear();
    }
    *key = !cwdKnown ? std::string() : path.empty() ? cwd : JoinRemote(cwd, path);
    return true;
}

// Gives a directory's items from the cache or the server. Links are resolved before the listing is
// cached, so a later hit needs no probing.
bool Connection::List(const std::string& path, bool reload, Listing* out) {
    std::string key;
    if (!ListingKey(path, &key)) return false;
    // reload skips the lookup alone; the fresh listing still replaces the cached one below.
    if (!reload && !key.empty()) {
        *out = cache.Find(key);
        if (*out) return true;
    }
    std::unique_ptr<std::vector<FtpListItem>> items(new std::vector<FtpListItem>);
    if (mlsd) {
        if (!ReadListing(path.empty() ? "MLSD" : "MLSD " + path, items.get())) {
            // Only an error given by the server leads to MLST. Socket failures end the call, and
            // an empty path names no file to ask about.
            if (LastError() != ERROR_INTERNET_EXTENDED_ERROR || path.empty()) return false;
            // MLSD lists directories only; MLST describes a file.
            FtpReply reply;
            if (!Simple("MLST " + path, &reply)) return false;
            size_t pos = 0;
            while (pos < reply.text.size()) {
                size_t nl = reply.text.find("\r\n", pos);
                if (nl == std::string::npos) break;
                // In an MLST reply the fact line begins with a blank, while the opening and
                // closing lines begin with the reply code.
                if (reply.text[pos] == ' ') {
                    FtpListItem item;
                    if (FtpParseMlsdLine(reply.text.data() + pos, nl - pos, &item) && UsableName(item.name))
                        items->push_back(item);
                }
                pos = nl + 2;
            }
        }
    } else {
        if (!ReadListing(path.empty() ? "LIST" : "LIST " + path, items.get())) return false;
    }
    if (!ResolveLinks(path, items.get())) return false;
    *out = Listing(items.release());
    if (!key.empty()) cache.Put(key, *out);
    return true;
}

Listing ListingCache::Find(const std::string& directory) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first != directory) continue;
        // Moves the node to the front without copying it, so the back of the list is the one used
        // longest ago.
        entries.splice(entries.begin(), entries, it);  // now the newest
        return entries.front().second;
    }
    return Listing();
}

void ListingCache::Put(const std::string& directory, Listing listing) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first != directory) continue;
        // items is the sum of the sizes of all entries, so the old listing is subtracted before
        // its entry goes. Removing it first also keeps one entry per directory.
        items -= it->second->size();
        entries.erase(it);
        break;
    }
    // Read before the move below empties listing.
    items += listing->size();
    entries.emplace_front(directory, std::move(listing));
    // The newest stays even when it alone is over the bound: it is in use.
    while (entries.size() > 1 && (entries.size() > kMaxDirectories || items > kMaxItems)) {
        items -= entries.back().second->size();
        entries.pop_back();
    }
}

void ListingCache::Clear() {
    entries.clear();
    items = 0;
}

namespace {

HINTERNET FindFirst(HINTERNET connection, const char* search, FIND_DATA* data, DWORD flags) {
    Call call(connection);
    if (!call.conn) return nullptr;
    Connection* c = call.conn.p;
    std::string path = search ? search : "";
    if (!c->CheckName(path.c_str(), true)) return nullptr;
    if (c->openFind.load()) {
        Fail(ERROR_FTP_TRANSFER_IN_PROGRESS);
        return nullptr;
    }
    if (!c->Usable()) return nullptr;
    std::unique_ptr<Find> f(new Find);
    if (c->remote) {
        std::unique_ptr<std::vector<FtpListItem>> items(new std::vector<FtpListItem>);
        if (!c->remote->List(path, items.get())) return nullptr;
        f->items = Listing(items.release());
    } else if (!c->List(path, (flags & INTERNET_FLAG_RELOAD) != 0, &f->items)) {
        return nullptr;
    }
    if (f->items->empty()) {
        Fail(ERROR_NO_MORE_FILES);
        return nullptr;
    }
    if (data) FillFindData((*f->items)[0], data);
    f->next = 1;
    c->refs++;
    f->connection = c;
    c->openFind = f.get();
    SetError(0);
    return Register(f.release());
}

BOOL FindNext(HINTERNET find, void* data) {
    Ref<Find> f(find, kFind);
    if (!f) return FALSE;
    // next stays at the end, so further calls give the same error. The whole listing is already in
    // memory and nothing is sent.
    if (f->next >= f->items->size()) return Fail(ERROR_NO_MORE_FILES);
    if (data) FillFindData((*f->items)[f->next], static_cast<FIND_DATA*>(data));
    f->next++;
    return TRUE;
}

}  // namespace

HINTERNET FtpFindFirstFile(HINTERNET connection, const char* search, FIND_DATA* data, DWORD flags,
                           DWORD_PTR context) {
    return Guarded<HINTERNET>(nullptr, [&] { return FindFirst(connection, search, data, flags); });
}

BOOL InternetFindNextFile(HINTERNET find, void* data) {
    return Guarded<BOOL>(FALSE, [&] { return FindNext(find, data); });
}

BOOL FtpFindFullName(HINTERNET find, std::string* name) {
    return Guarded<BOOL>(FALSE, [&] {
        Ref<Find> f(find, kFind);
        if (!f || f->next == 0 || f->next > f->items->size()) return FALSE;
        *name = (*f->items)[f->next - 1].name;
        return TRUE;
    });
}

}  // namespace zinet

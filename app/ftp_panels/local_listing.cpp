/*
 * Builds panel rows from directory contents, single paths and drive roots. ReadLocalDir and
 * LookupLocal both start from FromInfo; ReadLocalDir then retypes shortcuts by their targets and,
 * on Windows, lowers all-capital short names. Rows are appended, so what the target array already
 * holds stays.
 */
#include "app/ftp_panels/local_listing.h"
#include <string.h>
#include <memory>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_panels/local_volumes.h"
#include "lib/base/file_system.h"

namespace {

// The length test keeps name + n - 4 inside the string.
bool EndsWithLnk(const char* name) {
    size_t n = strlen(name);
    return n > 3 && CompareNoCase(name + n - 4, ".lnk") == 0;
}

Entry FromInfo(const char* name, const zfile::Info& info) {
    Entry e;
    e.type = (info.attributes & zfile::kAttrDirectory) ? E_DIR : E_FILE;
    e.name = SString(name);
    e.time = info.times.modified;
    e.size = int64_t(info.size);
    return e;
}

}  // namespace

// README.TXT passes with 6 and 3 characters. A.B.C fails for its second dot, .TXT for its empty
// base, and 123 because it has no capital letter.
bool IsCapitalShortName(const char* name) {
    const char* dot = strchr(name, '.');
    size_t base = dot ? size_t(dot - name) : strlen(name);
    size_t ext = dot ? strlen(dot + 1) : 0;
    if (base == 0 || base > 8 || ext > 3 || (dot && strchr(dot + 1, '.'))) return false;
    bool capitals = false;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) {
        if (*p <= ' ' || *p >= 127 || strchr("+,;=[]\"*?<>|", *p)) return false;
        if (*p >= 'a' && *p <= 'z') return false;
        if (*p >= 'A' && *p <= 'Z') capitals = true;
    }
    return capitals;
}

int ReadLocalDir(const char* directory, EntryArray& target) {
    std::vector<zfile::Entry> items;
    if (!zfile::ListDirectory(zfile::Path(directory), &items)) {
        // Error 18 counts as a directory without rows; other failures give -1. Nothing has been
        // appended in either case.
        return zfile::LastError() == 18 ? 0 : -1;
    }
    int added = 0;
    std::unique_ptr<ShortcutSession> shortcuts;  // made at the first shortcut file
    for (const zfile::Entry& item : items) {
        if (item.info.attributes & (zfile::kAttrHidden | zfile::kAttrTemporary)) continue;
        const char* name = item.name.c_str();
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        Entry e = FromInfo(name, item.info);
        if (HasShortcutFiles() && e.type == E_FILE && EndsWithLnk(name)) {
            if (!shortcuts) shortcuts.reset(new ShortcutSession);
            // Only the type comes from the target: name, time and size remain those of the
            // shortcut file itself.
            SString link = ShortcutTarget(JoinLocalPath(directory, name), true);
            if (link.IsEmpty()) continue;
            zfile::Info info;
            bool known = zfile::GetInfo(zfile::Path(link.Text()), &info);
            // A target whose attributes cannot be read counts as a directory.
            e.type = (!known || (info.attributes & zfile::kAttrDirectory)) ? E_DIRLINK : E_FILELINK;
        }
#ifdef _WIN32
        if (IsCapitalShortName(name)) {
            std::string lower(name);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = char(c + 32);
            e.name = SString(lower.c_str());
        }
#endif
        target.Add(e);
        added++;
    }
    return added;
}

// The name is what follows the last separator, so a path that ends in one gives an entry with an
// empty name.
Entry LookupLocal(const char* path) {
    zfile::Info info;
    if (!*path || !zfile::GetInfo(zfile::Path(path), &info)) return Entry();
    const char* name = path + strlen(path);
    while (name > path && name[-1] != '\\' && name[-1] != '/') name--;
    return FromInfo(name, info);
}

void ReadLocalRoot(EntryArray& target) {
    Entry desktop;
    desktop.type = E_DESKTOP;
    desktop.name = DesktopFolder();
    target.Add(desktop);
    for (const std::string& root : zfile::Drives()) {
        int type = LocalDriveType(root.c_str());
        if (type == 0 || type == 1) continue;
        if (type == 6) type = 3;  // a RAM disk shows as fixed
        Entry e;
        // Removable (2) becomes 7 and CD-ROM (5) becomes 10. MyList uses the type as image index,
        // so the offset matters there too.
        e.type = type + 5;
        e.name = SString(root.c_str());
        e.size = -1;
        uint64_t available = 0, total = 0;
        // Only fixed drives are asked; 8589934592 free bytes are stored as 8388608. If the query
        // fails, size stays -1.
        if (type == 3 && zfile::FreeSpace(zfile::Path(root), &available, &total)) e.size = int64_t(available / 1024);
        target.Add(e);
    }
}

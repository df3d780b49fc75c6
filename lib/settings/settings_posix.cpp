// The settings store as a file under the user's configuration directory.
// Every change re-reads the file under a lock, changes it and writes a new
// file that is renamed into place, so a reader never sees half a file and
// two processes do not lose each other's changes. A file that is not a
// settings file, or is damaged, is reported once and never overwritten:
// reads then see an empty store and writes are skipped.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include "lib/settings/ini_file.h"
#include "lib/settings/settings_file.h"
#include "lib/settings/settings_platform.h"

namespace {

struct StoreState {
    bool overridden = false;
    std::string directory;  // the test's directory when overridden
};

StoreState& State() {
    static StoreState state;  // built on first use: option objects read early
    return state;
}

// The parsed file as last read, and the identity of the file it came from.
struct Cached {
    std::string path;
    bool valid = false;
    bool exists = false;
    bool damaged = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    SettingsFileModel model;
};

Cached& Cache(int perUser) {
    static Cached user, machine;
    return perUser ? user : machine;
}

std::string FilePath(int perUser) {
    return SettingsDirectory(perUser) + "/settings";
}

bool SameFile(const Cached& c, const struct stat& st) {
    return c.exists && c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
           c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void Report(const std::string& path, const std::string& why) {
    fprintf(stderr,
            "Zavirev: the settings file %s cannot be used (%s); it is left as it is and settings "
            "are not saved until it is repaired or removed.\n",
            path.c_str(), why.c_str());
}

// The current content of the store; null when the file is damaged.
SettingsFileModel* Load(int perUser) {
    Cached& c = Cache(perUser);
    std::string path = FilePath(perUser);
    if (c.path != path) c = Cached(), c.path = path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            // Something is there that cannot be looked at: never replace it.
            if (!c.valid || !c.damaged || c.exists) Report(path, strerror(errno));
            c.valid = true;
            c.exists = false;
            c.damaged = true;
            c.model.keys.clear();
            return nullptr;
        }
        c.valid = true;
        c.exists = false;
        c.damaged = false;
        c.model.keys.clear();
        return &c.model;
    }
    if (c.valid && SameFile(c, st)) return c.damaged ? nullptr : &c.model;

    c.valid = false;
    std::string data;
    bool readOk = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat fst;
        if (fstat(fd, &fst) == 0 && S_ISREG(fst.st_mode)) {
            st = fst;
            char buffer[65536];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, size_t(n));
            readOk = n == 0;
        }
        close(fd);
    }
    c.exists = true;
    c.dev = st.st_dev;
    c.ino = st.st_ino;
    c.size = st.st_size;
    c.mtime = st.st_mtim;
    std::string why;
    if (!readOk) {
        why = "it cannot be read";
        c.damaged = true;
    } else if (data.empty()) {
        c.model.keys.clear();  // an empty file holds no settings
        c.damaged = false;
    } else {
        c.damaged = !c.model.Parse(data.data(), data.size(), &why);
    }
    c.valid = true;
    if (c.damaged) {
        c.model.keys.clear();
        Report(path, why);
        return nullptr;
    }
    return &c.model;
}

bool MakeDirectories(const std::string& dir) {
    std::string partial;
    size_t i = 0;
    while (i <= dir.size()) {
        size_t slash = dir.find('/', i);
        if (slash == std::string::npos) slash = dir.size();
        partial = dir.substr(0, slash);
        i = slash + 1;
        if (partial.empty()) continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Holds the store's lock file for one change.
class ChangeLock {
public:
    explicit ChangeLock(int perUser) {
        std::string dir = SettingsDirectory(perUser);
        if (!MakeDirectories(dir)) return;
        fd = open((dir + "/settings.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~ChangeLock() {
        if (fd >= 0) close(fd);
    }
    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};

bool WriteAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Writes the model as a new file and renames it over the old one.
void Store(int perUser, SettingsFileModel& model) {
    std::string path = FilePath(perUser);
    // A settings file that is a link to elsewhere is replaced there, so the
    // link stays.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        free(real);
    }
    std::string temp = path + ".new-" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool ok = WriteAll(fd, model.Serialize()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        Cache(perUser).valid = false;
        return;
    }
    // The model already holds what was written; take the new file's identity.
    Cached& c = Cache(perUser);
    struct stat st;
    if (&model == &c.model && stat(FilePath(perUser).c_str(), &st) == 0) {
        c.exists = true;
        c.dev = st.st_dev;
        c.ino = st.st_ino;
        c.size = st.st_size;
        c.mtime = st.st_mtim;
    } else {
        c.valid = false;
    }
}

// Runs change on the current content and stores the result; skipped when the
// lock cannot be taken or the file is damaged.
template <class F>
void Change(int perUser, F change) {
    ChangeLock lock(perUser);
    if (!lock.Held()) return;
    SettingsFileModel* model = Load(perUser);
    if (!model) return;
    if (change(*model)) Store(perUser, *model);
}

}  // namespace

void SetSettingsDirectory(const char* directory) {
    State().overridden = directory != nullptr;
    State().directory = directory ? directory : "";
    Cache(1).valid = false;
}

std::string SettingsDirectory(int perUser) {
    if (!perUser) {
        const char* dirs = getenv("XDG_CONFIG_DIRS");
        std::string first = dirs && *dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "";
        if (first.empty() || first[0] != '/') first = "/etc/xdg";
        return first + "/zavirev";
    }
    if (State().overridden) return State().directory;
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/zavirev";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/zavirev";
}

namespace settingsplatform {

QueryResult Query(int perUser, const char* key, const char* name, char* buffer, int size, int* type) {
    SettingsFileModel* model = Load(perUser);
    if (!model) return QueryMissing;
    SettingsFileValue* v = model->FindValue(key, name ? name : "");
    if (!v) return QueryMissing;
    if (v->isNumber) {
        *type = NumberValue;
        if (size < 4) return QueryTooBig;
        for (int i = 0; i < 4; i++) buffer[i] = char(v->number >> (8 * i));
        return QueryOk;
    }
    *type = TextValue;
    if (v->text.size() + 1 > size_t(size)) return QueryTooBig;
    memcpy(buffer, v->text.c_str(), v->text.size() + 1);
    return QueryOk;
}

void WriteText(int perUser, const char* key, const char* name, const char* text) {
    Change(perUser, [&](SettingsFileModel& m) {
        m.SetText(key, name ? name : "", text);
        return true;
    });
}

void WriteNumber(int perUser, const char* key, const char* name, unsigned value) {
    Change(perUser, [&](SettingsFileModel& m) {
        m.SetNumber(key, name ? name : "", value);
        return true;
    });
}

void DeleteValue(int perUser, const char* key, const char* name) {
    Change(perUser, [&](SettingsFileModel& m) { return m.DeleteValue(key, name ? name : ""); });
}

void DeleteKey(int perUser, const char* parent, const char* sub) {
    std::string path = std::string(parent) + "\\" + sub;
    Change(perUser, [&](SettingsFileModel& m) { return m.DeleteKey(path.c_str()); });
}

int ListTextNames(int perUser, const char* key, SArray<SString>& names) {
    SettingsFileModel* model = Load(perUser);
    if (!model) return 0;
    SettingsFileKey* k = model->FindKey(key);
    if (!k) return 0;
    int added = 0;
    for (const SettingsFileValue& v : k->values) {
        if (v.isNumber) continue;
        names.Add(SString(v.name.c_str()));
        added++;
    }
    return added;
}

void ReadFallback(const char* section, const char* name, const char* def, char* buffer, int size) {
    std::string path = SettingsDirectory(1) + "/Zavirev.ini";
    ReadIniFile(path.c_str(), section, name, def, buffer, size);
}

void ReportProblem(const char* message) {
    fprintf(stderr, "Zavirev: %s\n", message);
}

}  // namespace settingsplatform

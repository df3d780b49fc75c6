// The temporary copies behind Open and View: the window's own folder below
// the system's temporary directory, the record of each copy as fetched, the
// offer to send a changed copy back where it came from, and the clean-up
// when the window goes, which leaves every changed or kept copy in place.
#include <stdio.h>
#include <string.h>
#include <chrono>
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_paths.h"
#include "lib/base/file_system.h"

namespace {

bool Stamp(const std::string& path, uint64_t* size, uint64_t* time) {
    zfile::Info info;
    if (!zfile::GetInfo(zfile::Path(path), &info) || (info.attributes & zfile::kAttrDirectory)) return false;
    *size = info.size;
    *time = info.times.modified;
    return true;
}

}  // namespace

SString FtpCore::PrivateTempDirectory() const {
    std::lock_guard<std::mutex> lock(dirLock);
    return SString(privateTemp.c_str());
}

SString FtpCore::MakePrivateTempDirectory() {
    std::lock_guard<std::mutex> lock(dirLock);
    if (!privateTemp.empty()) return SString(privateTemp.c_str());
    // A name no other window and no other program has: made new, never
    // taken over.
    unsigned long seed = (unsigned long)std::chrono::steady_clock::now().time_since_epoch().count() ^
                         (unsigned long)(uintptr_t(this) >> 4);
    for (int attempt = 0; attempt < 100; attempt++) {
        char name[64];
        snprintf(name, sizeof name, "Zavirev-%lu-%08lx", zfile::ProcessId(), (seed + attempt * 7919UL) & 0xFFFFFFFFUL);
        SString folder = JoinLocalPath(tempDirectory.c_str(), name);
        if (zfile::MakeDirectory(zfile::Path(folder.Text()), false)) {
            privateTemp = folder.Text();
            return folder;
        }
        if (zfile::LastError() != zfile::kErrAlreadyExists && zfile::LastError() != zfile::kErrFileExists) break;
    }
    return SString();
}

void FtpCore::ForgetEmptyTempDirectory() {
    std::lock_guard<std::mutex> lock(dirLock);
    if (!privateTemp.empty() && temporaryCopies.empty() && zfile::RemoveEmptyDirectory(zfile::Path(privateTemp)))
        privateTemp.clear();
}

SString FtpCore::FreeTempPath(const char* folder, const char* name) {
    // A copy of that name that the user changed is never replaced: the new
    // copy goes into a numbered folder beside it.
    SString path = JoinLocalPath(folder, name);
    for (int n = 2;; n++) {
        if (!zfile::Exists(zfile::Path(path.Text()))) return path;
        uint64_t size, time;
        bool unchanged = false;
        {
            std::lock_guard<std::mutex> lock(dirLock);
            for (const TemporaryCopy& c : temporaryCopies)
                if (c.path == path.Text()) unchanged = !c.kept && Stamp(c.path, &size, &time) && size == c.size && time == c.time;
        }
        if (unchanged || n > 1000) return path;
        char sub[16];
        snprintf(sub, sizeof sub, "%d", n);
        SString dir = JoinLocalPath(folder, sub);
        zfile::MakeDirectory(zfile::Path(dir.Text()), true);
        path = JoinLocalPath(dir, name);
    }
}

void FtpCore::RememberCopy(const char* path, const char* remoteDir, const char* name) {
    TemporaryCopy c;
    c.path = path;
    c.remoteDirectory = remoteDir;
    c.name = name;
    Stamp(c.path, &c.size, &c.time);
    std::lock_guard<std::mutex> lock(dirLock);
    for (TemporaryCopy& old : temporaryCopies)
        if (old.path == c.path) {
            old = c;
            return;
        }
    temporaryCopies.push_back(c);
}

std::vector<std::string> FtpCore::TemporaryFiles() {
    std::lock_guard<std::mutex> lock(dirLock);
    std::vector<std::string> paths;
    for (const TemporaryCopy& c : temporaryCopies) paths.push_back(c.path);
    return paths;
}

bool FtpCore::OfferChangedCopies(bool closing) {
    if (offering || mode != MODE_NORMAL) return false;
    offering = true;
    std::vector<TemporaryCopy> copies;
    {
        std::lock_guard<std::mutex> lock(dirLock);
        copies = temporaryCopies;
    }
    std::vector<std::string> upload;
    for (const TemporaryCopy& c : copies) {
        uint64_t size, time;
        if (!Stamp(c.path, &size, &time)) continue;  // gone (unpacked, moved, deleted)
        if (size == c.size && time == c.time) continue;
        enum { ASK, KEEP, DISCARD } choice = ASK;
        // The remote worker sends it: while it is busy the question waits
        // for the next look, and a window that goes meanwhile keeps the copy.
        if (RemoteBusy()) {
            if (!closing) continue;
            choice = KEEP;
        }
        if (choice == ASK) {
            SString from = JoinRemotePath(c.remoteDirectory.c_str(), c.name.c_str());
            char question[1500];
            snprintf(question, sizeof question,
                     "\"%s\" was changed after it was downloaded from %s.\n\n"
                     "Upload it back to \"%s\" ?\n\n"
                     "Yes: upload it now\nNo: discard the changes\nCancel: keep it in \"%s\"",
                     c.name.c_str(), serverName.c_str(), from.Text(), c.path.c_str());
            switch (Ask(question, kBoxYesNoCancel | kBoxQuestion)) {
            case kAnswerYes: upload.push_back(c.path); break;
            case kAnswerNo: choice = DISCARD; break;
            default: choice = KEEP; break;
            }
        }
        std::lock_guard<std::mutex> lock(dirLock);
        for (size_t i = 0; i < temporaryCopies.size(); i++) {
            TemporaryCopy& t = temporaryCopies[i];
            if (t.path != c.path) continue;
            if (choice == DISCARD && zfile::Remove(zfile::Path(t.path))) {
                temporaryCopies.erase(temporaryCopies.begin() + long(i));
            } else if (choice != ASK) {
                // Asked again only after a further change.
                t.size = size;
                t.time = time;
                t.kept = choice == KEEP;
            }
            break;
        }
    }
    bool started = false;
    if (!upload.empty()) {
        started = StartJob(remoteJob, RemoteWorker, JOB_UPLOAD_BACK, "", 0, &upload) != 0;
        if (!started && closing) {
            std::lock_guard<std::mutex> lock(dirLock);
            for (TemporaryCopy& t : temporaryCopies)
                for (const std::string& p : upload)
                    if (t.path == p) t.kept = true;
        }
    }
    offering = false;
    return started;
}

void FtpCore::UploadBack(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        TemporaryCopy c;
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(dirLock);
            for (const TemporaryCopy& t : temporaryCopies)
                if (t.path == path) {
                    c = t;
                    known = true;
                }
        }
        uint64_t size, time;
        if (!known || !Stamp(path, &size, &time)) continue;
        Entry e;
        e.type = E_FILE;
        e.name = SString(c.name.c_str());
        e.size = int64_t(size);
        e.time = time;
        progressDone = 0;
        progressTotal = int64_t(size);
        // The user asked for it to replace the server's file.
        int askOverwrite = 0;
        SString remoteDir(c.remoteDirectory.c_str());
        int r = UploadEntry(e, remoteDir, LocalParent(path.c_str()), askOverwrite);
        frontEnd->SetProgress(0, 0);
        if (r != 1) continue;
        std::lock_guard<std::mutex> lock(dirLock);
        for (TemporaryCopy& t : temporaryCopies)
            if (t.path == path) {
                t.size = size;
                t.time = time;
                t.kept = false;
            }
    }
}

void FtpCore::RemoveTemporaryCopies() {
    // Copies as fetched go; a changed or kept one stays where it is, and so
    // does the folder that holds it.
    std::vector<TemporaryCopy> copies;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(dirLock);
        copies.swap(temporaryCopies);
        folder.swap(privateTemp);
    }
    for (const TemporaryCopy& c : copies) {
        uint64_t size, time;
        if (!c.kept && Stamp(c.path, &size, &time) && size == c.size && time == c.time)
            zfile::Remove(zfile::Path(c.path));
    }
    if (folder.empty()) return;
    std::vector<zfile::Entry> entries;
    if (zfile::ListDirectory(zfile::Path(folder), &entries))
        for (const zfile::Entry& e : entries)
            if (e.info.attributes & zfile::kAttrDirectory)
                zfile::RemoveEmptyDirectory(zfile::Path(JoinLocalPath(folder.c_str(), e.name.c_str()).Text()));
    zfile::RemoveEmptyDirectory(zfile::Path(folder));
}

#include "app/unzip/unzip_engine.h"
#include <algorithm>
#include <new>
#include <string>
#include <vector>
#include "app/unzip/unzip_files.h"
#include "app/unzip/unzip_names.h"
#include "app/unzip/zip_archive.h"

namespace {

class FileSource : public ByteSource {
public:
    explicit FileSource(ArchiveFile& f) : file(f) {}
    uint64_t Size() override { return file.Size(); }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        return file.ReadAt(offset, buffer, count);
    }

private:
    ArchiveFile& file;
};

// Progress over the whole run: every entry weighs its size plus one, so
// empty files and directories move the bar too.
class Progress {
public:
    Progress(const UnzipParams& p, uint64_t total) : params(p), total(total ? total : 1) {}

    // false when the callback asks to stop.
    bool Report(const std::string& item) {
        last = item;
        if (!params.progress) return true;
        int percent = Percent();
        reported = percent;
        return params.progress(params.progressUser, item.c_str(), percent) == 0;
    }
    // An entry's weight is reached when it ends, however it ended.
    void BeginEntry(uint64_t weight) { entryEnd = done + weight; }
    bool Advance(uint64_t bytes) {
        done = std::min(done + bytes, entryEnd);
        return Percent() == reported || Report(last);
    }
    bool EndEntry() { return Advance(entryEnd - done); }
    bool Finish() {
        done = entryEnd = total;
        return reported == 100 || Report(last);
    }

private:
    int Percent() const { return int(std::min<uint64_t>(done, total) * 100 / total); }

    const UnzipParams& params;
    uint64_t total, done = 0, entryEnd = 0;
    int reported = -1;
    std::string last;
};

class FileSink : public ZipSink {
public:
    FileSink(OutputFile& f, Progress& p) : file(f), progress(p) {}
    int Write(const void* data, size_t count) override {
        int r = file.Write(data, count);
        if (r != 0) return r;
        return progress.Advance(count) ? 0 : UNZIP_CANCELLED;
    }

private:
    OutputFile& file;
    Progress& progress;
};

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int ExtractFile(ZipArchive& zip, const ZipEntry& e, Destination& dest, const std::string& path,
                Progress& progress) {
    if (path.empty()) return UNZIP_CREATE_FAILED;
    int r = dest.MakeDirectory(ParentOf(path));
    if (r != 0) return r;
    OutputFile out;
    r = dest.CreateOutput(path, &out);
    if (r != 0) return r;
    FileSink sink(out, progress);
    r = zip.Extract(e, sink);
    if (r != 0) {
        out.Discard();
        return r;
    }
    return out.Close(&e.modified);
}

}  // namespace

namespace {

int Run(const UnzipParams& params) {
    if (!params.archive || !params.destination) return UNZIP_BAD_COMMAND;
    ArchiveFile file;
    int r = file.Open(params.archive);
    if (r != 0) return r;
    FileSource source(file);
    ZipArchive zip(source);
    r = zip.ReadDirectory();
    if (r != 0) return r;

    std::vector<const ZipEntry*> selected;
    uint64_t total = 0;
    for (const ZipEntry& e : zip.Entries()) {
        if (!MatchesPattern(params.pattern, e.name)) continue;
        selected.push_back(&e);
        total += e.size + 1;
    }
    if (selected.empty()) return UNZIP_NO_FILES;

    Destination dest(params.destination);
    if (dest.MakeRoot() != 0) return UNZIP_CREATE_FAILED;

    Progress progress(params, total);
    std::vector<std::pair<std::string, UnzipTime>> directories;
    int first = UNZIP_OK;
    for (const ZipEntry* e : selected) {
        progress.BeginEntry(e->size + 1);
        if (!progress.Report(e->name)) return UNZIP_CANCELLED;
        std::string path;
        int result;
        if (e->IsEncrypted()) {
            result = UNZIP_ENCRYPTED;
        } else if (!e->IsSupportedMethod()) {
            result = UNZIP_UNKNOWN_METHOD;
        } else if (!SafeRelativePath(e->name, &path)) {
            result = UNZIP_CREATE_FAILED;
        } else if (e->IsDirectory()) {
            result = dest.MakeDirectory(path);
            if (result == 0 && !path.empty()) directories.emplace_back(path, e->modified);
        } else {
            result = ExtractFile(zip, *e, dest, path, progress);
        }
        if (result == UNZIP_CANCELLED || result == UNZIP_DISK_FULL) return result;
        if (!progress.EndEntry()) return UNZIP_CANCELLED;
        if (params.entryDone && params.entryDone(params.entryUser, e->name.c_str(), result) != 0)
            return UNZIP_CANCELLED;
        if (first == UNZIP_OK) first = result;
    }
    // Directory times last (writing into a directory changes its time),
    // the deepest first.
    std::sort(directories.begin(), directories.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& d : directories) dest.SetDirectoryTime(d.first, d.second);
    if (!progress.Finish()) return UNZIP_CANCELLED;
    return first;
}

}  // namespace

// An allocation failure anywhere in a run ends it with 4, not the process.
int UnzipRun(const UnzipParams& params) {
    try {
        return Run(params);
    } catch (const std::bad_alloc&) {
        return UNZIP_NO_MEMORY;
    }
}

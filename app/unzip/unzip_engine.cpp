#include "app/unzip/unzip_engine.h"
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "app/unzip/unzip_files.h"
#include "app/unzip/unzip_names.h"
#include "app/unzip/zip_archive.h"

namespace {

const size_t kMaxWorkers = 4;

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
    void BeginEntry(uint64_t weight) {
        entryStart = done;
        entryEnd = done + weight;
    }
    // The entry is written again from its start: the bar stays where it
    // is until the new writing passes it.
    void RestartEntry() { done = entryStart; }
    bool Advance(uint64_t bytes) {
        done = std::min(done + bytes, entryEnd);
        return Percent() <= reported || Report(last);
    }
    bool EndEntry() { return Advance(entryEnd - done); }
    bool Finish() {
        done = entryEnd = total;
        return reported == 100 || Report(last);
    }

private:
    int Percent() const { return int(std::min<uint64_t>(done, total) * 100 / total); }

    const UnzipParams& params;
    uint64_t total, done = 0, entryStart = 0, entryEnd = 0;
    int reported = -1;
    std::string last;
};

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A relative path as the file system may compare it: Windows ignores case
// and a part's trailing dots and spaces. Bytes outside ASCII all read as
// one (so "Ä" and "ä" meet); two names that differ here may still be the
// same file, two that meet may not be: the key only decides when to wait.
std::string NameKey(const std::string& path) {
    std::string key;
    key.reserve(path.size());
    size_t partStart = 0;
    for (size_t i = 0; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') {
            while (key.size() > partStart && (key.back() == '.' || key.back() == ' ')) key.pop_back();
            if (i < path.size()) key += '/';
            partStart = key.size();
            continue;
        }
        unsigned char c = static_cast<unsigned char>(path[i]);
        key += c >= 0x80 ? '\x80' : c >= 'A' && c <= 'Z' ? char(c + 32) : char(c);
    }
    return key;
}

// One selected entry on its way. It is prepared in archive order on the
// caller's thread (its result when it is skipped, else its directories
// made), unpacked into a fresh temporary by a worker, and then reported and
// moved onto its name in archive order on the caller's thread again. So results, callbacks and the files under their real names
// come in the same order as when one entry is unpacked after the other.
struct Job {
    const ZipEntry* entry = nullptr;
    std::string path;
    std::string key;  // NameKey(path) of a file waiting for its rename
    int result = UNZIP_OK;
    bool unpack = false;       // a worker writes the temporary
    bool turnBegun = false;    // reported as the current item
    bool outOfMemory = false;  // the worker ran out of memory
    OutputFile out;
    std::vector<std::string> made;  // directories made for it, outermost first
    // Guarded by the unpacker's lock. chunks: the size of every write of
    // a worker, reported one by one as if written on the caller's thread.
    bool started = false, done = false;
    std::vector<size_t> chunks;
    uint64_t unnoticed = 0;  // bytes written since the caller's thread was woken
};

class Unpacker;

// Writes into a job's temporary. On the caller's thread it reports
// progress itself; on a worker it counts the bytes for the caller's thread
// and stops when the run is being abandoned.
class JobSink : public ZipSink {
public:
    JobSink(Unpacker& u, Job& j, bool onCaller) : unpacker(u), job(j), onCaller(onCaller) {}
    int Write(const void* data, size_t count) override;

private:
    Unpacker& unpacker;
    Job& job;
    bool onCaller;
};

class Unpacker {
public:
    Unpacker(const UnzipParams& p, ZipArchive& z, Destination& d, Progress& pr, uint64_t total)
        : params(p), zip(z), dest(d), progress(pr), wakeBytes(total / 200 + 1) {}
    ~Unpacker() { Stop(); }

    // Entries are unpacked by up to this many threads while the caller's
    // thread makes directories, renames and reports; none: the caller's
    // thread does it all, one entry after the other.
    void StartWorkers(unsigned count) {
        for (unsigned i = 0; i < count; i++) {
            try {
                workers.emplace_back([this] { Work(); });
            } catch (const std::exception&) {
                break;  // fewer threads, or none: still correct
            }
        }
    }

    int Run(const std::vector<const ZipEntry*>& selected) {
        size_t window = workers.empty() ? 1 : 2 * workers.size();
        for (const ZipEntry* e : selected) {
            while (jobs.size() >= window)
                if (!ReportHead()) return final;
            std::unique_ptr<Job> job(new Job);
            job->entry = e;
            if (!Prepare(*job)) return final;
            Job* raw = job.get();
            {
                std::lock_guard<std::mutex> lock(mutex);
                jobs.push_back(std::move(job));
                if (raw->unpack && !workers.empty()) {
                    queue.push_back(raw);
                    workReady.notify_one();
                }
            }
        }
        while (!jobs.empty())
            if (!ReportHead()) return final;
        // Directory times last (writing into a directory changes its time),
        // the deepest first.
        std::sort(directories.begin(), directories.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& d : directories) dest.SetDirectoryTime(d.first, d.second);
        if (!progress.Finish()) return UNZIP_CANCELLED;
        return first;
    }

    // Called by JobSink.
    int Wrote(Job& job, size_t count, bool onCaller) {
        if (onCaller) return progress.Advance(count) ? 0 : UNZIP_CANCELLED;
        std::lock_guard<std::mutex> lock(mutex);
        job.chunks.push_back(count);
        // The caller's thread is woken only when the bar may have moved
        // (or when the job is done): one wake-up for each small file.
        job.unnoticed += count;
        if (job.unnoticed >= wakeBytes && &job == jobs.front().get()) {
            job.unnoticed = 0;
            headMoved.notify_one();
        }
        return abandon ? UNZIP_CANCELLED : 0;
    }

private:
    // The entry's result when it is skipped, else its directories. false
    // when the run ends meanwhile (see ReportHead).
    bool Prepare(Job& job) {
        const ZipEntry& e = *job.entry;
        if (e.IsEncrypted()) {
            job.result = UNZIP_ENCRYPTED;
        } else if (!e.IsSupportedMethod()) {
            job.result = UNZIP_UNKNOWN_METHOD;
        } else if (!SafeRelativePath(e.name, &job.path)) {
            job.result = UNZIP_CREATE_FAILED;
        } else if (e.IsDirectory()) {
            if (!WaitForRenamesBelow(job.path, true)) return false;
            job.result = dest.MakeDirectory(job.path, &job.made);
        } else if (job.path.empty()) {
            job.result = UNZIP_CREATE_FAILED;
        } else {
            std::string parent = ParentOf(job.path);
            if (!WaitForRenamesBelow(parent, true)) return false;
            job.result = dest.MakeDirectory(parent, &job.made);
            if (job.result == 0) {
                job.unpack = true;
                job.key = NameKey(job.path);
                waiting.insert(job.key);
            }
        }
        return true;
    }

    // A file still under its temporary name is not there yet: a directory
    // made through its name now would be made where, one entry after the
    // other, the file would already stand. Such a directory waits until the
    // file is in place (and so fails as it would have).
    bool WaitForRenamesBelow(const std::string& relative, bool itself) {
        if (waiting.empty() || relative.empty()) return true;
        for (;;) {
            bool clash = false;
            for (size_t i = 1; i <= relative.size() && !clash; i++) {
                if (i < relative.size() && relative[i] != '/') continue;
                if (i == relative.size() && !itself) break;
                clash = waiting.count(NameKey(relative.substr(0, i))) != 0;
            }
            if (!clash) return true;
            if (!ReportHead()) return false;
        }
    }

    // The oldest job's turn: it becomes the current item, is waited for (or
    // unpacked here when no thread works), put in place and reported. false
    // when the run ends with final.
    bool ReportHead() {
        Job& job = *jobs.front();
        progress.BeginEntry(job.entry->size + 1);
        if (!progress.Report(job.entry->name)) return End(UNZIP_CANCELLED);
        job.turnBegun = true;
        // (a worker may still be writing job.result)
        int result = job.unpack ? UNZIP_OK : job.result;
        if (job.unpack) {
            if (!WaitFor(job)) return End(UNZIP_CANCELLED);
            // The entries after it may have taken the space it lacked: it
            // gets the disk to itself, as one after the other it would.
            if (job.result == UNZIP_DISK_FULL && !workers.empty()) {
                OneAtATime();
                progress.RestartEntry();
                if (job.unpack && !WaitFor(job)) return End(UNZIP_CANCELLED);
            }
            if (job.outOfMemory) throw std::bad_alloc();
            result = job.result;
            if (result == 0) result = job.out.Commit();
        }
        if (result == UNZIP_CANCELLED || result == UNZIP_DISK_FULL) return End(result);
        if (!progress.EndEntry()) return End(UNZIP_CANCELLED);
        if (result == 0 && job.entry->IsDirectory() && !job.path.empty())
            directories.emplace_back(job.path, job.entry->modified);
        if (params.entryDone && params.entryDone(params.entryUser, job.entry->name.c_str(), result) != 0)
            return End(UNZIP_CANCELLED);
        if (first == UNZIP_OK) first = result;
        if (!job.key.empty()) waiting.erase(waiting.find(job.key));
        std::lock_guard<std::mutex> lock(mutex);
        jobs.pop_front();
        return true;
    }

    // Waits for a worker to finish the job, reporting its progress as it
    // goes; false when the progress callback cancels.
    bool WaitFor(Job& job) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!job.started && workers.empty()) {
            job.started = true;
            lock.unlock();
            Unpack(job, true, callerScratch);
            lock.lock();
            job.done = true;
        }
        for (size_t reported = 0;;) {
            if (reported < job.chunks.size()) {
                size_t count = job.chunks[reported++];
                lock.unlock();
                if (!progress.Advance(count)) return false;
                lock.lock();
                continue;
            }
            if (job.done) return true;
            headMoved.wait(lock);
        }
    }

    // Ends the workers and starts every job of the window afresh, to be
    // unpacked on the caller's thread one after the other from now on.
    void OneAtATime() {
        EndWorkers();
        for (const std::unique_ptr<Job>& j : jobs) {
            Job& job = *j;
            if (!job.unpack) continue;
            job.out.Discard();
            job.started = job.done = job.outOfMemory = false;
            job.chunks.clear();
            job.unnoticed = 0;
            job.result = UNZIP_OK;
        }
    }

    // Stops the workers (what they are writing is abandoned and deleted)
    // and waits for them.
    void EndWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = abandon = true;
            workReady.notify_all();
        }
        for (std::thread& t : workers) t.join();
        workers.clear();
        std::lock_guard<std::mutex> lock(mutex);
        queue.clear();
        closing = abandon = false;
    }

    void Unpack(Job& job, bool onCaller, ZipScratch& scratch) {
        try {
            int r = dest.CreateOutput(job.path, &job.out);
            if (r != 0) {
                job.result = r;
                return;
            }
            JobSink sink(*this, job, onCaller);
            r = zip.Extract(*job.entry, sink, scratch);
            if (r != 0) {
                job.out.Discard();
                job.result = r;
            } else {
                job.result = job.out.Finish(&job.entry->modified);
            }
        } catch (const std::bad_alloc&) {
            job.out.Discard();
            job.outOfMemory = true;
        }
    }

    void Work() {
        ZipScratch scratch;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workReady.wait(lock, [this] { return closing || !queue.empty(); });
            if (closing) return;
            Job& job = *queue.front();
            queue.pop_front();
            job.started = true;
            lock.unlock();
            Unpack(job, false, scratch);
            lock.lock();
            job.done = true;
            if (&job == jobs.front().get()) headMoved.notify_one();
        }
    }

    bool End(int result) {
        final = result;
        return false;
    }

    // Ends the workers. Jobs that were not reported leave nothing behind:
    // their temporaries go, and so do the directories made for them ahead
    // of their turn (when empty; the current item keeps its own, as it
    // would have made them before it was written).
    void Stop() {
        EndWorkers();
        for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
            Job& job = **it;
            job.out.Discard();
            if (job.turnBegun) continue;
            for (auto d = job.made.rbegin(); d != job.made.rend(); ++d) dest.RemoveIfEmpty(*d);
        }
        jobs.clear();
    }

    const UnzipParams& params;
    ZipArchive& zip;
    Destination& dest;
    Progress& progress;
    const uint64_t wakeBytes;  // half a percent of the run
    ZipScratch callerScratch;
    std::vector<std::thread> workers;
    std::vector<std::pair<std::string, UnzipTime>> directories;
    std::multiset<std::string> waiting;  // keys of files not yet renamed
    int first = UNZIP_OK, final = UNZIP_OK;

    std::mutex mutex;
    std::condition_variable workReady, headMoved;
    // Guarded by mutex: jobs (changed only by the caller's thread, read by
    // the workers), queue, closing, abandon and each job's started, done
    // and chunks.
    std::deque<std::unique_ptr<Job>> jobs;
    std::deque<Job*> queue;
    bool closing = false, abandon = false;
};

int JobSink::Write(const void* data, size_t count) {
    int r = job.out.Write(data, count);
    if (r != 0) return r;
    return unpacker.Wrote(job, count, onCaller);
}

// Threads for the files of one archive: none for a single file, never more
// than the machine has processors, and few, since the disk is shared.
unsigned WorkerCount(size_t files) {
    unsigned processors = std::thread::hardware_concurrency();
    if (files < 2 || processors < 2) return 0;
    return unsigned(std::min<size_t>({files, processors, kMaxWorkers}));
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
    size_t files = 0;
    for (const ZipEntry& e : zip.Entries()) {
        if (!MatchesPattern(params.pattern, e.name)) continue;
        selected.push_back(&e);
        total += e.size + 1;
        if (!e.IsDirectory()) files++;
    }
    if (selected.empty()) return UNZIP_NO_FILES;

    Destination dest(params.destination);
    if (dest.MakeRoot() != 0) return UNZIP_CREATE_FAILED;

    Progress progress(params, total);
    Unpacker unpacker(params, zip, dest, progress, total);
    unpacker.StartWorkers(WorkerCount(files));
    return unpacker.Run(selected);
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

/*
 * Runs the unzip engine directly in the host build. Unpack passes UnzipRun two callbacks that
 * append to the caller's UnpackLog during the run, then returns the engine's number unchanged.
 */
#include "app/unzip/unzip_engine.h"
#include "tests/unzip/unpack_runner.h"

namespace {

int Progress(void* user, const char* item, int percent) {
    UnpackLog* log = static_cast<UnpackLog*>(user);
    log->progress.emplace_back(item, percent);
    // The size after the append is this call's number from 1, so cancelAtCall 0 never matches.
    return int(log->progress.size()) == log->cancelAtCall;
}

int EntryDone(void* user, const char* item, int result) {
    static_cast<UnpackLog*>(user)->entries.emplace_back(item, result);
    return 0;
}

}  // namespace

int Unpack(const std::string& archive, const std::string& destination, UnpackLog* log) {
    UnzipParams params;
    params.archive = archive.c_str();
    params.pattern = "*.*";
    params.destination = destination.c_str();
    params.progress = Progress;
    params.progressUser = log;
    params.entryDone = EntryDone;
    params.entryUser = log;
    return UnzipRun(params);
}

std::string NativePath(const std::string& hostPath) { return hostPath; }

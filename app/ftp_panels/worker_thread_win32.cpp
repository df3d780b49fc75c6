/*
 * Runs one job on a thread made by _beginthreadex, which sets up the C runtime's data for it and
 * leaves the handle open. JoinWorkerThread closes that handle, so it must be called once per
 * thread.
 */
#include <windows.h>
#include <process.h>
#include <new>
#include "app/ftp_panels/worker_thread.h"

namespace {

struct Start {
    void (*run)(void*);
    void* argument;
};

unsigned __stdcall Trampoline(void* p) {
    Start s = *static_cast<Start*>(p);
    // The new thread owns the record and frees it before the job begins.
    delete static_cast<Start*>(p);
    s.run(s.argument);
    return 0;
}

}  // namespace

WorkerThread StartWorkerThread(void (*run)(void*), void* argument) {
    Start* s = new (std::nothrow) Start{run, argument};
    if (!s) return kNoWorker;
    uintptr_t h = _beginthreadex(nullptr, 0x10000, Trampoline, s, 0, nullptr);
    if (!h) {
        delete s;
        return kNoWorker;
    }
    return WorkerThread(h);
}

void JoinWorkerThread(WorkerThread thread) {
    if (!thread) return;
    WaitForSingleObject(HANDLE(thread), INFINITE);
    CloseHandle(HANDLE(thread));
}

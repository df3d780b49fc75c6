/*
 * Runs one job on a POSIX thread. The handle is the address of a pthread_t on the heap, because
 * pthread_t has no value reserved for "none" while an address is never 0. Each handle has to be
 * joined exactly once, as the join frees it.
 */
#include <pthread.h>
#include <new>
#include "app/ftp_panels/worker_thread.h"

namespace {

struct Start {
    void (*run)(void*);
    void* argument;
};

void* Trampoline(void* p) {
    Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    s.run(s.argument);
    return nullptr;
}

}  // namespace

WorkerThread StartWorkerThread(void (*run)(void*), void* argument) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
#if defined(__SANITIZE_ADDRESS__)
    pthread_attr_setstacksize(&attr, 8u << 20);  // sanitizer frames are far larger
#else
    pthread_attr_setstacksize(&attr, 1u << 20);
#endif
    Start* s = new (std::nothrow) Start{run, argument};
    pthread_t* t = new (std::nothrow) pthread_t;
    // When no thread starts, Trampoline never runs, so the record is still owned here.
    if (!s || !t || pthread_create(t, &attr, Trampoline, s) != 0) {
        delete s;
        delete t;
        pthread_attr_destroy(&attr);
        return kNoWorker;
    }
    pthread_attr_destroy(&attr);
    return reinterpret_cast<WorkerThread>(t);
}

void JoinWorkerThread(WorkerThread thread) {
    if (!thread) return;
    pthread_t* t = reinterpret_cast<pthread_t*>(thread);
    pthread_join(*t, nullptr);
    delete t;
}

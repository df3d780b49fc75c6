// A fresh thread for one job of an FTP window.
#pragma once
#include <stdint.h>

typedef intptr_t WorkerThread;
const WorkerThread kNoWorker = 0;

// Starts run(argument) on a new thread; kNoWorker when none could start.
// Windows commits 64 KB of stack (the rest of the program's reserve stays
// available); POSIX stacks cannot grow past their size, so they get 1 MB.
WorkerThread StartWorkerThread(void (*run)(void*), void* argument);
// Waits for the thread's end and releases it.
void JoinWorkerThread(WorkerThread thread);

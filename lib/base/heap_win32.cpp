// Heap wrappers on the process heap, zero-filling on allocation and growth.
#include "lib/base/heap.h"
#include <windows.h>

void* SAlloc(size_t n) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n ? n : 1);
}

void* SGrow(void* p, size_t n) {
    if (!p) return SAlloc(n);
    return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, p, n ? n : 1);
}

void SFree(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

// Heap wrappers on the C heap. A small header keeps each block's size so that
// growth can zero-fill exactly the added bytes, as the Windows heap does.
#include "lib/base/heap.h"
#include <stdlib.h>
#include <string.h>

namespace {
struct alignas(16) Header {
    size_t size;
};
Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }
}  // namespace

void* SAlloc(size_t n) {
    if (n > (size_t)-1 - sizeof(Header)) return nullptr;
    Header* h = static_cast<Header*>(calloc(1, sizeof(Header) + n));
    if (!h) return nullptr;
    h->size = n;
    return h + 1;
}

void* SGrow(void* p, size_t n) {
    if (!p) return SAlloc(n);
    if (n > (size_t)-1 - sizeof(Header)) return nullptr;
    size_t old = HeaderOf(p)->size;
    Header* h = static_cast<Header*>(realloc(HeaderOf(p), sizeof(Header) + n));
    if (!h) return nullptr;
    if (n > old) memset(reinterpret_cast<char*>(h + 1) + old, 0, n - old);
    h->size = n;
    return h + 1;
}

void SFree(void* p) {
    if (p) free(HeaderOf(p));
}

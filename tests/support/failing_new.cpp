/*
 * Replaces the program's global new and delete with malloc and free, and refuses requests at or
 * above a size limit that FailingAllocations sets while it lives. The limit and the count of
 * refusals are atomics that all threads share.
 */
#include "tests/support/failing_new.h"
#include <stdint.h>
#include <stdlib.h>
#include <atomic>
#include <new>

namespace {
std::atomic<size_t> failFrom{SIZE_MAX};
std::atomic<size_t> refused{0};

void* Allocate(size_t n) {
    if (n >= failFrom.load()) {
        refused++;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhausted memory here, while new owes a
    // distinct pointer even for zero bytes.
    void* p = malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

FailingAllocations::FailingAllocations(size_t minimum) {
    refused = 0;
    failFrom = minimum;
}
// Lifts the limit altogether instead of restoring an earlier one, so two objects must not overlap.
// The count stays until the next object clears it.
FailingAllocations::~FailingAllocations() { failFrom = SIZE_MAX; }
size_t FailingAllocations::Refused() { return refused; }

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
// The nothrow forms too, so that everything a delete frees came from here.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

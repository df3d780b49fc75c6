// Heap wrappers over the platform's heap. Every block comes back zero-filled,
// and growing a block zero-fills the added bytes. All return null on failure;
// the caller decides what that means (usually Fatal with its own message).
#pragma once
#include <stddef.h>

void* SAlloc(size_t n);            // n zero bytes, or null
void* SGrow(void* p, size_t n);    // resize to n bytes keeping the content; null p allocates
void SFree(void* p);               // null is ignored

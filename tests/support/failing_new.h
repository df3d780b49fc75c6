// A global operator new that can be told to fail, for tests of what a
// component does when memory runs out. Only test programs that list
// failing_new.cpp among their sources get it.
#pragma once
#include <stddef.h>

// While in scope, every allocation of at least minimum bytes throws
// std::bad_alloc.
class FailingAllocations {
public:
    explicit FailingAllocations(size_t minimum);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    // How many allocations were refused meanwhile.
    static size_t Refused();
};

// Lets a test observe a fatal report without the process ending: while a
// FatalCatcher lives, Fatal throws FatalError with its message.
#pragma once
#include <string>
#include "lib/base/fatal.h"

struct FatalError {
    std::string message;
};

class FatalCatcher {
public:
    FatalCatcher() : previous(SetFatalHook(&Throw)) {}
    ~FatalCatcher() { SetFatalHook(previous); }

private:
    static void Throw(const char* message) { throw FatalError{message}; }
    FatalHook previous;
};

// The message of the fatal report that f makes, or "" when it makes none.
template <class F>
std::string FatalMessageOf(F f) {
    FatalCatcher catcher;
    try {
        f();
    } catch (const FatalError& e) {
        return e.message;
    }
    return "";
}

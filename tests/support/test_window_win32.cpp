#include "tests/support/test_window_win32.h"
#include <map>
#include <string>
#include "lib/win/message_loop.h"
#include "lib/win/window_object.h"

const char* TestWindowClass(const char* name) {
    // The framework keeps a pointer to each holder: they live as long as
    // the program.
    static std::map<std::string, WindowClass> holders;
    WindowClass& holder = holders[name];
    if (!holder.name) RegisterWindowClass(holder, name, 0, nullptr, DEFAULT_CURSOR, DEFAULT_BACKGROUND);
    return holder.name;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(message);
}

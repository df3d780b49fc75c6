#include "app/terminal/terminal_font_choice.h"

const char* DefaultTerminalFont(TerminalFaceInstalled installed, void* context) {
    static const struct {
        const char* face;
        const char* description;
    } choices[] = {
        {"Consolas", "-10 (255)Consolas"},
        {"Lucida Console", "-10 (255)Lucida Console"},
    };
    if (installed)
        for (const auto& c : choices)
            if (installed(context, c.face)) return c.description;
    return "-12 Terminal";
}

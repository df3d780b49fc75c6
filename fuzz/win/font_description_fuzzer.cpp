// Font descriptions come from the settings store, which the user may edit;
// the command line comes from whoever starts the program. Both parsers get
// arbitrary bytes here.
#include <stdint.h>
#include <string.h>
#include <vector>
#include "lib/win/command_line.h"
#include "lib/win/font_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back(0);

    FontDescription font;
    ParseFontDescription(text.data(), font);
    if (strnlen(font.faceName, sizeof font.faceName) >= sizeof font.faceName) __builtin_trap();
    char printed[80];
    int n = PrintFontDescription(font, printed, sizeof printed);
    if (n != int(strlen(printed))) __builtin_trap();
    // What is printed reads back as the same font.
    FontDescription back;
    ParseFontDescription(printed, back);
    if (back.weight != (font.weight > 600 ? 700 : 0) || back.italic != (font.weight > 600 && font.italic) ||
        back.charSet != font.charSet || strcmp(back.faceName, font.faceName) != 0)
        __builtin_trap();

    std::vector<char> line = text;
    char* pieces[64];
    int count = SplitCommandLine(line.data(), pieces, 64);
    if (count < 0 || count > 64) __builtin_trap();
    for (int i = 0; i < count; i++)
        if (pieces[i] < line.data() || pieces[i] >= line.data() + line.size()) __builtin_trap();
    return 0;
}

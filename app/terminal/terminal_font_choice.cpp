/*
 * Picks a default font by asking the caller's callback about each face in order of preference, and
 * finds glyph indices in the raw bytes of a cmap table. The two jobs share no state. The lookup
 * reads big-endian numbers and checks offsets against the table size before following them.
 */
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

namespace {

unsigned Big16(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }
unsigned Big32(const unsigned char* p) { return unsigned(p[0]) << 24 | unsigned(p[1]) << 16 | unsigned(p[2]) << 8 | p[3]; }

}  // namespace

unsigned CmapGlyph(const unsigned char* table, unsigned size, char32_t code) {
    if (!table || size < 4) return 0;
    unsigned subtables = Big16(table + 2);
    for (unsigned i = 0; i < subtables && 4 + 8 * (i + 1) <= size; i++) {
        unsigned offset = Big32(table + 4 + 8 * i + 4);
        // The offset is compared with size first, as the unsigned subtraction would otherwise wrap
        // round.
        if (offset > size || size - offset < 16 || Big16(table + offset) != 12) continue;
        unsigned groups = Big32(table + offset + 12);
        // Groups are sorted by their first code: a binary search.
        unsigned low = 0, high = groups < (size - offset - 16) / 12 ? groups : (size - offset - 16) / 12;
        while (low < high) {
            unsigned middle = low + (high - low) / 2;
            // A group is 12 bytes: first code, last code and the first code's glyph. For 0x1F600,
            // 0x1F64F and 500, code 0x1F602 gives 502.
            const unsigned char* g = table + offset + 16 + 12 * middle;
            if (code < Big32(g)) high = middle;
            else if (code > Big32(g + 4)) low = middle + 1;
            else return Big32(g + 8) + unsigned(code - Big32(g));
        }
    }
    return 0;
}

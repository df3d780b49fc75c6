#include "lib/win/command_line.h"
#include <string.h>

int SplitCommandLine(char* text, char** pieces, int maxPieces) {
    int count = 0;
    char* p = text;
    while (count < maxPieces && *p) {
        char mark = ' ';
        if (*p == '"') {
            p++;
            mark = '"';
        }
        pieces[count++] = p;
        char* end = strchr(p, mark);
        if (!end) break;  // the last piece runs to the end of the text
        *end = 0;
        p = end + 1;
        while (*p == ' ') p++;
    }
    return count;
}

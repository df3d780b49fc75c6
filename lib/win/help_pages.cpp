#include "lib/win/help_pages.h"
#include <string.h>

namespace {

struct HelpEntry {
    int context;
    const char* page;
};

// Contexts of the windows and dialogs that offer help.
const HelpEntry helpPages[] = {
    {HelpContents, "index.html"},
    {106, "preferences.html"},
};

}  // namespace

const char* HelpPage(int context) {
    for (const HelpEntry& e : helpPages)
        if (e.context == context) return e.page;
    return "index.html";
}

SString HelpPagePath(const char* programDir, int context) {
    SString path = programDir ? programDir : "";
    int n = path.Length();
    if (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/') path += "\\";
    path += "help\\";
    path += HelpPage(context);
    return path;
}

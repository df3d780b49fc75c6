// Turning a Unix command request into a line or a dialog.
#include "app/unixbar/unix_request.h"
#include "app/unixbar/unixbar_config.h"
#include <string.h>

UnixRequest ResolveUnixRequest(const char* key, UnixBarStore& store) {
    UnixRequest r;
    if (!key || !*key) return r;
    if (key[0] == '!') {
        r.dialog = true;
        r.command = key;
        return r;
    }
    SString value = store.Read(key);
    if (value.IsEmpty()) return r;
    SString description;
    bool described = SplitCommandValue(value, r.command, description);
    if (r.command.At(0) == '!' || strchr(r.command, '#')) {
        r.dialog = true;
        r.title = key;
        if (described) {
            r.title += ": ";
            r.title += description;
        }
    } else {
        r.line = r.command;
    }
    return r;
}

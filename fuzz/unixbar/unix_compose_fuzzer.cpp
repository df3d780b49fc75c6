// Composes Unix command lines from arbitrary dialog states: the command kind,
// button states and the clicked button from the first bytes, then the
// selection, the user name, a user command and the field texts separated by
// NUL bytes. Whatever comes in, no line may hold a line break (it would run
// the first half of the line), a stored value splits and joins back, and
// nothing of any length ends the program: a fatal report is a crash here.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "app/unixbar/unix_compose.h"
#include "app/unixbar/unix_request.h"
#include "app/unixbar/unixbar_config.h"
#include "lib/base/fatal.h"

namespace {

// The request reads the button's value from here.
class OneValueStore : public UnixBarStore {
public:
    explicit OneValueStore(const char* v) : value(v) {}
    void Keys(SArray<SString>& keys) override { keys.Add(SString("key")); }
    SString Read(const char*) override { return value; }
    void Write(const char*, const char*) override {}
    void Delete(const char*) override {}
    void Clear() override {}
    SString value;
};

void Crash(const char*) { abort(); }

}  // namespace

static void NoLineBreak(const SString& line) {
    if (strchr(line, '\r') || strchr(line, '\n')) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FatalHook previous = SetFatalHook(&Crash);
    (void)previous;
    if (size < 22) return 0;
    UnixKind kind = UnixKind(data[0] % (UnixBuiltinCount + 1));
    std::vector<std::string> texts;
    std::string current;
    for (size_t i = 22; i < size; i++) {
        if (data[i] == 0) {
            texts.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    texts.push_back(current);
    while (texts.size() < 3 + UnixFieldCount) texts.push_back("");

    const char* command = kind == UnixUser ? texts[2].c_str() : UnixBuiltins[kind].command;
    UnixDialogState s = EmptyUnixState(kind, command);
    InitialUnixState(s, texts[0].c_str(), texts[1].c_str());
    for (int i = 0; i < UnixFieldCount; i++)
        if (s.hasField[i] && !texts[3 + i].empty()) s.fields[i] = texts[3 + i].c_str();
    for (int i = 0; i < UnixButtonCount; i++)
        if (s.hasButton[i]) s.buttons[i] = data[1 + i] % 3;
    int clicked = data[21] % 2 ? 150 + data[21] / 2 % UnixButtonCount : 0;

    for (int round = 0; round < 2; round++) {
        UnixComposition out = ComposeUnixLine(s, clicked);
        NoLineBreak(out.line);
        NoLineBreak(FinishUnixLine(out.line));
        if (out.execute < -1 || out.execute > 1) abort();
        if (out.focus && !s.HasField(out.focus)) abort();
    }

    // A stored value: command and description come back as they were joined.
    SString cmd, description;
    SplitCommandValue(texts[2].c_str(), cmd, description);
    if (!strchr(description, ';')) {
        SString again = JoinCommandValue(cmd, description), c2, d2;
        if (SplitCommandValue(again, c2, d2) && (strcmp(c2, cmd) != 0 || strcmp(d2, description) != 0)) abort();
    }

    // The button's request (its title) and the checks of an edited command
    // with the texts as key, value and names.
    OneValueStore store(texts[2].c_str());
    UnixRequest request = ResolveUnixRequest(texts[0].c_str(), store);
    if (request.dialog && texts[0][0] != '!' && request.title.Length() < int(texts[0].size())) abort();
    SArray<SString> taken;
    taken.Add(SString(texts[0].c_str()));
    SString message;
    CheckCommandFields(CmdInfo{texts[0].c_str(), cmd, description}, taken, message);
    return 0;
}

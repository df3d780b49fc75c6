// Drives the text helpers and the buffer with arbitrary bytes: typed text and
// received data both reach them unfiltered.
#include <stdint.h>
#include <string.h>
#include <vector>
#include "lib/base/sbuffer.h"
#include "lib/base/sstring.h"
#include "lib/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back(0);

    std::vector<char> copy = text;
    int n = CompressSpaces(copy.data());
    if (n != int(strlen(copy.data()))) __builtin_trap();

    copy = text;
    char* pieces[256];
    int count = SplitString(copy.data(), '/', pieces, 256);
    if (count < 1 || count > 256) __builtin_trap();

    // The first bytes steer a sequence of buffer operations on the rest.
    SBuffer b;
    SString s;
    for (size_t i = 0; i + 2 < size; i += 3) {
        int arg = data[i + 1] | (data[i + 2] << 8);
        switch (data[i] % 8) {
        case 0: b.Write(data, int(size)); break;
        case 1: b.Read(nullptr, arg); break;
        case 2: b.Insert(arg % (b.Length() + 2), arg % 64); break;
        case 3: b.Remove(arg % (b.Length() + 2), arg % 64); break;
        case 4: {
            // The pattern stays inside the input.
            size_t at = size_t(arg) % (size + 1);
            int n = arg % 8;
            if (size_t(n) > text.size() - at) n = int(text.size() - at);
            b.Find(text.data() + at, n, arg % 16);
            break;
        }
        case 5: { char line[64]; b.ReadLine(line, 1 + arg % 64); break; }
        case 6: b.Truncate(arg % (b.Length() + 2)); break;
        case 7: s += text.data() + (arg % (size + 1)); s.Format("%d%s", arg, s.Length() < 200 ? s.Text() : ""); break;
        }
        if (b.Length() < 0 || b.Data()[b.Length()] != 0) __builtin_trap();
    }
    return 0;
}

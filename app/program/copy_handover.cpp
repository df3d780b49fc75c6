/*
 * Flattens a command line into one block, the mark followed by zero-terminated pieces, and splits
 * such a block again, refusing a malformed one whole.
 */
#include "app/program/copy_handover.h"
#include <string.h>

namespace {

const char Mark[] = "Zavirev arguments 1";  // with its terminating zero

}  // namespace

std::string PackArguments(int count, char** pieces) {
    std::string block(Mark, sizeof Mark);
    for (int i = 0; i < count && i < HandoverMaxPieces; i++) {
        // A null piece travels as an empty one, so later pieces keep their positions.
        block += pieces[i] ? pieces[i] : "";
        block += '\0';
    }
    return block;
}

bool UnpackArguments(const char* data, size_t size, std::vector<std::string>& pieces) {
    pieces.clear();
    if (!data || size < sizeof Mark || size > HandoverMaxBytes || memcmp(data, Mark, sizeof Mark) != 0) return false;
    size_t at = sizeof Mark;
    while (at < size) {
        const void* end = memchr(data + at, 0, size - at);
        if (!end || pieces.size() >= HandoverMaxPieces) {
            pieces.clear();
            return false;
        }
        size_t n = size_t(static_cast<const char*>(end) - (data + at));
        pieces.emplace_back(data + at, n);
        // Skips the zero too: "-i" at 20 has n = 2, so at becomes 23; an empty piece still
        // advances by one.
        at += n + 1;
    }
    // The mark alone, without pieces, is refused.
    return !pieces.empty();
}

bool HandsOver(const StartupArgs& args, bool separateCopies) {
    return !separateCopies && args.logFile.IsEmpty() && args.playFile.IsEmpty();
}

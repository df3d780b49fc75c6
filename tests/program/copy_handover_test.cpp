// The block a later start hands its command line over in: every piece comes
// back as it was, and anything else is refused.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/program/copy_handover.h"

namespace {

// Takes its own copy of the pieces because PackArguments wants writable char pointers, laid out
// like argv. The pointers stay good as long as the vector is left alone, and an empty piece gives
// a pointer to its terminating zero.
std::vector<std::string> RoundTrip(std::vector<std::string> pieces) {
    std::vector<char*> p;
    for (std::string& s : pieces) p.push_back(&s[0]);
    std::string block = PackArguments(int(p.size()), p.data());
    std::vector<std::string> out;
    EXPECT_TRUE(UnpackArguments(block.data(), block.size(), out));
    return out;
}

TEST(CopyHandover, PiecesComeBackAsTheyWere) {
    for (const auto& pieces : std::vector<std::vector<std::string>>{
             {"zavirev.exe"},
             {"zavirev.exe", "-t", "Build server"},
             {"zavirev.exe", "ftp://user@host:2121/pub", ""},
             {"zavirev.exe", "caf\xc3\xa9 \"quoted\"", std::string(4000, 'x')},
         })
        EXPECT_EQ(pieces, RoundTrip(pieces));
    // Past 64 pieces the rest is left out, as the command line's own split does.
    std::vector<std::string> many(70, "a");
    // The cut is made while packing: RoundTrip also expects the unpacking to succeed, and a block
    // of 65 pieces is refused in the next test.
    EXPECT_EQ(64u, RoundTrip(many).size());
}

TEST(CopyHandover, OtherBlocksAreRefused) {
    std::string one = "x";
    char* p[] = {&one[0]};
    std::string good = PackArguments(1, p);
    // Starts filled, so the first refusal shows that a failed unpacking empties the list.
    std::vector<std::string> out{"left over"};
    // The blocks are std::string and go in with their size, since they contain zero bytes.
    struct {
        std::string block;
        const char* why;
    } bad[] = {
        {"", "empty"},
        {good.substr(0, 5), "cut in the mark"},
        {"Zavirev arguments 2" + good.substr(19), "another mark"},
        {good.substr(0, good.size() - 1), "a piece without its end"},
        {good.substr(0, 20), "the mark alone"},
        {good + std::string(HandoverMaxBytes, 'y') + '\0', "too long"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(UnpackArguments(b.block.data(), b.block.size(), out)) << b.why;
        EXPECT_TRUE(out.empty()) << b.why;
    }
    // One piece is in the block already, so 64 more make 65, one past the limit, each properly
    // ended by its zero.
    std::string tooMany = good;
    for (int i = 0; i < 64; i++) tooMany += std::string("z") + '\0';
    EXPECT_FALSE(UnpackArguments(tooMany.data(), tooMany.size(), out));
    EXPECT_FALSE(UnpackArguments(nullptr, 10, out));
}

TEST(CopyHandover, TraceAndPlaybackStartsKeepAProcessOfTheirOwn) {
    StartupArgs plain, traced, played;
    traced.logFile = "trace.txt";
    played.playFile = "session.rec";
    // The base case; each line below changes one thing from it.
    EXPECT_TRUE(HandsOver(plain, false));
    EXPECT_FALSE(HandsOver(plain, true));
    EXPECT_FALSE(HandsOver(traced, false));
    EXPECT_FALSE(HandsOver(played, false));
}

}  // namespace

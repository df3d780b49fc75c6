// Recordings of real full-screen programs (see recordings/README.md): the
// final screen is the same whether the bytes come in one piece or in small
// chunks, and agrees with what tmux showed for the same bytes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "lib/base/sfile.h"
#include "tests/terminal/terminal_test_util.h"

namespace {

std::string DataPath(const std::string& name) {
    const char* root = getenv("ZV_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/tests/terminal/recordings/" + name;
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') path = "Z:" + path;  // the host's root under Wine
#endif
    return path;
}

std::string ReadFile(const std::string& path) {
    std::string s;
    SFile f;
    if (!f.Open(path.c_str(), SFile::OpenRead)) return s;
    char buf[8192];
    int n;
    while ((n = f.Read(buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    f.Close();
    return s;
}

std::vector<std::string> Lines(const std::string& text, size_t count) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (lines.size() < count) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) at = text.size(); else at = nl + 1;
    }
    return lines;
}

std::vector<std::string> Replay(const std::string& bytes, int chunk, bool vt100 = true) {
    TestTerminal t(80, 24, vt100);
    for (size_t at = 0; at < bytes.size(); at += size_t(chunk))
        t.term.Write(bytes.data() + at, int(std::min(bytes.size() - at, size_t(chunk))));
    return t.Rows();
}

}  // namespace

TEST(Recordings, AgreeWithTmuxWholeAndInChunks) {
    for (const char* name : {"vim", "less", "top"}) {
        SCOPED_TRACE(name);
        std::string bytes = ReadFile(DataPath(std::string(name) + ".rec"));
        std::string tmux = ReadFile(DataPath(std::string(name) + ".tmux.txt"));
        ASSERT_FALSE(bytes.empty());
        ASSERT_FALSE(tmux.empty());
        std::vector<std::string> whole = Replay(bytes, int(bytes.size()));
        EXPECT_EQ(Lines(tmux, 24), whole);
        for (int chunk : {1, 2, 3, 7, 64}) EXPECT_EQ(whole, Replay(bytes, chunk)) << "chunk " << chunk;
    }
}

TEST(Recordings, AnsiEmulationAgreesWhereNoRowIsFilled) {
    // vim and less never fill the last column, so the immediate wrap of the
    // ANSI emulation changes nothing. top fills whole rows and counts on the
    // deferred wrap of a vt100, so there the ANSI screen scrolls; it still
    // comes out the same in every chunking.
    for (const char* name : {"vim", "less", "top"}) {
        SCOPED_TRACE(name);
        std::string bytes = ReadFile(DataPath(std::string(name) + ".rec"));
        ASSERT_FALSE(bytes.empty());
        std::vector<std::string> whole = Replay(bytes, int(bytes.size()), false);
        if (std::string(name) != "top") {
            EXPECT_EQ(Lines(ReadFile(DataPath(std::string(name) + ".tmux.txt")), 24), whole);
        }
        for (int chunk : {1, 5}) EXPECT_EQ(whole, Replay(bytes, chunk, false)) << "chunk " << chunk;
    }
}

TEST(Recordings, LongLinesDoNotWrapInTheVt100Emulation) {
    // tmux wraps the part of a line past column 80 to the next row; the
    // VT100 emulation keeps writing into the last column. Every row that
    // tmux did not wrap is the same.
    std::string bytes = ReadFile(DataPath("less-long.rec"));
    ASSERT_FALSE(bytes.empty());
    std::vector<std::string> ours = Replay(bytes, int(bytes.size()));
    for (int chunk : {1, 5}) EXPECT_EQ(ours, Replay(bytes, chunk));
    std::vector<std::string> tmux = Lines(ReadFile(DataPath("less-long.tmux.txt")), 24);
    // Our rows hold the line number that starts them, and each long line
    // ends in the last column with the last byte less wrote there.
    int longRows = 0;
    for (const std::string& row : ours) {
        if (row.size() == 80) {
            longRows++;
            EXPECT_EQ("tab:  h.", row.substr(72));  // "here." squeezed into column 79
        }
    }
    EXPECT_GT(longRows, 10);
    // tmux shows the same lines starting at its wrapped rows.
    std::vector<std::string> tmuxStarts, ourStarts;
    for (const std::string& r : tmux) if (r.size() > 3 && isdigit(static_cast<unsigned char>(r[0]))) tmuxStarts.push_back(r.substr(0, 40));
    for (const std::string& r : ours) if (r.size() > 3 && isdigit(static_cast<unsigned char>(r[0]))) ourStarts.push_back(r.substr(0, 40));
    ASSERT_FALSE(tmuxStarts.empty());
    // The end of the screen (the last lines less drew) is the same text.
    EXPECT_EQ(tmuxStarts.back(), ourStarts.back());
}

TEST(Recordings, Utf8TextAgreesWithTmuxWholeAndInChunks) {
    std::string bytes = ReadFile(DataPath("less-utf8.rec"));
    std::string tmux = ReadFile(DataPath("less-utf8.tmux.txt"));
    ASSERT_FALSE(bytes.empty());
    std::vector<std::string> expected = Lines(tmux, 24);
    for (bool vt100 : {true, false}) {
        for (int chunk : {int(bytes.size()), 1, 5, 4096}) {
            SCOPED_TRACE(chunk);
            TestTerminal t(80, 24, vt100);
            ASSERT_TRUE(t.term.SetCharset("UTF-8"));
            for (size_t at = 0; at < bytes.size(); at += size_t(chunk))
                t.term.Write(bytes.data() + at, int(std::min(bytes.size() - at, size_t(chunk))));
            std::vector<std::string> rows;
            for (int r = 0; r < 24; r++) rows.push_back(t.term.RowText(r));
            EXPECT_EQ(expected, rows);
        }
    }
}

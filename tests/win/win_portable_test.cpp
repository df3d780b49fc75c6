// The portable pieces of the window framework: command-line splitting and
// the text form of fonts, the help pages.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "lib/win/command_line.h"
#include "lib/win/font_description.h"
#include "lib/win/edit_keys.h"
#include "lib/win/help_pages.h"

namespace {

// The splitter takes a writable buffer, so the literal is copied into a vector, and the
// terminator, which the string's range leaves out, is added by hand. The pieces are copied into
// strings before that buffer dies. A max above 128 would overrun the pointer array.
std::vector<std::string> Split(const char* line, int max = 64) {
    std::string copy(line);
    std::vector<char> text(copy.begin(), copy.end());
    text.push_back(0);
    char* pieces[128];
    int n = SplitCommandLine(text.data(), pieces, max);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back(pieces[i]);
    return out;
}

typedef std::vector<std::string> Pieces;

// A quote opens a piece only at the piece's start, and its closing quote ends the piece even with
// no space after it: "b"c gives b and c. A run of spaces separates pieces once, but at the start
// of the line the first piece begins at once, so two leading spaces give one empty piece.
TEST(SplitCommandLine, Examples) {
    struct Case {
        const char* line;
        Pieces pieces;
    } cases[] = {
        {"a.exe  \"two words\"  x", {"a.exe", "two words", "x"}},
        {"a.exe \"never closed here", {"a.exe", "never closed here"}},
        {"a \"b\"c", {"a", "b", "c"}},
        {"", {}},
        {"one", {"one"}},
        {"a  ", {"a"}},                      // trailing spaces make no piece
        {"  a b", {"", "a", "b"}},           // leading spaces are not skipped
        {"a b\"c d", {"a", "b\"c", "d"}},    // a quote inside a piece is plain
        {"\"C:\\Program Files\\z.exe\" /t \"My Site\"", {"C:\\Program Files\\z.exe", "/t", "My Site"}},
        {"a \"\" b", {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.pieces) << "line: [" << c.line << "]";
}

TEST(SplitCommandLine, StopsAtTheMaximumAndDropsTheRest) {
    std::string line;
    // Only the later words get a space in front, because a leading space would add an empty piece
    // and shift every index.
    for (int i = 0; i < 70; i++) line += (i ? " w" : "w") + std::to_string(i);
    Pieces pieces = Split(line.c_str());
    ASSERT_EQ(pieces.size(), 64u);
    EXPECT_EQ(pieces[0], "w0");
    // The last piece kept must be terminated too, or it would read "w63 w64 ..." to the end of the
    // line.
    EXPECT_EQ(pieces[63], "w63");  // only its own word
    EXPECT_EQ(Split("a b c", 0).size(), 0u);
}

std::string Print(const FontDescription& f) {
    char out[80];
    PrintFontDescription(f, out, sizeof out);
    return out;
}

// Sizes are points, turned into pixels at 96 per inch with the sign kept: -8 gives 8 * 96 / 72 =
// 10.67, so -11. Printing goes back: 11 * 72 / 96 = 8.25, so -8. A text without a character set in
// parentheses gets 1, which is then printed.
TEST(FontDescription, ParsesThePrograms) {
    struct Case {
        const char* text;
        long height, weight;
        int italic, charSet;
        const char* face;
        const char* printed;
    } cases[] = {
        {"-8 MS Sans Serif", -11, 0, 0, 1, "MS Sans Serif", "-8 (1)MS Sans Serif"},
        {"8 MS Sans Serif", 11, 0, 0, 1, "MS Sans Serif", "8 (1)MS Sans Serif"},
        {"-8B MS Sans Serif", -11, 700, 0, 1, "MS Sans Serif", "-8B (1)MS Sans Serif"},
        {"-10BI Arial", -13, 700, 1, 1, "Arial", "-10BI (1)Arial"},
        {"-12 Terminal", -16, 0, 0, 1, "Terminal", "-12 (1)Terminal"},
        {"-10B (0)Arial", -13, 700, 0, 0, "Arial", "-10B (0)Arial"},
        {"  -9 (255)Terminal", -12, 0, 0, 255, "Terminal", "-9 (255)Terminal"},
        {"-8I Arial", -11, 0, 0, 1, "I Arial", "-8 (1)I Arial"},  // I only after B
        {"Courier", 0, 0, 0, 1, "Courier", "0 (1)Courier"},       // no size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FontDescription f;
        // Garbage in every byte exposes a field that the parser leaves unset.
        memset(&f, 0x5a, sizeof f);
        ParseFontDescription(c.text, f);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.weight, c.weight);
        EXPECT_EQ(f.italic, c.italic);
        EXPECT_EQ(f.charSet, c.charSet);
        EXPECT_STREQ(f.faceName, c.face);
        EXPECT_EQ(f.width, 0);
        EXPECT_EQ(f.escapement, 0);
        EXPECT_EQ(f.underline, 0);
        EXPECT_EQ(f.strikeOut, 0);
        EXPECT_EQ(f.outPrecision, 6);    // OUT_RASTER_PRECIS
        EXPECT_EQ(f.clipPrecision, 0);   // CLIP_DEFAULT_PRECIS
        EXPECT_EQ(f.quality, 2);         // PROOF_QUALITY
        EXPECT_EQ(f.pitchAndFamily, 0);  // DEFAULT_PITCH
        EXPECT_EQ(Print(f), c.printed);
        // The printed form reads back as the same font.
        FontDescription back;
        ParseFontDescription(Print(f).c_str(), back);
        // All bytes are compared, those behind the face name's terminator included. Since f began
        // as 0x5a and back is uninitialised, this holds only if the parser sets the whole
        // structure.
        EXPECT_EQ(memcmp(&back, &f, sizeof f), 0);
    }
}

// The screen's DPI sizes the font: 8 and 10 points as Windows gives them at
// 100, 125, 150 and 200 % (MulDiv(points, DPI, 72)), printed back as the same
// points at that DPI.
TEST(FontDescription, SizesFollowTheScreensPixelsPerInch) {
    struct Case {
        const char* text;
        int dpi;
        long height;
    } cases[] = {
        {"-8 MS Shell Dlg", 96, -11},  {"-8 MS Shell Dlg", 120, -13}, {"-8 MS Shell Dlg", 144, -16},
        {"-8 MS Shell Dlg", 192, -21}, {"-10 Consolas", 144, -20},    {"9 Tahoma", 192, 24},
        {"-8 MS Shell Dlg", 0, -11},  // no DPI known: 96
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.dpi));
        FontDescription f;
        ParseFontDescription(c.text, f, c.dpi);
        EXPECT_EQ(f.height, c.height);
        char out[80];
        PrintFontDescription(f, out, sizeof out, c.dpi);
        FontDescription back;
        // Both texts are read at the default DPI here, so the comparison is of points, not of
        // pixels. At 120 DPI, -8 becomes -13, and 13 * 72 / 120 = 7.8 prints as -8 again.
        ParseFontDescription(out, back);
        FontDescription original;
        ParseFontDescription(c.text, original);
        EXPECT_EQ(back.height, original.height) << out;
    }
}

// Halves round away from zero on both sides: -3 at 144 is -4.5, so -5. A DPI of zero or less
// leaves the length as it is.
TEST(ScaleToDpi, ScalesLengthsFromOneHundredPercent) {
    struct Case {
        int pixels, dpi, scaled;
    } cases[] = {
        {16, 96, 16}, {16, 120, 20}, {16, 144, 24}, {16, 192, 32}, {5, 144, 8},  // 7.5 rounds up
        {-3, 144, -5}, {0, 192, 0},  {16, 0, 16},   {16, -1, 16},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleToDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
}

TEST(FontDescription, PrintsWeightsAndLongFaces) {
    FontDescription f;
    ParseFontDescription("-10 Arial", f);
    // The text form holds only bold or not, with the limit just above 600. Other weights are lost
    // on the way: 600 reads back as 0, and a B reads as 700.
    f.weight = 600;
    EXPECT_EQ(Print(f), "-10 (1)Arial");  // 600 is not bold
    FontDescription back;
    ParseFontDescription(Print(f).c_str(), back);
    EXPECT_EQ(back.weight, 0);
    f.weight = 601;
    EXPECT_EQ(Print(f), "-10B (1)Arial");

    std::string longFace(40, 'x');
    ParseFontDescription(("-8 " + longFace).c_str(), f);
    EXPECT_EQ(strlen(f.faceName), 31u);
    // With no terminator in the field, the printer has to stop by itself after 31 characters.
    memset(f.faceName, 'y', sizeof f.faceName);  // not terminated
    EXPECT_EQ(Print(f), "-8 (1)" + std::string(31, 'y'));
}

TEST(FontDescription, ScalesLikeMulDiv) {
    EXPECT_EQ(ScaleRounded(8, 96, 72), 11);
    EXPECT_EQ(ScaleRounded(-11, 72, 96), -8);
    EXPECT_EQ(ScaleRounded(-13, 72, 96), -10);  // -9.75
    EXPECT_EQ(ScaleRounded(3, 1, 2), 2);        // halves away from zero
    EXPECT_EQ(ScaleRounded(-3, 1, 2), -2);
    // A zero divisor gives -1, as MulDiv does, instead of a division fault.
    EXPECT_EQ(ScaleRounded(1, 1, 0), -1);
}

}  // namespace

TEST(EditKeys, CtrlBackspaceDeletesBackToTheWordStart) {
    struct {
        const char16_t* text;
        size_t caret, start;
    } cases[] = {
        {u"C:\\Users\\me\\Docu", 16, 12}, {u"C:\\Users\\me\\", 12, 9}, {u"C:\\", 3, 0},
        {u"two words  ", 11, 4},           {u"two words", 3, 0},         {u"ftp://host.example", 18, 11},
        {u"host.example", 5, 0},           {u"", 0, 0},                  {u"caf\u00e9 ol\u00e9", 7, 5},
        {u"abc", 9, 0},
    };
    for (auto& c : cases) {
        size_t n = 0;
        while (c.text[n]) n++;
        EXPECT_EQ(c.start, EditWordStart(c.text, n, c.caret)) << c.caret;
    }
}

// An unknown context, such as 777, falls back to the index page.
TEST(HelpPages, ContextsOpenTheirPages) {
    struct { int context; const char* page; } cases[] = {
        {0, "index.html"}, {103, "sites_window.html"}, {104, "site_dialog.html"}, {105, "new_connection.html"},
        {106, "preferences.html"}, {107, "telnet_window.html"}, {108, "unixbar_config.html"}, {109, "unix_command.html"}, {110, "ftp_window.html"},
        {777, "index.html"}};
    for (auto& c : cases) EXPECT_STREQ(c.page, HelpPage(c.context)) << c.context;
}

// The folder may end in a backslash or not, and a path that already starts with a slash gets no
// extra one. Escaping works on single bytes, so \xe9 becomes %E9. A bare # would start a fragment
// and a bare % an escape, so both are encoded.
TEST(HelpPages, FileUrls) {
    EXPECT_STREQ("file:///C:/Program%20Files/Zavirev/help/sites_window.html",
                 HelpPageUrl("C:\\Program Files\\Zavirev\\help", 103));
    EXPECT_STREQ("file:///C:/help/index.html", HelpPageUrl("C:\\help\\", 0));
    EXPECT_STREQ("file:///opt/z%23v/help/site_dialog.html", HelpPageUrl("/opt/z#v/help", 104));
    EXPECT_STREQ("file:///D:/caf%E9%25/new_connection.html", HelpPageUrl("D:\\caf\xe9%", 105));
}

// HelpPagePath takes the program's folder and adds "help" itself, whereas HelpPageUrl is given the
// help folder.
TEST(HelpPages, ContextsFindTheirPagesBesideTheProgram) {
    EXPECT_EQ(std::string("index.html"), HelpPage(HelpContents));
    EXPECT_EQ(std::string("preferences.html"), HelpPage(106));
    EXPECT_EQ(std::string("index.html"), HelpPage(9999));
    EXPECT_EQ(std::string("C:\\Zavirev\\help\\preferences.html"), std::string(HelpPagePath("C:\\Zavirev\\", 106)));
    EXPECT_EQ(std::string("C:\\Zavirev\\help\\index.html"), std::string(HelpPagePath("C:\\Zavirev", 0)));
}

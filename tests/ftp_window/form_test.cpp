// The FTP window's forms: title, placement names, layouts, reduced captions,
// status line parts and the progress texts.
#include <gtest/gtest.h>
#include <string>
#include "app/ftp_window/ftp_window_form.h"

namespace {

Entry Row(const char* name) {
    Entry e;
    e.type = E_FILE;
    e.name = name;
    return e;
}

// Leaving out the second argument gives a title without brackets, while an empty one says "not
// encrypted"; the two must not be merged. Both background modes share one placement name, so they
// also share a stored position.
TEST(FtpWindowForm, TitleAndPlacementNames) {
    EXPECT_EQ(std::string(FtpWindowTitle("Work")), "Work - Zavirev");
    EXPECT_EQ(std::string(FtpWindowTitle("Work", "TLS 1.3")), "Work (TLS 1.3) - Zavirev");
    EXPECT_EQ(std::string(FtpWindowTitle("Work", "")), "Work (not encrypted) - Zavirev");
    EXPECT_EQ(std::string(FtpPlacementName("Work", MODE_NORMAL)), "FTP Work");
    EXPECT_EQ(std::string(FtpPlacementName("Work", MODE_BG_UPLOAD)), "FTP Work Bg");
    EXPECT_EQ(std::string(FtpPlacementName("Work", MODE_BG_DOWNLOAD)), "FTP Work Bg");
    EXPECT_EQ(std::string(FtpPlacementName("Work", MODE_DOWNLOAD)), "FTP Work Dl");
}

// The single-panel flag changes the normal mode's layout, but a download stays reduced even with
// the flag set.
TEST(FtpWindowForm, LayoutsByMode) {
    EXPECT_EQ(LayoutFor(MODE_NORMAL, false), LAYOUT_NORMAL);
    EXPECT_EQ(LayoutFor(MODE_NORMAL, true), LAYOUT_SINGLE_PANEL);
    EXPECT_EQ(LayoutFor(MODE_BG_DOWNLOAD, false), LAYOUT_REDUCED);
    EXPECT_EQ(LayoutFor(MODE_DOWNLOAD, true), LAYOUT_REDUCED);
    EXPECT_EQ(LayoutColumns(LAYOUT_NORMAL), 3);
    EXPECT_EQ(LayoutColumns(LAYOUT_SINGLE_PANEL), 2);
    EXPECT_EQ(LayoutColumns(LAYOUT_REDUCED), 1);
    EXPECT_TRUE(ModeHasMenu(MODE_NORMAL));
    EXPECT_FALSE(ModeHasMenu(MODE_BG_UPLOAD));
    EXPECT_FALSE(ModeTwoPartStatus(MODE_NORMAL));
    EXPECT_TRUE(ModeTwoPartStatus(MODE_DOWNLOAD));
}

TEST(FtpWindowForm, BackgroundCaptions) {
    EntryArray three;
    three.Add(Row("a"));
    three.Add(Row("b"));
    three.Add(Row("c"));
    // Several rows are shown as "..." on both sides and counted in the second caption. A single
    // row is named in full and leaves that caption empty. For an upload the two sides change
    // places.
    ReducedCaptions c = BackgroundCaptions(MODE_BG_DOWNLOAD, "host", "/pub", "C:\\in", three);
    EXPECT_EQ(std::string(c.transfer), "ftp://host/pub/... -> C:\\in\\...");
    EXPECT_EQ(std::string(c.items), "3 items");
    EntryArray one;
    one.Add(Row("x.zip"));
    c = BackgroundCaptions(MODE_BG_UPLOAD, "host", "/pub", "C:\\in", one);
    EXPECT_EQ(std::string(c.transfer), "C:\\in\\x.zip -> ftp://host/pub/x.zip");
    EXPECT_EQ(std::string(c.items), "");
    c = DownloadCaptions("/pub/x.zip", "C:\\x.zip");
    EXPECT_EQ(std::string(c.transfer), "/pub/x.zip -> C:\\x.zip");
}

// The security part's 130 pixels are taken off first and the rest is cut into thirds: 1030 leaves
// 900, so the edges are 300, 600 and 900. With 1031 the rest is 901 and two thirds of it round
// down to 600. An edge of -1 lets the last part run to the window's right border.
TEST(FtpWindowForm, StatusParts) {
    int e[4];
    ASSERT_EQ(StatusPartEdges(1030, false, e), 4);
    EXPECT_EQ(e[0], 300);
    EXPECT_EQ(e[1], 600);
    EXPECT_EQ(e[2], 900);  // the security part: the last 130 pixels
    EXPECT_EQ(e[3], -1);
    ASSERT_EQ(StatusPartEdges(1031, false, e), 4);
    EXPECT_EQ(e[1], 600);
    EXPECT_EQ(e[2], 901);
    ASSERT_EQ(StatusPartEdges(500, true, e), 2);
    EXPECT_EQ(e[0], 280);
    EXPECT_EQ(e[1], -1);
}

// A total of zero or less gives 0, which avoids a division by zero, and a count past the total
// stops at 100.
TEST(FtpWindowForm, ProgressTexts) {
    EXPECT_EQ(ProgressPercent(0, 0), 0);
    EXPECT_EQ(ProgressPercent(5, -1), 0);
    EXPECT_EQ(ProgressPercent(1, 3), 33);
    EXPECT_EQ(ProgressPercent(2, 3), 67);
    EXPECT_EQ(ProgressPercent(1, 200), 1);  // 0.5 rounds up
    EXPECT_EQ(ProgressPercent(7, 5), 100);
    // 1 GiB files and above.
    EXPECT_EQ(ProgressPercent(3221225472LL, 6442450944LL), 50);
    EXPECT_EQ(std::string(ProgressText(0, 0)), "");
    EXPECT_EQ(std::string(ProgressText(512, 1024)), "50% copied (1 from 1 Kbytes)");
    // 1536 of 4096 is 37.5%, rounded up to 38, and 1.5 Kbytes are rounded up to 2.
    EXPECT_EQ(std::string(ProgressText(1536, 4096)), "38% copied (2 from 4 Kbytes)");
    EXPECT_EQ(std::string(ProgressText(3221225472LL, 6442450944LL)), "50% copied (3145728 from 6291456 Kbytes)");
    EXPECT_EQ(std::string(UnzipProgressText(42, "a/b.txt")), "unzip: 42%");
    EXPECT_EQ(std::string(UnzipProgressText(0, "")), "");
    // The split lies between the left and right edges: 10 + 200 * 50 / 100 = 110. The 130% case is
    // held at the right edge, 210.
    EXPECT_EQ(ProgressSplit(10, 210, 50), 110);
    EXPECT_EQ(ProgressSplit(10, 210, 0), 10);
    EXPECT_EQ(ProgressSplit(10, 210, 130), 210);
}

}  // namespace

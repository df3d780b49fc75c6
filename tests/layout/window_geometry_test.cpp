#include <gtest/gtest.h>
#include "lib/layout/window_geometry.h"

namespace {

const int D = PlacementDefault;

TEST(ParsePlacementTest, StoredTexts) {
    struct Case {
        const char* text;
        Placement want;
    } cases[] = {
        {"10 20 300 200", {10, 20, 300, 200}},
        {"10 20 300", {10, 20, D, D}},          // the size falls back
        {"5000 10 300 200", {0, 10, 300, 200}}, // off the 1024-pixel screen
        {"-1024 -768 10 10", {-1024, -768, 10, 10}},
        {"-1025 768 10 10", {0, 0, 10, 10}},
        {"10", {D, D, D, D}},
        {"", {D, D, D, D}},
        {"x y w h", {0, 0, 0, 0}},              // no digits read as 0
        {"12abc 7 40 50", {12, 7, 40, 50}},
        {"-2147483648 7 -2147483648 50", {0, 7, int(0x80000000), 50}},
    };
    for (const Case& c : cases) {
        Placement p = ParsePlacement(c.text, 1024, 768);
        EXPECT_EQ(p.x, c.want.x) << c.text;
        EXPECT_EQ(p.y, c.want.y) << c.text;
        EXPECT_EQ(p.width, c.want.width) << c.text;
        EXPECT_EQ(p.height, c.want.height) << c.text;
    }
}

TEST(GrowWindowRectTest, GrowsAtTheEdgeNearerTheScreenBorder) {
    // Near the right edge: keeps the right edge, moves the left one.
    Rect r = GrowWindowRect(Rect{800, 100, 1000, 300}, 40, 0, 1024, 768);
    EXPECT_TRUE(r == (Rect{760, 100, 1000, 300}));
    // Near the left and top: grows to the right and down.
    r = GrowWindowRect(Rect{10, 10, 210, 110}, 40, -20, 1024, 768);
    EXPECT_TRUE(r == (Rect{10, 10, 250, 90}));
    // Near the bottom: the top edge moves.
    r = GrowWindowRect(Rect{10, 600, 210, 760}, 0, 30, 1024, 768);
    EXPECT_TRUE(r == (Rect{10, 570, 210, 760}));
    // A tie keeps the left edge.
    r = GrowWindowRect(Rect{100, 0, 924, 768}, 10, 0, 1024, 768);
    EXPECT_TRUE(r == (Rect{100, 0, 934, 768}));
}

TEST(ScrollTargetTest, RequestsAndClamping) {
    struct Case {
        int request, position, want;
    } cases[] = {
        {ScrollLineDown, 0, 4},   {ScrollLineUp, 2, 0},        {ScrollPageDown, 10, 110},
        {ScrollPageDown, 150, 200}, {ScrollPageUp, 50, 0},     {ScrollBottom, 0, 200},
        {ScrollTop, 120, 0},      {ScrollThumbTrack, 0, 77},   {ScrollThumbPosition, 33, 33},
        {ScrollEnd, 33, 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTarget(c.request, c.position, 77, 4, 100, 300), c.want) << c.request;
    // Content smaller than the page never scrolls.
    EXPECT_EQ(ScrollTarget(ScrollBottom, 0, 0, 4, 100, 60), 0);
}

TEST(ScrollAfterResizeTest, LowersThePositionSoContentFillsTheClient) {
    EXPECT_EQ(ScrollAfterResize(100, 250, 300), 50);
    EXPECT_EQ(ScrollAfterResize(50, 250, 300), 50);
    EXPECT_EQ(ScrollAfterResize(100, 400, 400), 0);
}

}  // namespace

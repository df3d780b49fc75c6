// The arithmetic of area windows that needs no window: stored placements,
// which edge a window grows at, and scroll positions.
#pragma once
#include "lib/layout/area_dc.h"

// CW_USEDEFAULT's value, so that the host build can test placements.
const int PlacementDefault = int(0x80000000);

struct Placement {
    int x, y, width, height;
};

// Reads a placement stored as "left top width height". Missing numbers give
// PlacementDefault for both numbers of their pair; a position off the screen
// is reset to 0 on that axis.
Placement ParsePlacement(const char* text, int screenWidth, int screenHeight);

// The window rectangle after growing (or shrinking) by dw, dh at the edges
// nearer the screen's border: a window closer to the right edge than to the
// left keeps its right edge, and the same vertically; ties keep left and top.
Rect GrowWindowRect(const Rect& window, int dw, int dh, int screenWidth, int screenHeight);

// Scroll bar requests, as the platform numbers them.
enum {
    ScrollLineUp = 0, ScrollLineDown = 1, ScrollPageUp = 2, ScrollPageDown = 3,
    ScrollThumbPosition = 4, ScrollThumbTrack = 5, ScrollTop = 6, ScrollBottom = 7, ScrollEnd = 8
};

// The new position for a scroll request, kept within 0 .. content - page.
int ScrollTarget(int request, int position, int track, int lineStep, int page, int content);

// The scroll position after the client was resized: lowered so that the
// content still fills the client.
int ScrollAfterResize(int position, int client, int content);

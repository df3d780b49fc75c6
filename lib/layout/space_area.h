// SpaceArea: an invisible spacer of a fixed size. A negative dimension makes
// it absorb the spare space in that direction.
#pragma once
#include "lib/layout/area.h"

class SpaceArea : public Area {
public:
    SpaceArea(int width = 0, int height = 0) { SetSpace(width, height); }
    void SetSpace(int width, int height);

    void Paint(AreaDC dc, const Rect& update) override {}
    Extent Size(AreaDC dc, int mode) override { return Extent{width, height}; }

    int width;
    int height;
};

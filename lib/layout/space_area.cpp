/*
 * Splits signed dimensions into size and stretch: -8 gives 8, weight 1.
 */
#include "lib/layout/space_area.h"

void SpaceArea::SetSpace(int w, int h) {
    width = w < 0 ? -w : w;
    height = h < 0 ? -h : h;
    horzWeight = w < 0 ? 1 : 0;
    vertWeight = h < 0 ? 1 : 0;
}

// Stored window placements are text the user can edit: parse anything.
#include <stddef.h>
#include <stdint.h>
#include <string>
#include "lib/layout/window_geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Placement p = ParsePlacement(text.c_str(), 1024, 768);
    // A position that was read lies on the screen or is 0.
    if (p.x != PlacementDefault && (p.x < -1024 || p.x >= 1024)) __builtin_trap();
    if (p.y != PlacementDefault && (p.y < -768 || p.y >= 768)) __builtin_trap();
    if ((p.x == PlacementDefault) != (p.y == PlacementDefault)) __builtin_trap();
    return 0;
}

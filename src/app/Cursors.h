// The game's three mouse cursors, drawn in code as 32 x 32 RGBA images.
#pragma once
#include "app/CursorType.h"

#include <array>
#include <cstdint>

struct GLFWcursor;

namespace Dravo {

struct CursorImage {
    static constexpr int kSize = 32;
    std::array<uint8_t, kSize * kSize * 4> pixels{}; // RGBA, rows top to bottom
    int hotX = 0;
    int hotY = 0;
};

// The image and hot spot: arrows at (0, 0), the crosshair at its centre (16, 16).
CursorImage DrawGameCursor(CursorType cursor);

// A GLFW cursor of the image (null when GLFW cannot create it).
GLFWcursor* CreateGameCursor(CursorType cursor);

} // namespace Dravo

// The game's mouse cursors by the numbers the game gives them (1, 2, 3).
#pragma once
#include <cstdint>

namespace Dravo {

enum class CursorType : int32_t {
    WhiteArrow = 1,   // over a menu button
    RedCrosshair = 2, // over an enemy that can be targeted
    GreyArrow = 3,
};

} // namespace Dravo

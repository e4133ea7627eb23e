// Keys and mouse buttons as the window hands them to the states: GLFW key codes reduced to their
// low 8 bits (Escape 0, arrows 6..9, Space 32, letters their upper-case ASCII), GLFW buttons.
// A key whose reduced code is another key's (numpad digits, Shift, Ctrl, Alt, Super, F11 and up)
// is not handed on at all: it would pass for that key.
#pragma once
#include <cstdint>

namespace Dravo {

namespace Key {
enum : uint8_t {
    Escape = 0,
    Enter = 1,     // GLFW_KEY_ENTER (257) reduced; the keypad's Enter is handed on as this too
    Tab = 2,
    Backspace = 3,
    Delete = 5,
    Right = 6,
    Left = 7,
    Down = 8,
    Up = 9,
    Home = 12,
    End = 13,
    F3 = 36, // GLFW_KEY_F3 (292) reduced
    Space = 32,
    E = 69,
    P = 80,
    Q = 81,
    R = 82,
    S = 83,
    W = 87,
    Y = 89,
};
} // namespace Key

// Keys held with a mouse press (IClientState::modifiers), GLFW's modifier bits.
namespace Modifier {
enum : uint32_t {
    Shift = 1,
    Control = 2,
    Alt = 4,
};
} // namespace Modifier

namespace MouseButton {
enum : int32_t {
    Left = 0,
    Right = 1,
    Middle = 2,
};
} // namespace MouseButton

} // namespace Dravo

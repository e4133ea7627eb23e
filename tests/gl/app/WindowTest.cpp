// The window's reduction of GLFW events: key codes, repeats, buttons, cursor positions, sizes.
#include "app/Window.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace Dravo {
namespace {

TEST(Window, EventsBecomeHookCalls)
{
    Window window(320, 240, WindowMode::Windowed);
    std::vector<std::string> calls;
    window.onKeyDown = [&](uint8_t k) { calls.push_back("down " + std::to_string(k)); };
    window.onKeyUp = [&](uint8_t k) { calls.push_back("up " + std::to_string(k)); };
    window.onMouseDown = [&](int32_t b) { calls.push_back("press " + std::to_string(b)); };
    window.onMouseUp = [&](int32_t b) { calls.push_back("release " + std::to_string(b)); };
    window.onCursorMove = [&](int32_t x, int32_t y) {
        calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };

    window.HandleKey(GLFW_KEY_W, GLFW_PRESS);
    window.HandleKey(GLFW_KEY_W, GLFW_REPEAT);
    window.HandleKey(GLFW_KEY_W, GLFW_REPEAT);
    window.HandleKey(GLFW_KEY_W, GLFW_RELEASE);
    window.HandleKey(GLFW_KEY_ESCAPE, GLFW_PRESS);
    window.HandleKey(GLFW_KEY_UP, GLFW_PRESS);
    window.HandleKey(GLFW_KEY_SPACE, GLFW_PRESS);
    window.HandleMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS);
    window.HandleMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE);
    window.HandleCursorPos(10.9, -0.5);
    window.HandleCursorPos(-3.7, 1e12);

    EXPECT_EQ(calls, (std::vector<std::string>{"down 87", "up 87", "down 0", "down 9", "down 32", "press 2",
                                               "release 2", "move 10,0", "move -3,2147483647"}));
}

// A key of 256 or more whose low 8 bits are another key's code never arrives as that key;
// the keys the game names, and those whose reduced code is nobody else's, keep their codes.
TEST(Window, KeysArriveOnlyAsThemselves)
{
    Window window(320, 240, WindowMode::Windowed);
    struct Case {
        int glfwKey;
        int delivered; // -1: not delivered at all
    };
    const Case cases[] = {
        {GLFW_KEY_KP_5, -1},          // would be E and cast
        {GLFW_KEY_KP_1, -1},          // would be A
        {GLFW_KEY_LEFT_SUPER, -1},    // would be W
        {GLFW_KEY_RIGHT_CONTROL, -1}, // would be Y and lock the camera
        {GLFW_KEY_LEFT_SHIFT, -1},    // would be T
        {GLFW_KEY_F11, -1},           // would be the comma
        {GLFW_KEY_MENU, -1},          // would be the backslash
        {GLFW_KEY_ESCAPE, 0},         {GLFW_KEY_ENTER, 1},  {GLFW_KEY_RIGHT, 6}, {GLFW_KEY_LEFT, 7},
        {GLFW_KEY_DOWN, 8},           {GLFW_KEY_UP, 9},     {GLFW_KEY_F1, 34},   {GLFW_KEY_F3, 36},
        {GLFW_KEY_KP_0, 64},          {GLFW_KEY_SPACE, 32}, {GLFW_KEY_E, 69},    {GLFW_KEY_Q, 81},
        {GLFW_KEY_R, 82},             {GLFW_KEY_S, 83},     {GLFW_KEY_W, 87},    {GLFW_KEY_Y, 89},
        {GLFW_KEY_1, 49},             {GLFW_KEY_WORLD_2, 162}, {GLFW_KEY_UNKNOWN, 255},
    };
    for (const Case& c : cases) {
        std::vector<int> downs;
        std::vector<int> ups;
        window.onKeyDown = [&](uint8_t k) { downs.push_back(k); };
        window.onKeyUp = [&](uint8_t k) { ups.push_back(k); };
        window.HandleKey(c.glfwKey, GLFW_PRESS);
        window.HandleKey(c.glfwKey, GLFW_RELEASE);
        const std::vector<int> expected = c.delivered < 0 ? std::vector<int>{} : std::vector<int>{c.delivered};
        EXPECT_EQ(downs, expected) << "GLFW key " << c.glfwKey;
        EXPECT_EQ(ups, expected) << "GLFW key " << c.glfwKey;
    }
}

TEST(Window, SizeEventsAreStoredThenAnnounced)
{
    Window window(320, 240, WindowMode::Borderless);
    EXPECT_EQ(window.width, 320);
    window.HandleSize(0, 0); // no hook installed yet: only stored
    EXPECT_EQ(window.width, 0);
    int seenWidth = -1;
    window.onResize = [&] { seenWidth = window.width; };
    window.HandleSize(0, 0);
    EXPECT_EQ(seenWidth, 0);
    window.SetSize(WindowMode::Windowed, 400, 300);
    for (int i = 0; i < 200 && seenWidth != 400; ++i)
        window.PollEvents();
    EXPECT_EQ(seenWidth, 400);
    EXPECT_EQ(window.height, 300);
    EXPECT_FALSE(glfwGetWindowAttrib(window.GetHandle(), GLFW_RESIZABLE));
}

} // namespace
} // namespace Dravo

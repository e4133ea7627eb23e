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

// The one game window over GLFW: hooks for input and size, polling, resizing, cursors.
#pragma once
#include "app/CursorType.h"
#include "app/Settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct GLFWwindow;
struct GLFWcursor;

namespace Dravo {

class GlxWindowContext;

class Window {
public:
    // Creates the GLFW window "Vantrel's MOBA Game" (OpenGL 3.3 core context, not resizable).
    // Throws "failed to initialize glfw" or "failed to create glfw window".
    Window(int32_t width, int32_t height, WindowMode mode);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hooks the Client installs. Key codes are those of app/KeyCodes.h.
    std::function<void()> onResize;
    std::function<void(uint8_t)> onKey; // never raised
    std::function<void(uint8_t)> onKeyDown;
    std::function<void(uint8_t)> onKeyUp;
    std::function<void(int32_t, int32_t)> onCursorMove = [](int32_t, int32_t) {};
    std::function<void(int32_t)> onMouseDown;
    // Text typed, one character at a time as UTF-8 (the platform's character input, after the
    // keyboard layout and dead keys): what text fields take, never key codes.
    std::function<void(const std::string&)> onText;
    // The modifier keys (app/KeyCodes.h Modifier) held at the last mouse press or release.
    uint32_t mouseModifiers = 0;
    std::function<void(int32_t)> onMouseUp;

    int32_t width = 0;
    int32_t height = 0;

    void Show();                                         // writes "Showing window...."
    void PollEvents();                                   // all hooks run inside this call
    // Sleeps until an event comes or `timeoutMs` has passed (0 or less: polls), running the
    // hooks of what came.
    void WaitEvents(double timeoutMs);
    // Counts the events that may change the picture: keys, text, mouse, resizes and the window
    // system's requests to redraw (an uncovered window). A frame drawn at count N shows all of them.
    uint64_t EventCount() const { return eventCount; }
    // The refresh rate of the window's monitor (full screen) or of the primary one, in hertz;
    // 0 when the platform does not tell it.
    int RefreshRate() const;
    bool ShouldClose() const;
    void SetSize(WindowMode mode, int32_t width, int32_t height);
    GLFWwindow* GetHandle() const { return window; }
    // The window's OpenGL context when it was made through GLX; null when GLFW made it.
    const std::shared_ptr<GlxWindowContext>& GlContext() const { return glContext; }
    // The cursor's last position over the window in whole pixels; false before it first moved.
    bool CursorPosition(int32_t& x, int32_t& y) const
    {
        x = cursorX;
        y = cursorY;
        return cursorSeen;
    }

    // Shows the cursor until the cursor next moves, when the default arrow returns; a value
    // outside the enum shows the grey arrow.
    void SetCursorType(CursorType type);
    // The system's hand cursor, until the cursor next moves.
    void SetHandCursor();

    // The GLFW callbacks, public so that tests can feed events without a user.
    void HandleKey(int key, int action);
    void HandleMouseButton(int button, int action, int mods = 0);
    void HandleChar(unsigned int codepoint);
    void HandleCursorPos(double x, double y);
    void HandleSize(int width, int height);
    void HandleRefresh();

private:
    GLFWwindow* window = nullptr;
    std::shared_ptr<GlxWindowContext> glContext;
    GLFWcursor* cursors[4] = {nullptr, nullptr, nullptr, nullptr}; // white, crosshair, grey, hand
    bool customCursorShown = false;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    bool cursorSeen = false;
    uint64_t eventCount = 0;
};

// Truncates a cursor coordinate toward zero, clamped to the 32-bit range.
int32_t CursorCoordinate(double value);

} // namespace Dravo

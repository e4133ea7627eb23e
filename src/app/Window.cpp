/*
 * Opens the game's window through GLFW, obtains an OpenGL context for it and turns GLFW's
 * callbacks into calls on the handlers set on the Window. Each callback finds its Window through
 * the GLFW user pointer and passes the event to a Handle method, which counts it, filters or
 * stores what it carries and, where there is one, calls the handler. Events arrive while
 * PollEvents or WaitEvents runs. EnumerateDisplayModes needs no Window, as it initializes GLFW
 * itself.
 */
#include "app/Window.h"

#include "app/Cursors.h"
#include "app/GlfwSurface.h"
#include "app/KeyCodes.h"
#include "common/Text.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>

namespace Dravo {

namespace {

// The states' key codes are GLFW's reduced to 8 bits; these are the ones the game names.
constexpr uint8_t Reduced(int glfwKey)
{
    // Escape is 256 and becomes 0, Right is 262 and becomes 6, F3 is 292 and becomes 36.
    return static_cast<uint8_t>(glfwKey & 0xFF);
}
// Key's values are written out by hand, so these checks stop the build if one of them no longer
// matches GLFW's code.
static_assert(Reduced(GLFW_KEY_ESCAPE) == Key::Escape && Reduced(GLFW_KEY_RIGHT) == Key::Right &&
              Reduced(GLFW_KEY_LEFT) == Key::Left && Reduced(GLFW_KEY_DOWN) == Key::Down &&
              Reduced(GLFW_KEY_UP) == Key::Up && Reduced(GLFW_KEY_SPACE) == Key::Space &&
              Reduced(GLFW_KEY_E) == Key::E && Reduced(GLFW_KEY_Q) == Key::Q && Reduced(GLFW_KEY_R) == Key::R &&
              Reduced(GLFW_KEY_S) == Key::S && Reduced(GLFW_KEY_W) == Key::W && Reduced(GLFW_KEY_Y) == Key::Y);
static_assert(Reduced(GLFW_KEY_ENTER) == Key::Enter && Reduced(GLFW_KEY_TAB) == Key::Tab &&
              Reduced(GLFW_KEY_BACKSPACE) == Key::Backspace && Reduced(GLFW_KEY_DELETE) == Key::Delete &&
              Reduced(GLFW_KEY_HOME) == Key::Home && Reduced(GLFW_KEY_END) == Key::End);
// GLFW's codes below 256 (the printable keys). A key of 256 or more whose low 8 bits are one
// of these would reach the states as that key: numpad 5 as E, Left Super as W.
constexpr bool IsPrintableKeyCode(int code)
{
    // The two ranges cover comma, minus, period, slash and the digits (44 to 57), and the letters
    // with the left bracket, backslash and right bracket (65 to 93).
    return code == GLFW_KEY_SPACE || code == GLFW_KEY_APOSTROPHE ||
           (code >= GLFW_KEY_COMMA && code <= GLFW_KEY_9) || code == GLFW_KEY_SEMICOLON || code == GLFW_KEY_EQUAL ||
           (code >= GLFW_KEY_A && code <= GLFW_KEY_RIGHT_BRACKET) || code == GLFW_KEY_GRAVE_ACCENT ||
           code == GLFW_KEY_WORLD_1 || code == GLFW_KEY_WORLD_2;
}
static_assert(!IsPrintableKeyCode(Key::Escape) && !IsPrintableKeyCode(Key::Right) && !IsPrintableKeyCode(Key::F3) &&
              !IsPrintableKeyCode(Reduced(GLFW_KEY_F1)) && IsPrintableKeyCode(Reduced(GLFW_KEY_KP_5)));

// The code the states see for a GLFW key; none for a key that would pass for another one.
std::optional<uint8_t> StateKeyCode(int glfwKey)
{
    // Must come before the general test: the keypad's Enter is 335, which reduces to 79, the
    // letter O, and would be dropped below.
    if (glfwKey == GLFW_KEY_KP_ENTER)
        return Key::Enter;
    const uint8_t code = Reduced(glfwKey);
    // Left Shift (340) reduces to 84, the letter T, and is dropped; F1 (290) reduces to 34, which
    // is no printable key's code, and is kept.
    if (glfwKey >= 256 && IsPrintableKeyCode(code))
        return std::nullopt;
    return code;
}

// HandleMouseButton passes GLFW's button number on unchanged, so the two sets of values have to
// agree.
static_assert(GLFW_MOUSE_BUTTON_LEFT == MouseButton::Left && GLFW_MOUSE_BUTTON_RIGHT == MouseButton::Right &&
              GLFW_MOUSE_BUTTON_MIDDLE == MouseButton::Middle);

Window* FromHandle(GLFWwindow* handle)
{
    return static_cast<Window*>(glfwGetWindowUserPointer(handle));
}

void KeyCallback(GLFWwindow* handle, int key, int, int action, int)
{
    FromHandle(handle)->HandleKey(key, action);
}

void MouseButtonCallback(GLFWwindow* handle, int button, int action, int mods)
{
    FromHandle(handle)->HandleMouseButton(button, action, mods);
}

void CharCallback(GLFWwindow* handle, unsigned int codepoint)
{
    FromHandle(handle)->HandleChar(codepoint);
}

void CursorPosCallback(GLFWwindow* handle, double x, double y)
{
    FromHandle(handle)->HandleCursorPos(x, y);
}

void SizeCallback(GLFWwindow* handle, int width, int height)
{
    FromHandle(handle)->HandleSize(width, height);
}

void RefreshCallback(GLFWwindow* handle)
{
    FromHandle(handle)->HandleRefresh();
}

} // namespace

int32_t CursorCoordinate(double value)
{
    // std::clamp would let a NaN through, and converting that to an integer is undefined.
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Both limits are exact as doubles, so the cast stays in range: 3e9 gives 2147483647.
    // Fractions are cut toward zero, 10.9 to 10.
    return static_cast<int32_t>(std::clamp(value, lo, hi));
}

Window::Window(int32_t width, int32_t height, WindowMode)
{
    // Succeeds at once when GLFW is already initialized, for example by EnumerateDisplayModes.
    if (!glfwInit())
        throw std::runtime_error("failed to initialize glfw");
    std::cout << "Creating window...\n" << std::flush; // one write: the loading thread may print
    this->width = width;
    this->height = height;

    // The renderer needs an OpenGL 3.3 core context; everything else keeps GLFW's defaults. The
    // context is made through GLX for a window made without one where that works (much the
    // quicker), else by GLFW with the window.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    // Kept hidden until its context exists, since this window is destroyed again when
    // CreateGlxWindowContext returns null.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(width, height, "Vantrel's MOBA Game", nullptr, nullptr);
    if (window)
        glContext = CreateGlxWindowContext(window);
    // A window made with GLFW_NO_API has no context of GLFW's to fall back on, so it is replaced.
    // The null pointer selects the second attempt below.
    if (window && !glContext) {
        glfwDestroyWindow(window);
        window = nullptr;
    }
    // Hints stay in force for later windows. Without this reset the second attempt would also be
    // hidden and without a context.
    glfwDefaultWindowHints();
    if (window) {
        glfwShowWindow(window);
    } else {
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        window = glfwCreateWindow(width, height, "Vantrel's MOBA Game", nullptr, nullptr);
        glfwDefaultWindowHints();
    }
    if (!window)
        throw std::runtime_error("failed to create glfw window");

    glfwSetWindowAttrib(window, GLFW_RESIZABLE, GLFW_FALSE);
    // Set before the callbacks are registered, because FromHandle's result is used without a null
    // test.
    glfwSetWindowUserPointer(window, this);
    glfwSetKeyCallback(window, KeyCallback);
    glfwSetMouseButtonCallback(window, MouseButtonCallback);
    glfwSetCursorPosCallback(window, CursorPosCallback);
    glfwSetCharCallback(window, CharCallback);
    glfwSetWindowSizeCallback(window, SizeCallback);
    glfwSetWindowRefreshCallback(window, RefreshCallback);
}

Window::~Window()
{
    // The GLFW window itself lives until the process ends; only stop it calling back into us.
    if (!window)
        return;
    glfwSetWindowUserPointer(window, nullptr);
    glfwSetKeyCallback(window, nullptr);
    glfwSetMouseButtonCallback(window, nullptr);
    glfwSetCursorPosCallback(window, nullptr);
    glfwSetCharCallback(window, nullptr);
    glfwSetWindowSizeCallback(window, nullptr);
    glfwSetWindowRefreshCallback(window, nullptr);
    glfwSetCursor(window, nullptr);
    // Cursors are created on first use, so slots never asked for are still null.
    for (GLFWcursor* cursor : cursors)
        if (cursor)
            glfwDestroyCursor(cursor);
}

void Window::Show()
{
    // Prints only; the constructor has already made the window visible.
    std::cout << "Showing window....\n" << std::flush;
}

void Window::PollEvents()
{
    glfwPollEvents();
}

void Window::WaitEvents(double timeoutMs)
{
    // GLFW takes seconds, so 16 ms is passed as 0.016. The wait ends early when an event arrives;
    // a timeout of zero or less only handles what is already queued.
    if (timeoutMs > 0.0)
        glfwWaitEventsTimeout(timeoutMs / 1000.0);
    else
        glfwPollEvents();
}

int Window::RefreshRate() const
{
    GLFWmonitor* monitor = glfwGetWindowMonitor(window);
    // A window that is not full screen has no monitor, so the primary one stands in. The result is
    // 0 when no rate is known.
    if (!monitor)
        monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode && mode->refreshRate > 0 ? mode->refreshRate : 0;
}

bool Window::ShouldClose() const
{
    return glfwWindowShouldClose(window) != 0;
}

void Window::SetSize(WindowMode, int32_t width, int32_t height)
{
    // The width and height members are left alone here; HandleSize updates them when GLFW reports
    // the new size.
    glfwSetWindowSize(window, width, height);
}

void Window::SetCursorType(CursorType type)
{
    // Slots 0 to 2 hold the game's cursors and slot 3 the system hand. A type other than
    // WhiteArrow and RedCrosshair uses slot 2, drawn as GreyArrow.
    const int index = type == CursorType::WhiteArrow ? 0 : type == CursorType::RedCrosshair ? 1 : 2;
    if (!cursors[index])
        cursors[index] = CreateGameCursor(index == 0   ? CursorType::WhiteArrow
                                          : index == 1 ? CursorType::RedCrosshair
                                                       : CursorType::GreyArrow);
    glfwSetCursor(window, cursors[index]);
    customCursorShown = true;
}

void Window::SetHandCursor()
{
    if (!cursors[3])
        cursors[3] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    // If GLFW could not create the hand, the pointer is null and the default arrow shows; the next
    // call tries again.
    glfwSetCursor(window, cursors[3]);
    customCursorShown = true;
}

void Window::HandleKey(int key, int action)
{
    // Counted before the filter, so a key that is not handed on still raises eventCount.
    ++eventCount;
    const std::optional<uint8_t> code = StateKeyCode(key);
    if (!code)
        return;
    // Held editing keys repeat (a text field's Backspace); every other key is pressed once.
    const bool repeats = *code == Key::Backspace || *code == Key::Delete || *code == Key::Left || *code == Key::Right;
    if ((action == GLFW_PRESS || (action == GLFW_REPEAT && repeats)) && onKeyDown)
        onKeyDown(*code);
    else if (action == GLFW_RELEASE && onKeyUp)
        onKeyUp(*code);
}

void Window::HandleMouseButton(int button, int action, int mods)
{
    ++eventCount;
    // Stored before the handlers run, so they can read the modifiers of this very click. The mask
    // drops GLFW's other bits, such as Super and Caps Lock.
    mouseModifiers = static_cast<uint32_t>(mods) & (Modifier::Shift | Modifier::Control | Modifier::Alt);
    if (action == GLFW_PRESS && onMouseDown)
        onMouseDown(button);
    else if (action == GLFW_RELEASE && onMouseUp)
        onMouseUp(button);
}

void Window::HandleChar(unsigned int codepoint)
{
    ++eventCount;
    // Surrogates and values above 0x10FFFF are not characters UTF-8 can encode, so they must not
    // reach EncodeUtf8.
    if (codepoint < 0x20 || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF) ||
        IsControlCharacter(codepoint) || !onText)
        return;
    onText(EncodeUtf8(codepoint));
}

void Window::HandleCursorPos(double x, double y)
{
    ++eventCount;
    // Like a window class cursor: every movement brings the default arrow back.
    if (customCursorShown) {
        // The flag limits this call to the first movement after a cursor was set.
        glfwSetCursor(window, nullptr);
        customCursorShown = false;
    }
    // The position is stored before the handler is called, so both agree during the call.
    cursorX = CursorCoordinate(x);
    cursorY = CursorCoordinate(y);
    cursorSeen = true;
    onCursorMove(cursorX, cursorY);
}

void Window::HandleSize(int width, int height)
{
    ++eventCount;
    // Updated first, so that onResize, which gets no arguments, can read the new size from the
    // window.
    this->width = width;
    this->height = height;
    if (onResize)
        onResize();
}

void Window::HandleRefresh()
{
    // No handler is called for a refresh; the raised eventCount is its only trace.
    ++eventCount;
}

std::vector<DisplayMode> EnumerateDisplayModes()
{
    std::vector<DisplayMode> modes;
    if (!glfwInit())
        return modes;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor)
        return modes;
    int count = 0;
    const GLFWvidmode* list = glfwGetVideoModes(monitor, &count);
    // The array belongs to GLFW, so its entries are copied. GLFW's order is kept, which decides
    // the mode Settings::SetDefaults keeps for a resolution listed more than once.
    for (int i = 0; list && i < count; ++i)
        modes.push_back({list[i].width, list[i].height, list[i].redBits, list[i].greenBits,
                         list[i].blueBits, list[i].refreshRate});
    return modes;
}

} // namespace Dravo

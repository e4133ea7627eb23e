// Paces the client's frame loop: how long to wait before the next loop turn, and whether a turn
// draws. Pure arithmetic on times the caller gives, so that it runs without a clock or window.
#pragma once
#include <array>

namespace Dravo {

// How a screen wants its frames.
enum class FramePace {
    Menu,         // drawn after input, a window event or a switch, else kIdleMenuFps; turns at kMenuFps
    AnimatedMenu, // drawn every turn, at most kMenuFps
    Match,        // drawn every turn, at the player's frame cap
};

// The frame_cap setting: the display's refresh rate, no cap, or a number of frames a second.
constexpr int kFrameCapDisplay = 0;
constexpr int kFrameCapUnlimited = -1;
// The values the setting takes, in the settings menu's order; anything else reads as the default.
constexpr std::array<int, 5> kFrameCapChoices{kFrameCapDisplay, 60, 120, 144, kFrameCapUnlimited};

// Whether `cap` is one of kFrameCapChoices.
bool IsFrameCapChoice(int cap);

class FramePacer {
public:
    static constexpr double kMenuFps = 60.0;
    // A menu with nothing new is still drawn this often, so that what the network or a blinking
    // caret changes shows within a quarter second.
    static constexpr double kIdleMenuFps = 4.0;
    // The display's rate when the platform does not tell it.
    static constexpr int kFallbackRefreshHz = 60;

    // The most loop turns a second for `pace` under the frame cap `cap` on a display refreshing
    // `displayHz` times a second (0 or less: unknown); 0 for no limit.
    static double TurnsPerSecond(FramePace pace, int cap, int displayHz);

    // A loop turn starts at `nowMs` (at or after the last deadline); the next one is due one
    // interval after this one was (0 turns a second: at once). A loop that fell more than an
    // interval behind starts counting again from now instead of catching up with a burst.
    void BeginTurn(double nowMs, double turnsPerSecond);
    // Milliseconds from `nowMs` until the next turn is due; 0 when it is.
    double WaitMs(double nowMs) const;
    // Whether the turn at `nowMs` draws: always, except a Menu turn where nothing `changed` and
    // a frame was drawn less than 1/kIdleMenuFps ago. A true answer counts as a drawn frame.
    bool ShouldDraw(double nowMs, FramePace pace, bool changed);

private:
    double nextTurnMs = 0.0;
    bool started = false;
    double lastDrawMs = 0.0;
    bool drawn = false;
};

} // namespace Dravo

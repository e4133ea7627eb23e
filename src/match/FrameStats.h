// Frame and network figures of the last second, for the F3 panel: frame rate, mean and worst
// frame time, packets and bytes a second each way. Fed once a frame with the frame's time and
// the connection's running totals; its time base is the sum of the frame times, so it reads no
// clock.
#pragma once
#include "net/ClientNetworkManager.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace Dravo {

// The figures of the window: the newest frames whose times add up to at most one second.
struct FrameFigures {
    size_t frames = 0;       // in the window
    double windowMs = 0.0;   // their summed time
    double framesPerSecond = 0.0;
    double meanMs = 0.0;
    double worstMs = 0.0;
    double packetsInPerSecond = 0.0;
    double bytesInPerSecond = 0.0;
    double packetsOutPerSecond = 0.0;
    double bytesOutPerSecond = 0.0;
};

class FrameStats {
public:
    static constexpr double kWindowMs = 1000.0;
    // A bound on the frames kept, should frames of 0 ms pile up (the clock counts whole ms).
    static constexpr size_t kMaxFrames = 10000;

    // One frame of `frameMs` (negative or not a number counts as 0) that ended with the
    // connection's totals at `totals`. The first frame's traffic is not known (the totals
    // before it are not), so the rates start from its end. Totals that go down (a new
    // connection) count as no traffic.
    void AddFrame(float frameMs, const NetworkTraffic& totals);
    // The figures of the window; all 0 before the first frame, and rates and frame rate 0 while
    // the window's time is 0.
    FrameFigures Figures() const;

private:
    struct Sample {
        double ms;
        NetworkTraffic totals; // at the frame's end
    };
    std::deque<Sample> window;
    double windowMs = 0.0;
    NetworkTraffic before; // the totals at the window's start
    bool started = false;
};

// The panel's text lines, top to bottom: frame rate; mean and worst frame time; the round trip
// ("ping -" without one); packets and KB (1024 bytes) a second received, then sent; the server
// frames waiting to be played.
std::vector<std::string> StatsPanelLines(const FrameFigures& figures, std::optional<uint32_t> roundTripMs,
                                         size_t queuedFrames);

// The panel's line of the scene's render quality: "Render 75 %", with " (auto)" when the game
// chooses it.
std::string RenderQualityLine(int percent, bool automatic);

} // namespace Dravo

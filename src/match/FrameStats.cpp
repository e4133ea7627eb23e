/*
 * Measures frame times and network traffic over a sliding window of the newest frames and words
 * them for display. Each frame is stored with the running traffic totals at that moment, so a rate
 * is the growth of a total across the window divided by the window's length. The figures are
 * worked out on request from the stored frames, and the text functions only format what they are
 * given.
 */
#include "match/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Dravo {

namespace {

// Growth of a running total; 0 when it went down.
uint64_t Growth(uint64_t from, uint64_t to)
{
    // The totals are unsigned: without the check, a counter that restarted would wrap to a huge
    // growth.
    return to > from ? to - from : 0;
}

double PerSecond(uint64_t amount, double ms)
{
    // 3 in 50 ms gives 60 a second. The caller must rule out a length of zero.
    return static_cast<double>(amount) * 1000.0 / ms;
}

// One decimal below 100, none from there on: the lines keep within the panel's width.
std::string Short(double value)
{
    char text[32];
    // The limit is 99.95 because 99.97 with one decimal would print as 100.0; it prints as 100
    // instead.
    std::snprintf(text, sizeof text, value < 99.95 ? "%.1f" : "%.0f", value);
    return text;
}

std::string Whole(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string TrafficLine(const char* direction, double packets, double bytes)
{
    return std::string(direction) + " " + Whole(packets) + " pkt/s, " + Short(bytes / 1024.0) + " KB/s";
}

} // namespace

void FrameStats::AddFrame(float frameMs, const NetworkTraffic& totals)
{
    // A negative, infinite or NaN time counts as 0, since one such value would spoil the running
    // sum.
    const double ms = frameMs > 0.0f && std::isfinite(frameMs) ? frameMs : 0.0;
    // The first frame is its own baseline, so traffic from before measuring began is not counted.
    if (!started)
        before = totals;
    started = true;
    window.push_back({ms, totals});
    windowMs += ms;
    // Always keep the newest frame, even one longer than the window.
    while (window.size() > 1 && (windowMs > kWindowMs || window.size() > kMaxFrames)) {
        windowMs -= window.front().ms;
        // The dropped frame's totals become the baseline for those that remain. With totals 100,
        // 130 and 170, dropping the first leaves a growth of 70 over the two frames kept.
        before = window.front().totals;
        window.pop_front();
    }
    if (window.size() == 1)
        windowMs = window.front().ms; // no drift from the running sum
}

FrameFigures FrameStats::Figures() const
{
    FrameFigures figures;
    if (window.empty())
        return figures;
    figures.frames = window.size();
    figures.windowMs = windowMs;
    figures.meanMs = windowMs / static_cast<double>(window.size());
    for (const Sample& sample : window)
        figures.worstMs = std::max(figures.worstMs, sample.ms);
    // When every frame in the window counted as 0 ms there is nothing to divide by, so the rates
    // keep their defaults while the count and times are still reported.
    if (windowMs <= 0.0)
        return figures;
    const NetworkTraffic& now = window.back().totals;
    // Frames over total time, so a long frame weighs by its length: 10 ms and 30 ms give 50 a
    // second.
    figures.framesPerSecond = PerSecond(window.size(), windowMs);
    figures.packetsInPerSecond = PerSecond(Growth(before.packetsReceived, now.packetsReceived), windowMs);
    figures.bytesInPerSecond = PerSecond(Growth(before.bytesReceived, now.bytesReceived), windowMs);
    figures.packetsOutPerSecond = PerSecond(Growth(before.packetsSent, now.packetsSent), windowMs);
    figures.bytesOutPerSecond = PerSecond(Growth(before.bytesSent, now.bytesSent), windowMs);
    return figures;
}

std::vector<std::string> StatsPanelLines(const FrameFigures& figures, std::optional<uint32_t> roundTripMs,
                                         size_t queuedFrames)
{
    return {
        Whole(figures.framesPerSecond) + " fps",
        Short(figures.meanMs) + " ms (worst " + Short(figures.worstMs) + " ms)",
        roundTripMs ? "ping " + std::to_string(*roundTripMs) + " ms" : "ping -",
        TrafficLine("in", figures.packetsInPerSecond, figures.bytesInPerSecond),
        TrafficLine("out", figures.packetsOutPerSecond, figures.bytesOutPerSecond),
        "queued frames " + std::to_string(queuedFrames),
    };
}

std::string RenderQualityLine(int percent, bool automatic)
{
    return "Render " + std::to_string(percent) + " %" + (automatic ? " (auto)" : "");
}

} // namespace Dravo

// Map pings: the client's own hold on how often the player may ping, and the marks of received
// pings drawn on the ground (the minimap draws its own, see Minimap::Draw).
#pragma once
#include "match/Social.h"

#include <cstdint>
#include <deque>

namespace Dravo {

class Renderer;

// At most kPingsPerWindow pings within kPingWindowMs; the server holds the same line anyway,
// this spares it the extra commands.
class PingLimiter {
public:
    static constexpr size_t kPingsPerWindow = 3;
    static constexpr int64_t kPingWindowMs = 5000;

    // True, and counts the ping, when one more at `nowMs` keeps within the limit.
    bool Allow(int64_t nowMs);

private:
    std::deque<int64_t> sent; // times of the pings within the window
};

// Each ping as a diamond ring on the ground in its pinger's team colour, projected with the
// renderer's camera onto a W x H frame; it pulses and shrinks over its kPingMs.
void DrawGroundPings(Renderer& renderer, const std::deque<PingMark>& pings, int32_t width, int32_t height);

// The ring's outer half-size in pixels at age `ageMs` (for the ground and, scaled, the minimap).
float PingRadius(float ageMs);

} // namespace Dravo

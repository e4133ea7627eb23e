/*
 * Limits how often the player may ping and draws received pings on the ground, each projected with
 * the renderer's camera and sized by its age.
 */
#include "match/Pings.h"

#include "match/Picking.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace Dravo {

namespace {

constexpr Color3 kBlack{0.0f, 0.0f, 0.0f};

void FillDiamond(Renderer& renderer, Point2 centre, float half, Color3 color)
{
    const Point2 corners[4] = {{centre.x, centre.y - half},
                               {centre.x + half, centre.y},
                               {centre.x, centre.y + half},
                               {centre.x - half, centre.y}};
    renderer.FillShape(corners, 4, color);
}

} // namespace

bool PingLimiter::Allow(int64_t nowMs)
{
    // Times must not go backwards, as only the front is checked. A ping sent at 0 stops counting
    // at 5000; refused pings are not stored and so do not prolong the wait.
    while (!sent.empty() && nowMs - sent.front() >= kPingWindowMs)
        sent.pop_front();
    if (sent.size() >= kPingsPerWindow)
        return false;
    sent.push_back(nowMs);
    return true;
}

// Three pulses in the first second, then a steady ring.
float PingRadius(float ageMs)
{
    // The radius falls from 28 at age 0 to 21 at 166.5 ms, jumps back at 333, and stays 14 from
    // 1000 ms on.
    const float pulse = ageMs < 1000.0f ? std::fmod(ageMs, 333.0f) / 333.0f : 1.0f;
    return 14.0f + 14.0f * (1.0f - pulse);
}

void DrawGroundPings(Renderer& renderer, const std::deque<PingMark>& pings, int32_t width, int32_t height)
{
    for (const PingMark& ping : pings) {
        const Point2 at = ProjectToScreen(renderer.camera, width, height, {ping.x, 0.0f, ping.z});
        if (!std::isfinite(at.x) || !std::isfinite(at.y))
            continue;
        const Color3 color = TeamNameColor(TeamOfSlot(ping.slot));
        const float outer = PingRadius(ping.ageMs);
        FillDiamond(renderer, at, outer, color);
        // Painting black over all but the outer 4 pixels leaves the ring. Its inside is at least
        // 10, so the centre mark of 6 always fits.
        FillDiamond(renderer, at, outer - 4.0f, kBlack);
        FillDiamond(renderer, at, 6.0f, color);
    }
}

} // namespace Dravo

#include "app/FramePacer.h"

#include <algorithm>

namespace Dravo {

bool IsFrameCapChoice(int cap)
{
    return std::find(kFrameCapChoices.begin(), kFrameCapChoices.end(), cap) != kFrameCapChoices.end();
}

double FramePacer::TurnsPerSecond(FramePace pace, int cap, int displayHz)
{
    if (pace != FramePace::Match)
        return kMenuFps;
    if (cap == kFrameCapUnlimited)
        return 0.0;
    if (cap > 0)
        return cap;
    return displayHz > 0 ? displayHz : kFallbackRefreshHz;
}

void FramePacer::BeginTurn(double nowMs, double turnsPerSecond)
{
    if (turnsPerSecond <= 0.0) {
        nextTurnMs = nowMs;
        started = true;
        return;
    }
    const double intervalMs = 1000.0 / turnsPerSecond;
    // Counting from the deadline rather than from now keeps the rate exact although each wait
    // ends a little late; a turn that is a whole interval late (or the first) counts from now.
    const bool behind = !started || nowMs - nextTurnMs >= intervalMs;
    nextTurnMs = (behind ? nowMs : nextTurnMs) + intervalMs;
    started = true;
}

double FramePacer::WaitMs(double nowMs) const
{
    return std::max(0.0, nextTurnMs - nowMs);
}

bool FramePacer::ShouldDraw(double nowMs, FramePace pace, bool changed)
{
    const bool due = !drawn || changed || pace != FramePace::Menu || nowMs - lastDrawMs >= 1000.0 / kIdleMenuFps ||
                     nowMs < lastDrawMs;
    if (due) {
        lastDrawMs = nowMs;
        drawn = true;
    }
    return due;
}

} // namespace Dravo

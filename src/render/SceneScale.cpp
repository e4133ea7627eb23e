#include "render/SceneScale.h"

#include <algorithm>
#include <cmath>

namespace Dravo {

// The scene's cost follows its area, the square of the percent; the rest of a frame does not
// shrink with it, so the square overstates what a step up costs and understates what a step
// down saves. Going down therefore jumps by the square root of the excess (at least one step)
// and repeats while too slow; going up goes one step at a time and only when even the
// overstated cost stays under kRaiseMs, which keeps steady frames from swinging between two
// percents.
int SceneScaleController::AddFrame(double workMs)
{
    const double ms = std::isfinite(workMs) ? std::max(workMs, 0.0) : 0.0;
    periodMs += ms;
    sinceTooSlowMs += ms;
    if (sinceTooSlowMs >= kHoldMs)
        tooSlowPercent = 101;
    if (++periodFrames < kPeriodFrames)
        return percent;
    const double meanMs = periodMs / kPeriodFrames;
    periodFrames = 0;
    periodMs = 0.0;

    if (meanMs > kTargetMs && percent > kFloorPercent) {
        const double wanted = percent * std::sqrt(kTargetMs / meanMs);
        const int down = static_cast<int>(std::floor(wanted / kStepPercent)) * kStepPercent;
        tooSlowPercent = std::min(tooSlowPercent, percent);
        sinceTooSlowMs = 0.0;
        percent = std::clamp(down, kFloorPercent, percent - kStepPercent);
        return percent;
    }
    const int up = percent + kStepPercent;
    if (up > 100 || up >= tooSlowPercent)
        return percent;
    const double grow = static_cast<double>(up) / percent;
    if (meanMs * grow * grow < kRaiseMs)
        percent = up;
    return percent;
}

} // namespace Dravo

// Chooses the fraction of the window's size the 3D scene is drawn at when the player leaves it
// to the game: lower when frames take longer than a 60th of a second, higher when there is room,
// between 50 and 100 %. Pure logic: it is fed each frame's work time and reads no clock.
#pragma once

namespace Dravo {

class SceneScaleController {
public:
    static constexpr int kFloorPercent = 50;
    static constexpr int kStepPercent = 5;
    // The mean frame aimed at: under a 60th of a second with room for the frames around it.
    static constexpr double kTargetMs = 15.0;
    // A step up is taken only when the frames it predicts stay this far under the target.
    static constexpr double kRaiseMs = kTargetMs * 0.9;
    // Frames judged together: a tenth of a second at 60 a second.
    static constexpr int kPeriodFrames = 6;
    // How long a percent found too slow is not tried again.
    static constexpr double kHoldMs = 3000.0;

    // One frame's work in ms (start of the frame to after its presentation); negative or not a
    // number counts as 0. Returns the percent for the frames from now on.
    int AddFrame(double workMs);
    int Percent() const { return percent; }

private:
    int percent = 100;
    int periodFrames = 0;
    double periodMs = 0.0;
    // The lowest percent found too slow within the hold; above 100 when none.
    int tooSlowPercent = 101;
    double sinceTooSlowMs = 0.0;
};

} // namespace Dravo

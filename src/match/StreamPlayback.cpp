#include "match/StreamPlayback.h"

#include "match/MatchScene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Dravo {

using namespace Networking;

namespace {

// Snapshots kept at most: playback stands a few behind the newest; a stalled one (no Play)
// does not hold a match's worth.
constexpr size_t kMaxSnapshots = 256;
// Playback closes on the clock's step at up to a quarter faster or slower than match time; one
// more than this many steps away, it jumps there.
constexpr double kCatchUpShare = 0.25;
constexpr double kJumpSteps = 30.0;
// Snapshots always held back: the next one, for interpolating toward, and one after it, so that
// a lost snapshot is bridged by interpolating across it.
constexpr double kHeldSnapshots = 2.0;
// A steady stream spreads by a ms or so (the server steps on whole milliseconds): no jitter.
constexpr double kSteadySpreadMs = 3.0;

// Degrees from `from` to `to` the short way round, -180..180.
float TurnBetween(float from, float to)
{
    const float turn = std::fmod(to - from, 360.0f);
    if (turn > 180.0f)
        return turn - 360.0f;
    if (turn < -180.0f)
        return turn + 360.0f;
    return turn;
}

const UnitState* FindUnit(const StateSnapshot& snapshot, uint32_t id)
{
    const auto found = std::lower_bound(snapshot.units.begin(), snapshot.units.end(), id,
                                        [](const UnitState& unit, uint32_t wanted) { return unit.id < wanted; });
    return found != snapshot.units.end() && found->id == id ? &*found : nullptr;
}

// World units between two states of a unit.
float Distance(const UnitState& a, const UnitState& b)
{
    return std::hypot(PositionOf(b.x) - PositionOf(a.x), PositionOf(b.z) - PositionOf(a.z));
}

StreamedUnit StateOf(const UnitState& unit)
{
    return {unit.id, PositionOf(unit.x), PositionOf(unit.z), FacingOf(unit.facing), unit.clip, unit.health,
            unit.maxHealth};
}

} // namespace

std::optional<uint32_t> StreamPlayback::ReceiveSnapshot(std::span<const uint8_t> bytes, int64_t now, std::string* fault)
{
    switch (receiver.Receive(bytes, fault)) {
    case StreamReceiver::Outcome::Decoded: ++counts.decoded; break;
    case StreamReceiver::Outcome::Stale: ++counts.stale; return std::nullopt;
    case StreamReceiver::Outcome::MissingBase: ++counts.missingBase; return std::nullopt;
    case StreamReceiver::Outcome::Malformed: ++counts.malformed; return std::nullopt;
    }
    const StateSnapshot& latest = *receiver.Latest();
    snapshots.push_back(latest);
    if (snapshots.size() > kMaxSnapshots)
        snapshots.pop_front();
    MeasureArrival(latest.sequence, now);
    return latest.sequence;
}

void StreamPlayback::StartFrame(uint64_t serverStep)
{
    if (!frames.empty())
        serverStep = std::max(serverStep, frames.back().step);
    else
        serverStep = std::max(serverStep, lastFrameStep);
    lastFrameStep = serverStep;
    frames.push_back(StepFrame{serverStep, {}});
    ++framesReceived;
}

void StreamPlayback::Add(QueuedMessage message)
{
    if (frames.empty() && framesReceived == 0)
        throw std::out_of_range("invalid vector subscript");
    // Messages after a frame that playback has already applied start that step afresh.
    if (frames.empty())
        frames.push_back(StepFrame{lastFrameStep, {}});
    frames.back().frame.messages.push_back(std::move(message));
}

size_t StreamPlayback::Waiting() const
{
    return static_cast<size_t>(std::count_if(snapshots.begin(), snapshots.end(),
                                             [this](const StateSnapshot& s) { return s.sequence > step; }));
}

int StreamPlayback::HoldSteps() const
{
    return static_cast<int>(std::ceil(kHeldSnapshots * kSnapshotSteps + jitterMs / kStepMs));
}

// ---------------------------------------------------------------------------------------
// The clock

// The clock's line lies under every arrival of the window (snapshot n expected at line + n
// steps). The hold covers how late a snapshot came beyond it, counted from the client frame
// before it came (`missed`): playback runs short only in a client frame, so the client's own
// frame time never counts as jitter.
void StreamPlayback::MeasureArrival(uint32_t sequence, int64_t now)
{
    const double taken = static_cast<double>(now);
    const double missed = lastPlay >= 0 ? static_cast<double>(std::min(lastPlay, now)) : -INFINITY;
    arrivals.push_back({static_cast<double>(sequence), taken, missed});
    if (arrivals.size() > kJitterWindow)
        arrivals.pop_front();
    double earliest = INFINITY;
    double latestMissed = -INFINITY;
    for (const Arrival& a : arrivals) {
        earliest = std::min(earliest, a.taken - a.sequence * kStepMs);
        latestMissed = std::max(latestMissed, a.missed - a.sequence * kStepMs);
    }
    const double spread = latestMissed - earliest;
    const double most = kMaxJitterSteps * kStepMs;
    jitterMs = spread <= kSteadySpreadMs ? 0.0 : std::min(spread, most);
    // Lateness beyond what the hold covers (a link whose delay rose and stays up, a server or a
    // relay that fell behind) moves the line up with it: playback then follows the snapshots as
    // they now come instead of running past them until the window forgets the early ones.
    line = spread > most ? latestMissed - most : earliest;
}

double StreamPlayback::TargetStep(int64_t now) const
{
    return (static_cast<double>(now) - line) / kStepMs - static_cast<double>(HoldSteps());
}

// ---------------------------------------------------------------------------------------
// Playback

void StreamPlayback::Play(int64_t now, MatchScene& scene)
{
    const int64_t before = lastPlay;
    lastPlay = now;
    if (arrivals.empty())
        return;
    const double target = TargetStep(now);
    double advanced = 0.0;
    if (playbackStart < 0) {
        if (snapshots.empty() || target < static_cast<double>(snapshots.front().sequence))
            return;
        playbackStart = now;
        step = target;
        startStep = Step();
    } else {
        const double advance = before >= 0 ? static_cast<double>(std::max<int64_t>(0, now - before)) / kStepMs : 0.0;
        double next = step + advance;
        if (target - next > kJumpSteps)
            next = target;
        else if (target > next)
            next = std::min(target, next + advance * kCatchUpShare);
        else if (target < next)
            next = std::max(target, step + advance * (1.0 - kCatchUpShare));
        advanced = std::max(0.0, next - step);
        step = std::max(step, next);
    }
    ++plays;
    if (!snapshots.empty() && step > static_cast<double>(snapshots.back().sequence))
        ++emptyPlays;
    ApplyFrames(scene);
    DropPassedSnapshots();
    ApplySnapshots(scene, advanced);
}

void StreamPlayback::ApplyFrames(MatchScene& scene)
{
    while (!frames.empty() && static_cast<double>(frames.front().step) <= step) {
        // Taken off first: a message that throws does not leave its frame to be applied again.
        const StepFrame frame = std::move(frames.front());
        frames.pop_front();
        scene.ApplyFrame(frame.frame, 1.0f, frame.step);
    }
}

// Keeps the snapshot at or before the playback step and the one before it (the last motion,
// for extrapolating), and every later one.
void StreamPlayback::DropPassedSnapshots()
{
    while (snapshots.size() >= 3 && static_cast<double>(snapshots[2].sequence) <= step)
        snapshots.pop_front();
}

// Every unit of the snapshot at or before the playback step: between it and the next one when
// that has come, else on along its last motion for at most kMaxExtrapolationMs. A unit moves at
// most as far as the stream shows it travel in two steps (or in the steps this client frame
// advanced, twice over, when those are more), and never slower than kLeastCatchUpSpeed.
void StreamPlayback::ApplySnapshots(MatchScene& scene, double advanced)
{
    size_t at = snapshots.size();
    while (at > 0 && static_cast<double>(snapshots[at - 1].sequence) > step)
        --at;
    if (at == 0)
        return;
    const StateSnapshot& a = snapshots[at - 1];
    const StateSnapshot* b = at < snapshots.size() ? &snapshots[at] : nullptr;
    const StateSnapshot* before = at >= 2 ? &snapshots[at - 2] : nullptr;
    const double travelSteps = std::max(2.0, 2.0 * advanced);
    const float leastTravel = static_cast<float>(kLeastCatchUpSpeed * kStepMs / 1000.0 * travelSteps);

    if (b) {
        const double gap = static_cast<double>(b->sequence - a.sequence);
        const float t = static_cast<float>((step - static_cast<double>(a.sequence)) / gap);
        for (const UnitState& later : b->units) {
            const UnitState* earlier = FindUnit(a, later.id);
            if (!earlier) {
                scene.ApplyStreamed(StateOf(later), std::max(leastTravel, 0.0f));
                continue;
            }
            StreamedUnit state = StateOf(*earlier);
            state.x += (PositionOf(later.x) - state.x) * t;
            state.z += (PositionOf(later.z) - state.z) * t;
            state.facing += TurnBetween(state.facing, FacingOf(later.facing)) * t;
            const float perStep = Distance(*earlier, later) / static_cast<float>(gap);
            scene.ApplyStreamed(state, std::max(leastTravel, perStep * static_cast<float>(travelSteps)));
        }
        return;
    }
    const double ahead = std::min(step - static_cast<double>(a.sequence), kMaxExtrapolationMs / kStepMs);
    for (const UnitState& newest : a.units) {
        StreamedUnit state = StateOf(newest);
        const UnitState* last = before ? FindUnit(*before, newest.id) : nullptr;
        float perStep = 0.0f;
        if (last) {
            const float gap = static_cast<float>(a.sequence - before->sequence);
            const float dx = (PositionOf(newest.x) - PositionOf(last->x)) / gap;
            const float dz = (PositionOf(newest.z) - PositionOf(last->z)) / gap;
            state.x += dx * static_cast<float>(ahead);
            state.z += dz * static_cast<float>(ahead);
            perStep = std::hypot(dx, dz);
        }
        scene.ApplyStreamed(state, std::max(leastTravel, perStep * static_cast<float>(travelSteps)));
    }
}

} // namespace Dravo

#include "match/FrameQueue.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Dravo {

namespace {

// A steady stream spreads by a few ms (the server steps on whole milliseconds and services the
// network between steps): playback rides that out one frame behind, as it always has.
constexpr double kSteadySpreadMs = 3.0;
// `missed` of a marker taken before the first client frame: nothing to cover.
constexpr double kNoLatenessMs = 1e9;

} // namespace

// Held back, a marker keeps its place in the steady stream: `earliest` plus its number of frames,
// plus the hold. One that comes later than its place counts from when it came.
void FrameQueue::StartFrame(int64_t now)
{
    now = std::max<int64_t>(0, now);
    MeasureLateness(now);
    uint64_t arrival = static_cast<uint64_t>(now);
    if (holdFrames > 0) {
        const double place = earliest + static_cast<double>(frames.size() + holdFrames) * kFrameMs;
        arrival = std::max(arrival, static_cast<uint64_t>(std::ceil(place)));
    }
    if (!frames.empty())
        arrival = std::max(arrival, frames.back().arrival);
    frames.push_back(ServerFrame{arrival, {}});
}

// How late a marker is against its place in the steady stream: when it was taken (`taken`), and
// at the client frame before, which did not have it yet (`missed`). Playback can run out only in
// a client frame, so the hold covers the latest `missed` beyond the earliest `taken`: a marker
// that came during a long client frame (the client stalled, not the network) counts from before
// that frame, and the client's frame time never counts as jitter.
void FrameQueue::MeasureLateness(int64_t now)
{
    const double place = static_cast<double>(frames.size()) * kFrameMs;
    // A clock that stepped back can put the last client frame after the marker was taken.
    const double missed = lastPlay >= 0 ? static_cast<double>(std::min(lastPlay, now)) - place : -kNoLatenessMs;
    lateness.push_back({static_cast<double>(now) - place, missed});
    if (lateness.size() > kJitterWindow)
        lateness.pop_front();
    earliest = lateness.front().taken;
    double latest = lateness.front().missed;
    for (const Lateness& l : lateness) {
        earliest = std::min(earliest, l.taken);
        latest = std::max(latest, l.missed);
    }
    const double spread = latest - earliest;
    const double needed = spread <= kSteadySpreadMs ? 0.0 : std::ceil(spread / kFrameMs);
    holdFrames = static_cast<int>(std::min(needed, static_cast<double>(kMaxHoldFrames)));
}

void FrameQueue::Add(QueuedMessage message)
{
    if (frames.empty())
        throw std::out_of_range("invalid vector subscript");
    frames.back().messages.push_back(std::move(message));
}

size_t FrameQueue::ArrivedCount(int64_t now, double age) const
{
    const double target = static_cast<double>(now) - age;
    const uint64_t targetMs = target > 0.0 ? static_cast<uint64_t>(target) : 0;
    for (size_t i = frames.size(); i-- > 0;)
        if (frames[i].arrival <= targetMs)
            return i + 1;
    return 0;
}

std::pair<size_t, float> FrameQueue::Approach(int64_t now, float dt) const
{
    // f: ms left until the interpolated frame should be reached (110/3 ms after the newest
    // marker arrived), stepped back one frame at a time. Frames held back have not arrived yet.
    int64_t i = static_cast<int64_t>(ArrivedCount(now, 0.0)) - 1;
    const double age = static_cast<double>(now) - static_cast<double>(frames[static_cast<size_t>(i)].arrival);
    float f = static_cast<float>(110.0 / 3.0 - age);
    while (f > kFrameMs && i >= 0) {
        f = static_cast<float>(f - kFrameMs);
        --i;
    }
    i = std::max<int64_t>(i, 0);
    // 0..1 toward the frame: dt / f clamped, so f = 0 gives 1 and an overdue frame (f < 0,
    // no marker for a while) holds the units where they are until the next marker.
    float alpha = f == 0.0f ? 1.0f : std::clamp(dt / f, 0.0f, 1.0f);
    if (!(alpha >= 0.0f))
        alpha = 0.0f;
    return {static_cast<size_t>(i), alpha};
}

// Frames both applied in full and more than two frames behind the newest are never read
// again: their messages go, so a long match does not keep every message it ever received.
void FrameQueue::ReleaseSpentFrames()
{
    const size_t newestReachable = frames.size() >= 3 ? frames.size() - 3 : 0;
    const size_t end = std::min<size_t>(static_cast<size_t>(framesApplied), newestReachable);
    for (; spentFrames < end; ++spentFrames)
        std::vector<QueuedMessage>().swap(frames[spentFrames].messages);
}

} // namespace Dravo

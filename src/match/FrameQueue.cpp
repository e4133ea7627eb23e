#include "match/FrameQueue.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Dravo {

namespace {

// A steady stream spreads by a few ms (the server steps on whole milliseconds and services the
// network between steps): playback rides that out one frame behind, as it always has.
constexpr double kSteadySpreadMs = 3.0;
// The periods a stream's rate is looked for in: a server's clock may run a few percent fast or
// slow; one a quarter off does not step 60 times a second at all.
constexpr double kLeastPeriodMs = FrameQueue::kFrameMs * 0.75;
constexpr double kMostPeriodMs = FrameQueue::kFrameMs * 1.25;
// A period found to a thousandth of a ms is off by at most 0.3 ms across the window.
constexpr double kPeriodPrecisionMs = 1e-3;
// ms of spread that a period 1 ms away from 50/3 ms costs: the markers over which a steady drift
// must show before the stream's rate is taken to differ. Before that, a server 5 % off drifts
// less than 10 x 0.83 ms from the exact places, which one frame of hold covers.
constexpr double kRateEvidence = 10.0;

} // namespace

// Held back, a marker keeps its place in the steady stream: `earliest` plus its number of
// periods, plus the hold. One that comes later than its place counts from when it came.
void FrameQueue::StartFrame(int64_t now)
{
    now = std::max<int64_t>(0, now);
    MeasureLateness(now);
    uint64_t arrival = static_cast<uint64_t>(now);
    if (holdFrames > 0) {
        const double place = earliest + static_cast<double>(frames.size() + holdFrames) * period;
        arrival = std::max(arrival, static_cast<uint64_t>(std::ceil(place)));
    }
    if (!frames.empty())
        arrival = std::max(arrival, frames.back().arrival);
    frames.push_back(ServerFrame{arrival, {}});
}

// How late the markers of the window are against a steady stream of `periodMs`: the latest
// `missed` beyond the earliest `taken`, each counted from the marker's place (its number of
// periods), and that earliest `taken`, the stream's start.
FrameQueue::Spread FrameQueue::SpreadAt(double periodMs) const
{
    double earliestTaken = INFINITY;
    double latestMissed = -INFINITY;
    for (const Lateness& l : lateness) {
        earliestTaken = std::min(earliestTaken, l.taken - l.marker * periodMs);
        latestMissed = std::max(latestMissed, l.missed - l.marker * periodMs);
    }
    return {latestMissed - earliestTaken, earliestTaken};
}

// The period the markers come at: the one leaving the least spread, where each ms a step away
// from 50/3 ms counts as kRateEvidence ms of spread. Against exact 60 a second, a server stepping
// every 16 ms drifts from its places by the same amount at every marker, which only a period of
// its own takes away, from the whole window at once: a few markers of it outweigh the cost. A
// late marker or a burst of them is taken away only by tilting the stream by as much as its
// lateness at one marker, which the cost outweighs; so is the tilt a short window allows. The
// spread is convex in the period (the largest of lines in it, less the smallest of lines), and
// so is the cost: golden section finds the least.
double FrameQueue::StreamPeriod() const
{
    const auto cost = [this](double periodMs) {
        return SpreadAt(periodMs).ms + kRateEvidence * std::abs(periodMs - kFrameMs);
    };
    constexpr double kGolden = 0.6180339887498949;
    double low = kLeastPeriodMs, high = kMostPeriodMs;
    double left = high - kGolden * (high - low), right = low + kGolden * (high - low);
    double leftCost = cost(left), rightCost = cost(right);
    while (high - low > kPeriodPrecisionMs) {
        if (leftCost <= rightCost) {
            high = right;
            right = left;
            rightCost = leftCost;
            left = high - kGolden * (high - low);
            leftCost = cost(left);
        } else {
            low = left;
            left = right;
            leftCost = rightCost;
            right = low + kGolden * (high - low);
            rightCost = cost(right);
        }
    }
    const double found = leftCost <= rightCost ? left : right;
    return cost(kFrameMs) <= std::min(leftCost, rightCost) ? kFrameMs : found;
}

// How late a marker is against its place in the steady stream: when it was taken (`taken`), and
// at the client frame before, which did not have it yet (`missed`). Playback can run out only in
// a client frame, so the hold covers the latest `missed` beyond the earliest `taken`: a marker
// that came during a long client frame (the client stalled, not the network) counts from before
// that frame, and the client's frame time never counts as jitter. The stream's places are those
// of the rate the markers come at (StreamPeriod), which a steady link keeps however far it is
// from 60 a second.
void FrameQueue::MeasureLateness(int64_t now)
{
    // A clock that stepped back can put the last client frame after the marker was taken; a
    // marker taken before the first client frame has nothing to cover.
    const double missed = lastPlay >= 0 ? static_cast<double>(std::min(lastPlay, now)) : -INFINITY;
    lateness.push_back({static_cast<double>(frames.size()), static_cast<double>(now), missed});
    if (lateness.size() > kJitterWindow)
        lateness.pop_front();
    // Checked at 60 a second first: a stream as steady as that holds nothing back, whatever its
    // rate.
    period = kFrameMs;
    Spread spread = SpreadAt(period);
    if (spread.ms > kSteadySpreadMs) {
        period = StreamPeriod();
        spread = SpreadAt(period);
    }
    earliest = spread.earliestTaken;
    const double needed = spread.ms <= kSteadySpreadMs ? 0.0 : std::ceil(spread.ms / period);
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

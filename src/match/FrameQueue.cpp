#include "match/FrameQueue.h"

#include <algorithm>
#include <stdexcept>

namespace Dravo {

void FrameQueue::StartFrame(int64_t now)
{
    frames.push_back(ServerFrame{static_cast<uint64_t>(std::max<int64_t>(0, now)), {}});
}

void FrameQueue::Add(QueuedMessage message)
{
    if (frames.empty())
        throw std::out_of_range("invalid vector subscript");
    frames.back().messages.push_back(std::move(message));
}

size_t FrameQueue::ReadyCount(int64_t now) const
{
    const double target = static_cast<double>(now) - kFrameMs;
    const uint64_t targetMs = target > 0.0 ? static_cast<uint64_t>(target) : 0;
    for (size_t i = frames.size(); i-- > 0;)
        if (frames[i].arrival <= targetMs)
            return i + 1;
    return 0;
}

std::pair<size_t, float> FrameQueue::Approach(int64_t now, float dt) const
{
    // f: ms left until the interpolated frame should be reached (110/3 ms after the newest
    // marker arrived), stepped back one frame at a time.
    int64_t i = static_cast<int64_t>(frames.size()) - 1;
    const double age = static_cast<double>(now) - static_cast<double>(frames.back().arrival);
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

// The server's frames as they arrive, and their playback one server frame (50/3 ms) behind real
// time, or a few more while markers arrive unevenly against the rate they come at: every frame
// is applied in full exactly once and in order; between those, units are moved toward the next
// frame due, never toward a frame after it.
#pragma once
#include "net/Packets.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Dravo {

class MatchScene;

// What playback does with one received message; chosen once, when the message arrives.
using ApplyMessage = void (*)(MatchScene& scene, const Networking::BasePacket& packet, float alpha);

struct QueuedMessage {
    std::unique_ptr<Networking::BasePacket> packet;
    ApplyMessage apply = nullptr;
};

// The messages received after one frame marker, with the marker's arrival time.
struct ServerFrame {
    uint64_t arrival = 0; // ms on the match clock; later than the marker came while it is held back
    std::vector<QueuedMessage> messages;
};

class FrameQueue {
public:
    // One server frame: the server runs 60 steps a second.
    static constexpr double kFrameMs = 50.0 / 3.0;
    // The hold-back looks at the newest 300 markers (5 s).
    static constexpr size_t kJitterWindow = 300;
    // Frames held back at most, besides the one playback always runs behind: the hold-back
    // covers jitter, not the long gaps of a retransmission.
    static constexpr int kMaxHoldFrames = 6;

    // A frame marker arrived at `now` (ms; negative counts as 0): later messages join a new frame.
    // Playback counts it as arrived at `now`, or later to keep its place in the server's steady
    // stream when frames are held back (HoldFrames).
    void StartFrame(int64_t now);
    // Adds a message to the newest frame. Before the first marker there is no frame to join:
    // the server broke the protocol, and this throws std::out_of_range "invalid vector subscript".
    void Add(QueuedMessage message);

    // Playback at `now` after dt ms. Calls apply(frame, 1) for each frame that has become due, in
    // order, then apply(frame, alpha) (alpha 0..1) to approach the next frame due when the
    // interpolation has reached it. A frame is applied in full (alpha 1) exactly once: when it
    // becomes due, or earlier when the approach gets all the way to it. The approach never skips
    // the next frame due for a later one, nor goes back to a frame applied in full: either would
    // apply a frame's moves, attacks and despawns out of order. FramesApplied() counts the frames
    // that have become due; during a call of apply it is the number of the frame being applied.
    // Does nothing before the first frame is one frame old.
    template <class Apply> void Play(int64_t now, float dt, Apply&& apply);

    uint64_t FramesApplied() const { return framesApplied; }
    size_t Count() const { return frames.size(); }
    // Frames received and not yet applied in full: the ones playback still has ahead of it.
    size_t Waiting() const { return frames.size() - static_cast<size_t>(framesApplied) - (nextAppliedEarly ? 1 : 0); }
    // Calls of Play since playback started in which it had no server frame to play: nothing
    // became due, nothing was moved toward (alpha > 0), and no frame had arrived past the one
    // playback is on. The units stand still in such a client frame: the stutter late or lost
    // frames cause.
    uint64_t EmptyPlays() const { return emptyPlays; }
    // Calls of Play since playback started, the first included.
    uint64_t Plays() const { return plays; }
    // `now` of the first Play that applied something; -1 before.
    int64_t PlaybackStart() const { return playbackStart; }
    // Frames held back besides the one playback runs behind, 0..kMaxHoldFrames: enough that the
    // latest of the last kJitterWindow markers would have come in time (0 on a steady link, at
    // 60 steps a second or at the few percent more or less of a server whose clock runs off).
    int HoldFrames() const { return holdFrames; }

private:
    // Index + 1 of the newest frame that arrived at least `age` ms before `now`; 0 for none.
    size_t ArrivedCount(int64_t now, double age) const;
    // Index + 1 of the newest frame that arrived at least one frame before `now`; 0 for none.
    size_t ReadyCount(int64_t now) const { return ArrivedCount(now, kFrameMs); }
    // The frame the arrival times say playback should be approaching, and how far toward it
    // (0..1) a dt-ms step goes.
    std::pair<size_t, float> Approach(int64_t now, float dt) const;
    // Notes how late the marker taken at `now` came and updates the stream and holdFrames.
    void MeasureLateness(int64_t now);
    // The window's lateness against a steady stream of one period: the ms the hold must cover,
    // and where the stream starts (the line under every marker's `taken`).
    struct Spread {
        double ms;
        double earliestTaken;
    };
    Spread SpreadAt(double periodMs) const;
    // The period (ms) the window's markers come at.
    double StreamPeriod() const;
    void ReleaseSpentFrames();

    std::vector<ServerFrame> frames;
    size_t spentFrames = 0; // frames below this index have released their messages
    uint64_t framesApplied = 0;
    bool nextAppliedEarly = false; // the approach reached frame framesApplied and applied it in full
    uint64_t emptyPlays = 0;
    uint64_t plays = 0;
    int64_t playbackStart = -1;

    // The hold-back. Of each marker: its number, the ms it was taken, and the ms of the client
    // frame before, which did not have it yet (-infinity before the first client frame).
    struct Lateness {
        double marker;
        double taken;
        double missed;
    };
    std::deque<Lateness> lateness; // of the newest markers, at most kJitterWindow
    // The steady stream: marker n's place is earliest + n x period (ms).
    double period = kFrameMs;
    double earliest = 0.0;
    int holdFrames = 0;
    int64_t lastPlay = -1; // `now` of the last Play
};

template <class Apply> void FrameQueue::Play(int64_t now, float dt, Apply&& apply)
{
    lastPlay = now;
    if (frames.empty())
        return;
    const size_t ready = ReadyCount(now);
    if (ready == 0)
        return;
    bool moved = false;
    while (framesApplied + 2 <= ready) {
        if (!nextAppliedEarly) {
            apply(frames[framesApplied], 1.0f);
            moved = true;
        }
        nextAppliedEarly = false;
        ++framesApplied;
    }
    // Only the next frame due is approached, and only until it has been applied in full.
    const auto [target, alpha] = Approach(now, dt);
    if (target >= framesApplied && !nextAppliedEarly) {
        apply(frames[framesApplied], alpha);
        nextAppliedEarly = alpha >= 1.0f;
        moved = moved || alpha > 0.0f;
    }
    if (moved && playbackStart < 0)
        playbackStart = now;
    if (playbackStart >= 0) {
        ++plays;
        emptyPlays += !moved && framesApplied + 1 >= ArrivedCount(now, 0.0);
    }
    ReleaseSpentFrames();
}

} // namespace Dravo

// Playback of a server that streams unit states: snapshots (every 2nd server step, unreliable)
// set every unit's position, facing, clip and health, interpolated on a server-step clock held
// back behind the newest snapshot; the reliable messages, grouped by the step they happened
// at, are applied in order once playback reaches their step.
#pragma once
#include "match/FrameQueue.h"
#include "net/StateStream.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Dravo {

class MatchScene;

// The reliable messages of one server step.
struct StepFrame {
    uint64_t step = 0;
    ServerFrame frame;
};

class StreamPlayback {
public:
    // A server step: 60 a second.
    static constexpr double kStepMs = 50.0 / 3.0;
    // The server sends a snapshot every this many steps.
    static constexpr double kSnapshotSteps = 2.0;
    // The hold-back looks at the arrivals of the newest 150 snapshots (5 s).
    static constexpr size_t kJitterWindow = 150;
    // Steps held back at most beyond the two snapshots' worth always held: the hold covers
    // jitter, not the long gaps of a retransmission or an outage.
    static constexpr double kMaxJitterSteps = 12.0;
    // Past the newest snapshot, units go on along their last motion this long, then hold.
    static constexpr double kMaxExtrapolationMs = 100.0;
    // A unit catches up on a correction at least this fast (units a second), whatever the
    // stream says it runs at: so a stop after an extrapolated step shows within a few frames.
    static constexpr float kLeastCatchUpSpeed = 400.0f;

    // A stream packet (type 40, past the packet checks) arrived at `now` (ms on the match clock).
    // Returns the sequence to acknowledge when it decoded; a stale, baseless or malformed one is
    // dropped and returns none (a malformed one with the reason in `fault` when given).
    std::optional<uint32_t> ReceiveSnapshot(std::span<const uint8_t> bytes, int64_t now, std::string* fault = nullptr);
    // A frame marker with the server step its reliable messages happened at: later messages
    // join that step. A step below the one before counts as that one (order is kept).
    void StartFrame(uint64_t step);
    // Adds a message to the newest step. Before the first marker there is no step to join: the
    // server broke the protocol, and this throws std::out_of_range "invalid vector subscript".
    void Add(QueuedMessage message);

    // Playback at `now`: advances the playback step by the match time since the last call
    // (a little faster or slower while it closes on where the clock says it should stand),
    // applies the reliable frames whose step it has reached (alpha 1, in order, effects keyed by
    // the step), then sets every unit of the snapshots around it. Does nothing before the first
    // snapshot is due.
    void Play(int64_t now, MatchScene& scene);

    // The step playback stands at (whole steps); 0 before playback started.
    uint64_t Step() const { return static_cast<uint64_t>(step > 0.0 ? step : 0.0); }
    // The playback step with its fraction: how far between two steps playback stands.
    double PlaybackStep() const { return step; }
    // Steps played since playback started.
    uint64_t StepsPlayed() const { return playbackStart < 0 ? 0 : Step() - startStep; }
    // Frame markers received.
    size_t FrameCount() const { return framesReceived; }
    // Snapshots received that playback has not reached yet.
    size_t Waiting() const;
    // Calls of Play since playback started in which the playback step had passed the newest
    // snapshot received: nothing new to show.
    uint64_t EmptyPlays() const { return emptyPlays; }
    uint64_t Plays() const { return plays; }
    // `now` of the first Play that played; -1 before.
    int64_t PlaybackStart() const { return playbackStart; }
    // How far behind the newest snapshot's expected arrival playback runs, in steps (rounded up).
    int HoldSteps() const;
    // What became of the stream packets received.
    struct Counts {
        uint64_t decoded = 0, stale = 0, missingBase = 0, malformed = 0;
    };
    const Counts& Received() const { return counts; }
    // The newest snapshot decoded; null before the first.
    const Networking::StateSnapshot* Latest() const { return receiver.Latest(); }

private:
    // Notes when snapshot `sequence` arrived and updates the clock line and the jitter.
    void MeasureArrival(uint32_t sequence, int64_t now);
    // The step the clock says playback should stand at, at `now`.
    double TargetStep(int64_t now) const;
    void ApplyFrames(MatchScene& scene);
    void ApplySnapshots(MatchScene& scene, double advanced);
    void DropPassedSnapshots();

    Networking::StreamReceiver receiver;
    std::deque<Networking::StateSnapshot> snapshots; // oldest first; at most one before `step`
    std::deque<StepFrame> frames;                     // not yet applied, oldest first
    size_t framesReceived = 0;
    uint64_t lastFrameStep = 0; // of the newest marker

    // The clock: snapshot n is expected at `line` + n x kStepMs (the earliest any came),
    // late by up to `jitterMs`. Of each arrival: sequence, the ms it was taken, and the ms of
    // the client frame before, which did not have it.
    struct Arrival {
        double sequence;
        double taken;
        double missed;
    };
    std::deque<Arrival> arrivals;
    double line = 0.0;
    double jitterMs = 0.0;
    int64_t lastPlay = -1;

    double step = 0.0; // the playback step, fractional
    uint64_t startStep = 0;
    int64_t playbackStart = -1;
    uint64_t emptyPlays = 0;
    uint64_t plays = 0;
    Counts counts;
};

} // namespace Dravo

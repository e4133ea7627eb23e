// What a client whose Hello named the state stream receives of each step: its team's reliable
// messages without the unit states (led by a FrameStepPacket with the step's number, and only
// when there are any), and every 2nd step one snapshot of the units it has, encoded against the
// newest snapshot it acknowledged, to go unreliably on the stream's channel. The session sends
// it; the benchmark and matchsim count its bytes the same way.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "net/Packets.h"
#include "net/Protocol.h"
#include "net/StateStream.h"
#include "Simulation.h"

namespace Dravo::Server {

// Snapshots go every this many steps (30 a second), on steps 1, 3, 5, ... of the match.
constexpr std::uint64_t kStreamEverySteps = 2;
constexpr bool IsSnapshotStep(std::uint64_t step)
{
    return step % kStreamEverySteps == 1 % kStreamEverySteps;
}

class StreamFeed {
public:
    using Bytes = std::span<const std::uint8_t>;

    // The step the simulation just ran, for the player of `slot` whose client knows `features`
    // (Fog, Roster and Social as for any client): `reliable(bytes)` for each message of
    // channel 0 in order, then `unreliable(bytes)` for the snapshot when one is due.
    template <class Reliable, class Unreliable>
    void Step(const Simulation& sim, int slot, std::uint32_t features, Reliable&& reliable, Unreliable&& unreliable)
    {
        using namespace Networking;
        const std::uint64_t step = sim.StepCount();
        const MessageWriter::TeamMessages& team = sim.TeamMessages(slot % 2);
        const bool fog = (features & Features::Fog) != 0;
        const bool roster = (features & Features::Roster) != 0;
        const bool social = (features & Features::Social) != 0;
        const std::vector<Simulation::Message>* lists[] = {
            &team.stream, fog ? &team.hiddenFog : &team.hiddenPlain, &team.tail, roster ? &team.roster : nullptr,
            social ? &sim.SocialMessages() : nullptr};
        bool any = false;
        for (const auto* list : lists)
            any = any || (list && !list->empty());
        if (roster)
            for (const Simulation::SlotMessage& own : sim.SlotMessages())
                any = any || own.slot == slot;
        if (any) {
            FrameStepPacket frame;
            frame.step = step;
            frame_.clear();
            frame.Serialize(frame_);
            reliable(Bytes(frame_));
            // The original order: the team's messages, the roster's, the own ones, then social.
            for (const auto* list : {lists[0], lists[1], lists[2], lists[3]})
                if (list)
                    for (const Simulation::Message& m : *list)
                        reliable(Bytes(m));
            if (roster)
                for (const Simulation::SlotMessage& own : sim.SlotMessages())
                    if (own.slot == slot)
                        reliable(Bytes(own.message));
            if (lists[4])
                for (const Simulation::Message& m : *lists[4])
                    reliable(Bytes(m));
        }
        if (IsSnapshotStep(step)) {
            StateSnapshot snapshot;
            snapshot.sequence = static_cast<std::uint32_t>(step);
            snapshot.units = team.units;
            const std::vector<std::uint8_t> packet = sender_.Encode(std::move(snapshot));
            unreliable(Bytes(packet));
        }
    }

    // The client decoded snapshot `sequence` (unknown or old ones change nothing).
    void Acknowledge(std::uint32_t sequence) { sender_.Acknowledge(sequence); }

private:
    Networking::StreamSender sender_;
    std::vector<std::uint8_t> frame_;
};

} // namespace Dravo::Server

// Turns what happened in a step into its messages for the clients, keeping its own record of
// what each client shows of each unit (announced or not, walking, the clip playing), so that a
// unit's state goes out only when it changes. The one part of the simulation that knows packets.
#pragma once
#include <cstdint>
#include <vector>

#include "Scores.h"
#include "StepEvents.h"
#include "World.h"

namespace Dravo::Server {

// The clip the clients play for a unit, as the messages sent so far set it: a spawn with its
// idle message starts Idle (a missile has none), a move Run, an idle Idle, an attack Attack.
// Clients switch clips only on a new name, so a message for the clip already playing is not sent.
enum class ShownClip { None, Idle, Run, Attack };

class MessageWriter {
public:
    using Message = std::vector<std::uint8_t>;
    // A message for the player of one slot only.
    struct SlotMessage {
        int slot;
        Message message;
    };

    // Before a step's rules run: notes which of the units shown moved since the last messages
    // (in the last step, or by a dash ordered since), so that one that stops gets its idle, and
    // clears every unit's `moved` for the step to come.
    void StartStep(World& world);

    // The step's messages, from the world after the step and what `events` recorded (cleared
    // here): a frame marker, then spawns (each but a missile's with its idle), moves and idles,
    // attack clips, effects and cooldowns, stats, despawns, and the match end. A move for each
    // step a unit walks, one idle when it stops, an attack when its clip is not the attack
    // already, stats when health changed. A unit shown for the first time has not moved as far
    // as the clients know: its `moved` is cleared.
    const std::vector<Message>& Write(World& world, StepEvents& events, const Scoreboard& scores);

    // The step's roster messages (for clients that know them), written by Write: after the spawn
    // of a champion its UnitChampion, UnitLevel and Inventory; after the spawn of a champion's
    // missile its UnitChampion; a UnitLevel for each champion whose level or experience changed,
    // an Inventory for each whose items changed (dead ones too: they shop); last the effects the
    // roster brought (LevelUp and those after it in EffectKind), which the original clients lack.
    const std::vector<Message>& RosterMessages() const { return roster_; }
    // The step's Gold messages, each for the player of its champion's slot, in order.
    const std::vector<SlotMessage>& SlotMessages() const { return slotMessages_; }
    // The step's scores and kill feed (for clients that know them), written by Write: both
    // TeamScores in the first step and when they change, a KillFeed per line in order, then a
    // PlayerScore (in slot order) for each slot whose counts changed or whose champion spawned.
    const std::vector<Message>& SocialMessages() const { return social_; }

    // The clip the clients play for unit `id`; None for a unit they do not have.
    ShownClip ClipShown(std::uint64_t id) const;

private:
    // What the clients show of one unit, by id, for every living unit they have.
    struct Shown {
        std::uint64_t id = 0;
        ShownClip clip = ShownClip::None;
        bool walking = false; // moved since the messages before the last
    };

    void WriteEvents(const StepEvents& events);
    void WriteUnitStates(World& world, const StepEvents& events);
    void WriteRoster(World& world, const StepEvents& events);
    void WriteSocial(const World& world, const StepEvents& events, const Scoreboard& scores);

    std::vector<Shown> shown_; // in id order
    std::vector<Shown> next_;  // the record being built by WriteUnitStates
    std::vector<Message> out_;
    std::vector<Message> spawns_, states_, attacks_, actions_, stats_, despawns_;
    std::vector<std::uint64_t> spawned_; // units shown for the first time in this step, in id order
    std::vector<Message> roster_, rosterEffects_;
    std::vector<SlotMessage> slotMessages_;
    std::vector<Message> social_;
    bool teamScoresShown_ = false;
};

} // namespace Dravo::Server

// Turns what happened in a step into its messages for the clients, keeping its own record of
// what each client shows of each unit (announced or not, walking, the clip playing), so that a
// unit's state goes out only when it changes. The one part of the simulation that knows packets.
//
// It writes three views of the step: one that sees everything (Write's result: tests, replays
// and tools), and one per team that tells of an enemy unit only while the team sees it. An
// enemy that leaves the team's sight is hidden (UnitHidden, or a Despawn for clients without
// Fog) and spawns again where it stands when seen again; towers and base buildings stay known,
// their clip and health told only while seen.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "navmesh/Sight.h"
#include "net/Packets.h"
#include "net/StateStream.h"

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

    // One team's messages of the step, to be sent in this order: `main` (frame marker, spawns,
    // states, clips, effects, cooldowns, stats), then `hiddenFog` to clients that know Fog
    // (UnitHidden of the units that left sight, Despawn of hidden units that left the match) or
    // `hiddenPlain` to the others (Despawn of the units that left sight), then `tail` (despawns,
    // the match end), then `roster` to clients that know the roster.
    // A client that knows the stream gets `stream` in place of `main`: the same messages less the
    // frame marker and what its snapshots carry (moves, idles, attack clips, stats). `units` is
    // the snapshot: every unit the team's clients have, in id order, as the messages so far tell
    // it (a building out of sight keeps its last told clip and health; missiles have no clip
    // and no health).
    struct TeamMessages {
        std::vector<Message> main, hiddenFog, hiddenPlain, tail, roster;
        std::vector<Message> stream;
        std::vector<Networking::UnitState> units;
    };

    // Whether Write writes the view that sees everything (its result). The server, which sends
    // each team its own, goes without; Write then returns no messages.
    explicit MessageWriter(bool wholeView = true) : wholeView_(wholeView) {}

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
    // `sight` holds what each team sees; a null entry sees everything.
    const std::vector<Message>& Write(World& world, StepEvents& events, const Scoreboard& scores,
                                      const std::array<const TeamVision*, 2>& sight = {});
    // The step's messages for the players of `team` (0 or 1), written by Write.
    const TeamMessages& ForTeam(int team) const { return views_[std::size_t(1 + (team & 1))].out; }

    // The step's roster messages (for clients that know them), written by Write: after the spawn
    // of a champion its UnitChampion, UnitLevel and Inventory; after the spawn of a champion's
    // missile its UnitChampion; a UnitLevel for each champion whose level or experience changed,
    // an Inventory for each whose items changed (dead ones too: they shop); last the effects the
    // roster brought (LevelUp and those after it in EffectKind), which the original clients lack.
    const std::vector<Message>& RosterMessages() const { return views_[0].out.roster; }
    // The step's Gold messages, each for the player of its champion's slot, in order.
    const std::vector<SlotMessage>& SlotMessages() const { return slotMessages_; }
    // The step's scores and kill feed (for clients that know them), written by Write: both
    // TeamScores in the first step and when they change, a KillFeed per line in order, then a
    // PlayerScore (in slot order) for each slot whose counts changed or whose champion spawned.
    const std::vector<Message>& SocialMessages() const { return social_; }

    // The score messages of slot `slot` (its champion unit `unit`, 0 for none) and of team `team`.
    static Networking::PlayerScorePacket SlotScoreMessage(int slot, std::uint64_t unit, const Scoreboard& scores);
    static Networking::TeamScorePacket TeamScoreMessage(int team, const Scoreboard& scores);

    // The clip the clients play for unit `id`; None for a unit they do not have.
    ShownClip ClipShown(std::uint64_t id) const;

    // What a client joining the players of `team` now needs to show what they show: `units`
    // has the spawn of every living unit the team's view shows, each followed as a fresh spawn
    // is (its idle, its move or attack clip, its stats; a building out of sight without them),
    // `roster` the champions' looks, levels and inventories and the missiles' looks.
    struct JoinMessages {
        std::vector<Message> units, roster;
    };
    JoinMessages WriteJoin(int team, const World& world) const;

private:
    // What the clients show of one unit, by id, for every living unit they have.
    struct Shown {
        std::uint64_t id = 0;
        ShownClip clip = ShownClip::None;
        bool walking = false; // moved since the messages before the last
        bool seen = false;    // a building: seen in the last step (its clip and health are told)
        int team = 0;
        std::uint32_t health = 0, maxHealth = 0; // as the last stats told them
    };

    // One view: a team's (0, 1) or the one that sees everything (-1).
    struct View {
        int team = -1;
        std::vector<Shown> shown; // in id order
        std::vector<Shown> next;  // the record being built by WriteUnitStates
        std::vector<std::uint64_t> hidden;  // enemy units hidden from the team, in id order
        std::vector<std::uint64_t> spawned; // units shown (again) in this step, in id order
        std::vector<Message> spawns, states, attacks, actions, stats, rosterEffects;
        TeamMessages out;
    };

    static std::array<View, 3> MakeViews()
    {
        std::array<View, 3> views;
        views[1].team = 0;
        views[2].team = 1;
        return views;
    }
    bool Sees(const View& view, const Unit& unit) const;
    // Whether the view's team sees the ground point (the whole view sees everything).
    bool SeesPoint(const View& view, Vec2 point) const;
    void WriteEvents(View& view, const World& world, const StepEvents& events);
    void WriteUnitStates(View& view, World& world, const StepEvents& events);
    void WriteRoster(View& view, const World& world, const StepEvents& events);
    void WriteOwnMessages(const World& world, const StepEvents& events);
    void WriteSocial(const World& world, const StepEvents& events, const Scoreboard& scores);

    std::array<View, 3> views_ = MakeViews();
    std::array<const TeamVision*, 2> sight_{};
    bool wholeView_ = true;
    std::uint64_t newFromId_ = 0; // units with this id or a higher one are new since the last Write
    std::vector<Message> out_;
    std::vector<SlotMessage> slotMessages_;
    std::vector<Message> social_;
    bool teamScoresShown_ = false;
};

} // namespace Dravo::Server

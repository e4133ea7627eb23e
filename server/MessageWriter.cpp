// The step's messages, from the world and the step's events.
#include "MessageWriter.h"

#include <algorithm>
#include <array>

#include "common/ByteReader.h"
#include "net/Packets.h"

namespace Dravo::Server {

using namespace Dravo::Networking;

namespace {

template <class P> void Emit(std::vector<MessageWriter::Message>& list, const P& packet)
{
    list.emplace_back();
    packet.Serialize(list.back());
}

// A move or idle message with the unit's position and facing; ids travel as their low 32 bits.
template <class P> P StateMessage(const Unit& unit)
{
    P packet;
    packet.unitId = static_cast<std::uint32_t>(unit.id);
    packet.x = unit.position.x;
    packet.z = unit.position.z;
    packet.facing = unit.facing;
    return packet;
}

std::uint32_t Health32(std::int32_t value)
{
    return static_cast<std::uint32_t>(std::max(0, value));
}

SpawnPacket SpawnMessage(const Unit& unit)
{
    SpawnPacket spawn;
    spawn.unitId = unit.id;
    spawn.kind = static_cast<std::uint64_t>(unit.kind);
    spawn.team = unit.team;
    spawn.x = unit.position.x;
    spawn.z = unit.position.z;
    return spawn;
}

UnitStatsPacket StatsMessage(const Unit& unit)
{
    UnitStatsPacket stats;
    stats.unitId = static_cast<std::uint32_t>(unit.id);
    stats.health = Health32(unit.health);
    stats.maxHealth = Health32(unit.maxHealth);
    return stats;
}

UnitLevelPacket LevelMessage(const Unit& unit)
{
    UnitLevelPacket packet;
    packet.unitId = static_cast<std::uint32_t>(unit.id);
    packet.level = unit.level;
    packet.experience = static_cast<std::uint32_t>(std::max(0, unit.experience));
    packet.experienceToNext = static_cast<std::uint32_t>(ExperienceToNext(unit.level));
    return packet;
}

InventoryPacket InventoryMessage(const Unit& unit)
{
    InventoryPacket packet;
    packet.unitId = static_cast<std::uint32_t>(unit.id);
    packet.items = unit.items;
    return packet;
}

// What follows a unit's spawn for clients that know the roster: a champion's look, level and
// items, a champion's missile its look; nothing for the others.
void EmitRosterOfSpawn(std::vector<MessageWriter::Message>& list, const Unit& unit)
{
    const bool champion = unit.kind == UnitKind::Champion;
    if (!champion && !unit.look)
        return;
    UnitChampionPacket look;
    look.unitId = static_cast<std::uint32_t>(unit.id);
    look.champion = static_cast<std::int32_t>(champion ? unit.champion : *unit.look);
    Emit(list, look);
    if (champion) {
        Emit(list, LevelMessage(unit));
        Emit(list, InventoryMessage(unit));
    }
}

// Ids in order, each once, to be walked alongside the units.
void SortIds(std::vector<std::uint64_t>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Whether sorted `ids` hold `id`, moving `at` past the ids below it (callers ask in id order).
bool Holds(const std::vector<std::uint64_t>& ids, std::vector<std::uint64_t>::const_iterator& at, std::uint64_t id)
{
    while (at != ids.end() && *at < id)
        ++at;
    return at != ids.end() && *at == id;
}

// Effects the roster brought (a level up, a heal, ...): a client that does not know the roster
// has no particle file for them, so only clients that know it are told.
bool IsRosterEffect(EffectKind kind)
{
    return kind > EffectKind::Death;
}

// Towers and base buildings stand where everyone knows: never hidden.
bool IsBuilding(const Unit& unit)
{
    return unit.kind == UnitKind::Tower;
}

// The entry of sorted records `shown` for `id`, or their end.
template <class S> auto FindIn(S& shown, std::uint64_t id)
{
    auto it = std::lower_bound(shown.begin(), shown.end(), id, [](const auto& s, std::uint64_t key) { return s.id < key; });
    return it != shown.end() && it->id == id ? it : shown.end();
}

// The messages a stream client does without: its snapshots tell the unit states.
bool IsStreamed(const MessageWriter::Message& message)
{
    switch (ByteReader(message).U32(0)) {
    case PacketType::FrameMarker:
    case PacketType::UnitMove:
    case PacketType::UnitIdle:
    case PacketType::UnitAttack:
    case PacketType::UnitStats: return true;
    default: return false;
    }
}

StreamClip StreamClipOf(ShownClip clip)
{
    switch (clip) {
    case ShownClip::Idle: return StreamClip::Idle;
    case ShownClip::Run: return StreamClip::Run;
    case ShownClip::Attack: return StreamClip::Attack;
    default: return StreamClip::None;
    }
}

bool EraseId(std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id)
        return false;
    ids.erase(it);
    return true;
}

} // namespace

void MessageWriter::StartStep(World& world)
{
    for (View& view : views_) {
        auto shown = view.shown.begin();
        for (auto& [id, unit] : world.Units()) {
            while (shown != view.shown.end() && shown->id < id)
                ++shown;
            if (shown != view.shown.end() && shown->id == id)
                shown->walking = unit.moved;
        }
    }
    for (auto& [id, unit] : world.Units())
        unit.moved = false;
}

ShownClip MessageWriter::ClipShown(std::uint64_t id) const
{
    auto it = FindIn(views_[0].shown, id);
    return it != views_[0].shown.end() ? it->clip : ShownClip::None;
}

MessageWriter::JoinMessages MessageWriter::WriteJoin(int team, const World& world) const
{
    JoinMessages out;
    for (const Shown& shown : views_[std::size_t(1 + (team & 1))].shown) {
        const Unit* unit = world.FindUnit(shown.id);
        if (!unit || !unit->alive)
            continue;
        Emit(out.units, SpawnMessage(*unit));
        if (unit->kind != UnitKind::Missile) {
            Emit(out.units, StateMessage<UnitIdlePacket>(*unit));
            if (shown.clip == ShownClip::Run)
                Emit(out.units, StateMessage<UnitMovePacket>(*unit));
            if (shown.clip == ShownClip::Attack) {
                UnitAttackPacket attack;
                attack.id = unit->id;
                Emit(out.units, attack);
            }
            // A building out of sight keeps what the team was last told: its health waits.
            if (!IsBuilding(*unit) || shown.seen)
                Emit(out.units, StatsMessage(*unit));
        }
        EmitRosterOfSpawn(out.roster, *unit);
    }
    return out;
}

bool MessageWriter::Sees(const View& view, const Unit& unit) const
{
    return unit.team == view.team || SeesPoint(view, unit.position);
}

bool MessageWriter::SeesPoint(const View& view, Vec2 point) const
{
    if (view.team < 0)
        return true;
    const TeamVision* sight = sight_[std::size_t(view.team)];
    return !sight || sight->Sees(point.x, point.z);
}

const std::vector<MessageWriter::Message>& MessageWriter::Write(World& world, StepEvents& events,
                                                              const Scoreboard& scores,
                                                              const std::array<const TeamVision*, 2>& sight)
{
    sight_ = sight;
    SortIds(events.struck);
    SortIds(events.statsChanged);
    SortIds(events.grown);
    SortIds(events.itemsChanged);
    // A unit new to the match has not moved as far as the clients know (a champion that
    // respawns is told so by its respawn).
    for (auto it = world.Units().lower_bound(newFromId_); it != world.Units().end(); ++it)
        it->second.moved = false;
    newFromId_ = world.NextId();
    for (View& view : views_) {
        if (view.team < 0 && !wholeView_)
            continue;
        TeamMessages& out = view.out;
        for (auto* list : {&out.main, &out.hiddenFog, &out.hiddenPlain, &out.tail, &out.roster})
            list->clear();
        WriteEvents(view, world, events);
        WriteUnitStates(view, world, events);
        WriteRoster(view, world, events);
        Emit(out.main, HeaderOnlyPacket(PacketType::FrameMarker));
        out.stream.clear();
        for (auto* list : {&view.spawns, &view.states, &view.attacks, &view.actions, &view.stats}) {
            // States, attack clips and stats are all the snapshots' to tell; the spawns come with
            // their idles and moves.
            const bool mixed = list == &view.spawns || list == &view.actions;
            for (Message& m : *list) {
                if (mixed && !IsStreamed(m))
                    out.stream.push_back(m);
                out.main.push_back(std::move(m));
            }
            list->clear();
        }
    }
    WriteOwnMessages(world, events);
    WriteSocial(world, events, scores);
    events.Clear();

    // The view that sees everything hides nothing: its step is `main` and `tail`.
    out_.clear();
    if (!wholeView_)
        return out_;
    for (auto* list : {&views_[0].out.main, &views_[0].out.tail})
        for (const Message& m : *list)
            out_.push_back(m);
    return out_;
}

// Effects, cooldowns, departures and the end, in the order they happened. A unit the clients
// never saw leaves without a word; one hidden from them leaves with a Despawn for Fog clients
// only (the others were told a Despawn when it was hidden), and one they see die where they do
// not see gets no death effect.
void MessageWriter::WriteEvents(View& view, const World& world, const StepEvents& events)
{
    // Whether the view's clients have (or get in this step) the unit an effect plays on.
    const auto hasUnit = [&](std::uint64_t id) {
        const Unit* unit = world.FindUnit(id);
        if (unit && unit->alive)
            return Sees(view, *unit); // a building out of sight included: nothing of it is told
        return FindIn(view.shown, id) != view.shown.end();
    };
    for (const StepEvent& event : events.happened) {
        if (const auto* effect = std::get_if<EffectStarted>(&event)) {
            if (effect->unit != 0 ? !hasUnit(effect->unit) : !SeesPoint(view, effect->point))
                continue;
            PlayParticlePacket packet;
            packet.unitId = static_cast<std::uint32_t>(effect->unit);
            if (effect->unit == 0) {
                packet.x = effect->point.x;
                packet.z = effect->point.z;
            }
            packet.path = Effect(effect->effect).particleFile;
            Emit(IsRosterEffect(effect->effect) ? view.rosterEffects : view.actions, packet);
        } else if (const auto* cooldown = std::get_if<CooldownStarted>(&event)) {
            // A unit's cooldowns are its team's business.
            const Unit* unit = world.FindUnit(cooldown->unit);
            if (view.team >= 0 && (!unit || unit->team != view.team))
                continue;
            CooldownPacket packet;
            packet.unitId = cooldown->unit;
            packet.slot = cooldown->slot;
            packet.remainingMs = cooldown->cooldownMs;
            packet.fullMs = cooldown->cooldownMs;
            Emit(view.actions, packet);
        } else if (const auto* left = std::get_if<UnitLeft>(&event)) {
            DespawnPacket despawn;
            despawn.id = left->unit;
            auto it = FindIn(view.shown, left->unit);
            if (it == view.shown.end()) {
                if (EraseId(view.hidden, left->unit))
                    Emit(view.out.hiddenFog, despawn);
                continue;
            }
            // A team sees its own units fall; an enemy's fall where the team sees.
            const bool own = it->team == view.team;
            view.shown.erase(it);
            if (left->effect && (own || SeesPoint(view, left->position))) {
                PlayParticlePacket packet;
                packet.x = left->position.x;
                packet.z = left->position.z;
                packet.path = Effect(*left->effect).particleFile;
                Emit(view.actions, packet);
            }
            Emit(view.out.tail, despawn);
        } else if (const auto* end = std::get_if<MatchEnded>(&event)) {
            MatchEndPacket packet;
            packet.winningTeam = end->winner;
            Emit(view.out.tail, packet); // after the building's despawn
        }
    }
}

// Every living unit, in id order beside the record of what the clients show of it.
void MessageWriter::WriteUnitStates(View& view, World& world, const StepEvents& events)
{
    view.next.clear();
    view.spawned.clear();
    std::vector<UnitState>& units = view.out.units;
    units.clear();
    // The snapshot's entry of a unit the clients keep, as its record `now` tells it.
    const auto snapshot = [&](const Unit& unit, const Shown& now) {
        UnitState& state = units.emplace_back();
        state.id = static_cast<std::uint32_t>(unit.id);
        state.x = QuantisePosition(unit.position.x);
        state.z = QuantisePosition(unit.position.z);
        state.facing = QuantiseFacing(unit.facing);
        state.clip = unit.kind == UnitKind::Missile ? StreamClip::None : StreamClipOf(now.clip);
        state.health = now.health;
        state.maxHealth = now.maxHealth;
    };
    auto shown = view.shown.cbegin();
    auto struck = events.struck.cbegin();
    auto statsChanged = events.statsChanged.cbegin();
    for (auto& [id, unit] : world.Units()) {
        while (shown != view.shown.cend() && shown->id < id)
            ++shown;
        const bool known = shown != view.shown.cend() && shown->id == id;
        const bool attacked = Holds(events.struck, struck, id);
        bool statsDue = Holds(events.statsChanged, statsChanged, id);
        if (!unit.alive)
            continue; // a champion waiting to respawn shows nothing

        const bool seen = Sees(view, unit);
        const bool building = IsBuilding(unit);
        if (known && !seen && !building) {
            // Out of the team's sight: hidden, to be spawned again when seen.
            UnitHiddenPacket hidden;
            hidden.id = id;
            Emit(view.out.hiddenFog, hidden);
            DespawnPacket despawn;
            despawn.id = id;
            Emit(view.out.hiddenPlain, despawn);
            view.hidden.insert(std::lower_bound(view.hidden.begin(), view.hidden.end(), id), id);
            continue;
        }
        if (!known && !seen && !building)
            continue;

        Shown now = known ? *shown : Shown{id};
        now.team = unit.team;
        if (!known) {
            EraseId(view.hidden, id);
            Emit(view.spawns, SpawnMessage(unit));
            view.spawned.push_back(id);
            statsDue = seen;
            // One that comes into a team's sight on the run runs on.
            if (unit.kind != UnitKind::Missile) {
                Emit(view.spawns, StateMessage<UnitIdlePacket>(unit)); // starts the idle clip
                now.clip = ShownClip::Idle;
                if (unit.moved) {
                    Emit(view.spawns, StateMessage<UnitMovePacket>(unit));
                    now.clip = ShownClip::Run;
                }
            }
        } else if (!seen) {
            // A building out of sight: its clip and health wait until it is seen.
            now.seen = false;
            view.next.push_back(now);
            snapshot(unit, now);
            continue;
        } else if (unit.moved) {
            Emit(view.states, StateMessage<UnitMovePacket>(unit));
            now.clip = ShownClip::Run;
        } else if (now.walking) {
            Emit(view.states, StateMessage<UnitIdlePacket>(unit));
            now.clip = ShownClip::Idle;
        }
        if (building && known && !now.seen)
            statsDue = true; // seen again: its health may have changed meanwhile
        now.seen = seen;
        // The attack clip loops until a move or idle replaces it: a unit striking again while it
        // plays gets no second attack message, which would change nothing on the clients.
        if (seen && attacked && now.clip != ShownClip::Attack) {
            UnitAttackPacket animation;
            animation.id = id;
            Emit(view.attacks, animation);
            now.clip = ShownClip::Attack;
        }
        if (statsDue && unit.kind != UnitKind::Missile) {
            const UnitStatsPacket stats = StatsMessage(unit);
            Emit(view.stats, stats);
            now.health = stats.health;
            now.maxHealth = stats.maxHealth;
        }
        view.next.push_back(now);
        snapshot(unit, now);
    }
    view.shown.swap(view.next);
}

// Roster messages: what a champion (or its missile) is, its level and its items, for the units
// the view shows. Cheap when nothing grew: a walk over the units spawned in the step and the ids
// the rules recorded.
void MessageWriter::WriteRoster(View& view, const World& world, const StepEvents& events)
{
    std::vector<Message>& roster = view.out.roster;
    for (std::uint64_t id : view.spawned)
        EmitRosterOfSpawn(roster, *world.FindUnit(id));
    // Shown and not just spawned: a spawn brought its level and items already.
    const auto shownBefore = [&](std::uint64_t id) {
        return FindIn(view.shown, id) != view.shown.end() &&
               !std::binary_search(view.spawned.begin(), view.spawned.end(), id);
    };
    for (std::uint64_t id : events.grown) {
        const Unit* unit = world.FindUnit(id);
        if (unit && unit->alive && shownBefore(id))
            Emit(roster, LevelMessage(*unit));
    }
    for (std::uint64_t id : events.itemsChanged) {
        const Unit* unit = world.FindUnit(id);
        if (unit && unit->alive && shownBefore(id))
            Emit(roster, InventoryMessage(*unit));
    }
    // Effects last: a unit they play on has been announced by then.
    for (Message& m : view.rosterEffects)
        roster.push_back(std::move(m));
    view.rosterEffects.clear();
}

// Each player's own messages: the items its dead champion bought, its gold.
void MessageWriter::WriteOwnMessages(const World& world, const StepEvents& events)
{
    slotMessages_.clear();
    for (std::uint64_t id : events.itemsChanged) {
        const Unit* unit = world.FindUnit(id);
        if (!unit || unit->alive || unit->slot < 0)
            continue;
        // The clients no longer have a dead champion: only its player hears what it bought;
        // everyone else sees the items when it spawns again.
        slotMessages_.push_back({unit->slot, {}});
        InventoryMessage(*unit).Serialize(slotMessages_.back().message);
    }
    for (const GoldChanged& change : events.gold) {
        GoldPacket packet;
        packet.gold = static_cast<std::uint32_t>(std::max(0, change.gold));
        packet.change = change.change;
        packet.x = change.point.x;
        packet.z = change.point.z;
        slotMessages_.push_back({change.slot, {}});
        packet.Serialize(slotMessages_.back().message);
    }
}

// Scores and the kill feed: a walk over the step's feed lines, changed slots and spawns only.
void MessageWriter::WriteSocial(const World& world, const StepEvents& events, const Scoreboard& scores)
{
    social_.clear();
    for (const Slain& slain : events.slain) {
        KillFeedPacket packet;
        switch (slain.what) {
        case Slain::What::Champion: packet.event = std::uint32_t(KillEvent::ChampionSlain); break;
        case Slain::What::Tower: packet.event = std::uint32_t(KillEvent::TowerDestroyed); break;
        case Slain::What::BaseBuilding: packet.event = std::uint32_t(KillEvent::BaseDestroyed); break;
        }
        packet.killerSlot = slain.killerSlot;
        packet.killerKind = static_cast<std::uint32_t>(slain.killerKind);
        packet.victimSlot = slain.victimSlot;
        packet.victimTeam = slain.victimTeam;
        packet.multiKill = static_cast<std::uint32_t>(std::max(1, slain.multiKill));
        packet.flags = slain.firstBlood ? KillFeedPacket::kFirstBlood : 0;
        Emit(social_, packet);
    }
    std::array<bool, kSlotCount> due{};
    for (int slot : events.scoresChanged)
        if (slot >= 0 && slot < kSlotCount)
            due[std::size_t(slot)] = true;
    // A champion that spawned (its own team's view shows every spawn of it).
    for (const View* view : {&views_[1], &views_[2]}) {
        for (std::uint64_t id : view->spawned) {
            const Unit* unit = world.FindUnit(id);
            if (unit && unit->kind == UnitKind::Champion && unit->team == view->team && unit->slot >= 0 &&
                unit->slot < kSlotCount)
                due[std::size_t(unit->slot)] = true;
        }
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!due[std::size_t(slot)])
            continue;
        Emit(social_, SlotScoreMessage(slot, world.ChampionOfSlot(slot), scores));
    }
    if (teamScoresShown_ && !events.teamScoresChanged)
        return;
    teamScoresShown_ = true;
    for (int team = 0; team < 2; ++team)
        Emit(social_, TeamScoreMessage(team, scores));
}

PlayerScorePacket MessageWriter::SlotScoreMessage(int slot, std::uint64_t unit, const Scoreboard& scores)
{
    const SlotScore& score = scores.OfSlot(slot);
    PlayerScorePacket packet;
    packet.slot = slot;
    packet.unitId = static_cast<std::uint32_t>(unit);
    packet.kills = static_cast<std::uint32_t>(score.kills);
    packet.deaths = static_cast<std::uint32_t>(score.deaths);
    packet.assists = static_cast<std::uint32_t>(score.assists);
    packet.minions = static_cast<std::uint32_t>(score.minions);
    return packet;
}

TeamScorePacket MessageWriter::TeamScoreMessage(int team, const Scoreboard& scores)
{
    TeamScorePacket packet;
    packet.team = team;
    packet.kills = static_cast<std::uint32_t>(scores.OfTeam(team).kills);
    packet.towers = static_cast<std::uint32_t>(scores.OfTeam(team).towers);
    return packet;
}

} // namespace Dravo::Server

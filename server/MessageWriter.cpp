// The step's messages, from the world and the step's events.
#include "MessageWriter.h"

#include <algorithm>
#include <array>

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

} // namespace

void MessageWriter::StartStep(World& world)
{
    auto shown = shown_.begin();
    for (auto& [id, unit] : world.Units()) {
        while (shown != shown_.end() && shown->id < id)
            ++shown;
        if (shown != shown_.end() && shown->id == id)
            shown->walking = unit.moved;
        unit.moved = false;
    }
}

ShownClip MessageWriter::ClipShown(std::uint64_t id) const
{
    auto it = std::lower_bound(shown_.begin(), shown_.end(), id,
                               [](const Shown& shown, std::uint64_t key) { return shown.id < key; });
    return it != shown_.end() && it->id == id ? it->clip : ShownClip::None;
}

const std::vector<MessageWriter::Message>& MessageWriter::Write(World& world, StepEvents& events,
                                                              const Scoreboard& scores)
{
    SortIds(events.struck);
    SortIds(events.statsChanged);
    SortIds(events.grown);
    SortIds(events.itemsChanged);
    WriteEvents(events);
    WriteUnitStates(world, events);
    WriteRoster(world, events);
    WriteSocial(world, events, scores);
    events.Clear();

    out_.clear();
    Emit(out_, HeaderOnlyPacket(PacketType::FrameMarker));
    for (auto* list : {&spawns_, &states_, &attacks_, &actions_, &stats_, &despawns_}) {
        for (Message& m : *list)
            out_.push_back(std::move(m));
        list->clear();
    }
    return out_;
}

// Effects, cooldowns, departures and the end, in the order they happened. A unit the clients
// never saw leaves without a word.
void MessageWriter::WriteEvents(const StepEvents& events)
{
    for (const StepEvent& event : events.happened) {
        if (const auto* effect = std::get_if<EffectStarted>(&event)) {
            PlayParticlePacket packet;
            packet.unitId = static_cast<std::uint32_t>(effect->unit);
            if (effect->unit == 0) {
                packet.x = effect->point.x;
                packet.z = effect->point.z;
            }
            packet.path = Effect(effect->effect).particleFile;
            Emit(IsRosterEffect(effect->effect) ? rosterEffects_ : actions_, packet);
        } else if (const auto* cooldown = std::get_if<CooldownStarted>(&event)) {
            CooldownPacket packet;
            packet.unitId = cooldown->unit;
            packet.slot = cooldown->slot;
            packet.remainingMs = cooldown->cooldownMs;
            packet.fullMs = cooldown->cooldownMs;
            Emit(actions_, packet);
        } else if (const auto* left = std::get_if<UnitLeft>(&event)) {
            auto it = std::lower_bound(shown_.begin(), shown_.end(), left->unit,
                                       [](const Shown& shown, std::uint64_t key) { return shown.id < key; });
            if (it == shown_.end() || it->id != left->unit)
                continue;
            shown_.erase(it);
            if (left->effect) {
                PlayParticlePacket packet;
                packet.x = left->position.x;
                packet.z = left->position.z;
                packet.path = Effect(*left->effect).particleFile;
                Emit(actions_, packet);
            }
            DespawnPacket despawn;
            despawn.id = left->unit;
            Emit(despawns_, despawn);
        } else if (const auto* end = std::get_if<MatchEnded>(&event)) {
            MatchEndPacket packet;
            packet.winningTeam = end->winner;
            Emit(despawns_, packet); // after the building's despawn
        }
    }
}

// Every living unit, in id order beside the record of what the clients show of it.
void MessageWriter::WriteUnitStates(World& world, const StepEvents& events)
{
    next_.clear();
    spawned_.clear();
    auto shown = shown_.cbegin();
    auto struck = events.struck.cbegin();
    auto statsChanged = events.statsChanged.cbegin();
    for (auto& [id, unit] : world.Units()) {
        while (shown != shown_.cend() && shown->id < id)
            ++shown;
        const bool known = shown != shown_.cend() && shown->id == id;
        const bool attacked = Holds(events.struck, struck, id);
        bool statsDue = Holds(events.statsChanged, statsChanged, id);
        if (!unit.alive)
            continue; // a champion waiting to respawn shows nothing

        Shown now = known ? *shown : Shown{id};
        if (!known) {
            SpawnPacket spawn;
            spawn.unitId = id;
            spawn.kind = static_cast<std::uint64_t>(unit.kind);
            spawn.team = unit.team;
            spawn.x = unit.position.x;
            spawn.z = unit.position.z;
            Emit(spawns_, spawn);
            spawned_.push_back(id);
            statsDue = true;
            if (unit.kind != UnitKind::Missile) {
                Emit(spawns_, StateMessage<UnitIdlePacket>(unit)); // starts the idle clip
                now.clip = ShownClip::Idle;
            }
            unit.moved = false;
        } else if (unit.moved) {
            Emit(states_, StateMessage<UnitMovePacket>(unit));
            now.clip = ShownClip::Run;
        } else if (now.walking) {
            Emit(states_, StateMessage<UnitIdlePacket>(unit));
            now.clip = ShownClip::Idle;
        }
        // The attack clip loops until a move or idle replaces it: a unit striking again while it
        // plays gets no second attack message, which would change nothing on the clients.
        if (attacked && now.clip != ShownClip::Attack) {
            UnitAttackPacket animation;
            animation.id = id;
            Emit(attacks_, animation);
            now.clip = ShownClip::Attack;
        }
        if (statsDue && unit.kind != UnitKind::Missile) {
            UnitStatsPacket stats;
            stats.unitId = static_cast<std::uint32_t>(id);
            stats.health = Health32(unit.health);
            stats.maxHealth = Health32(unit.maxHealth);
            Emit(stats_, stats);
        }
        next_.push_back(now);
    }
    shown_.swap(next_);
}

// Roster messages: what a champion (or its missile) is, its level and its items. Cheap when
// nothing grew: a walk over the units spawned in the step and the ids the rules recorded.
void MessageWriter::WriteRoster(World& world, const StepEvents& events)
{
    roster_.clear();
    slotMessages_.clear();
    const auto level = [&](const Unit& unit) {
        UnitLevelPacket packet;
        packet.unitId = static_cast<std::uint32_t>(unit.id);
        packet.level = unit.level;
        packet.experience = static_cast<std::uint32_t>(std::max(0, unit.experience));
        packet.experienceToNext = static_cast<std::uint32_t>(ExperienceToNext(unit.level));
        Emit(roster_, packet);
    };
    const auto inventory = [&](const Unit& unit) {
        InventoryPacket packet;
        packet.unitId = static_cast<std::uint32_t>(unit.id);
        packet.items = unit.items;
        Emit(roster_, packet);
    };
    for (std::uint64_t id : spawned_) {
        const Unit& unit = *world.FindUnit(id);
        const bool champion = unit.kind == UnitKind::Champion;
        if (!champion && !unit.look)
            continue;
        UnitChampionPacket look;
        look.unitId = static_cast<std::uint32_t>(id);
        look.champion = static_cast<std::int32_t>(champion ? unit.champion : *unit.look);
        Emit(roster_, look);
        if (champion) {
            level(unit);
            inventory(unit);
        }
    }
    const auto justSpawned = [&](std::uint64_t id) { return std::binary_search(spawned_.begin(), spawned_.end(), id); };
    for (std::uint64_t id : events.grown) {
        const Unit* unit = world.FindUnit(id);
        if (unit && unit->alive && !justSpawned(id))
            level(*unit);
    }
    for (std::uint64_t id : events.itemsChanged) {
        const Unit* unit = world.FindUnit(id);
        if (!unit || justSpawned(id))
            continue;
        if (unit->alive) {
            inventory(*unit);
        } else if (unit->slot >= 0) {
            // The clients no longer have a dead champion: only its player hears what it
            // bought; everyone else sees the items when it spawns again.
            InventoryPacket packet;
            packet.unitId = static_cast<std::uint32_t>(unit->id);
            packet.items = unit->items;
            slotMessages_.push_back({unit->slot, {}});
            packet.Serialize(slotMessages_.back().message);
        }
    }
    // Effects last: a unit they play on has been announced by then.
    for (Message& m : rosterEffects_)
        roster_.push_back(std::move(m));
    rosterEffects_.clear();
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
    for (std::uint64_t id : spawned_) {
        const Unit* unit = world.FindUnit(id);
        if (unit && unit->kind == UnitKind::Champion && unit->slot >= 0 && unit->slot < kSlotCount)
            due[std::size_t(unit->slot)] = true;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!due[std::size_t(slot)])
            continue;
        const SlotScore& score = scores.OfSlot(slot);
        PlayerScorePacket packet;
        packet.slot = slot;
        packet.unitId = static_cast<std::uint32_t>(world.ChampionOfSlot(slot));
        packet.kills = static_cast<std::uint32_t>(score.kills);
        packet.deaths = static_cast<std::uint32_t>(score.deaths);
        packet.assists = static_cast<std::uint32_t>(score.assists);
        packet.minions = static_cast<std::uint32_t>(score.minions);
        Emit(social_, packet);
    }
    if (teamScoresShown_ && !events.teamScoresChanged)
        return;
    teamScoresShown_ = true;
    for (int team = 0; team < 2; ++team) {
        TeamScorePacket packet;
        packet.team = team;
        packet.kills = static_cast<std::uint32_t>(scores.OfTeam(team).kills);
        packet.towers = static_cast<std::uint32_t>(scores.OfTeam(team).towers);
        Emit(social_, packet);
    }
}

} // namespace Dravo::Server

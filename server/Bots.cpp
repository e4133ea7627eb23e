// The bots' play: shop at base, retreat to heal, fight what is in sight with the abilities of
// their champion, else walk the lane; by commands only.
#include "Bots.h"

#include <array>

#include "Abilities.h"
#include "Growth.h"
#include "Simulation.h"

namespace Dravo::Server {

namespace {

constexpr float kHomeReach = 150; // this close to its base a retreating bot stops and heals
constexpr float kLaneReach = 100; // this close to a lane point a bot heads for the next one

// What each champion's bot ends up carrying, in the order it buys them; the parts of a tier-2
// item are bought first, one at a time, as the gold comes.
constexpr std::array<std::array<std::int32_t, kInventorySlots>, kChampionCount> kBuilds = {{
    {6, 9, 7, 6, 7, 6}, // Knight: Warhammer, Swift Boots, Swift Blade, ...
    {7, 9, 7, 6, 7, 6}, // Archer: Swift Blade first
    {8, 9, 8, 6, 8, 6}, // Mage: Runic Staff first
    {6, 9, 6, 8, 6, 6}, // Brute: Warhammer, and a Runic Staff for its heal
}};

// The next item of the build, while the bot is at its base or dead and can pay for it. Items
// carried count once each toward the build, parts toward the item they go into.
void Shop(Simulation& match, const Unit& self)
{
    if (self.alive && self.position.DistanceTo(kBase[self.team & 1]) > kShopRange)
        return;
    std::array<int, kItemCount> carried{};
    for (std::int32_t id : self.items)
        if (FindItem(id))
            ++carried[std::size_t(id)];
    for (std::int32_t want : kBuilds[std::size_t(self.champion)]) {
        if (carried[std::size_t(want)] > 0) {
            --carried[std::size_t(want)];
            continue;
        }
        std::int32_t next = want;
        for (std::int32_t part : FindItem(want)->parts) {
            if (part == kNoItem)
                continue;
            if (carried[std::size_t(part)] > 0) {
                --carried[std::size_t(part)];
            } else {
                next = part;
                break;
            }
        }
        if (self.gold >= PriceWithParts(*FindItem(next), self.items).price)
            match.CommandBuy(self.slot, next);
        return;
    }
}

// The most hurt allied champion (below 60 % of its health) within `range`, the bot itself too.
const Unit* HurtAlly(const Simulation& match, const Unit& self, float range)
{
    const Unit* best = nullptr;
    for (const auto& [id, unit] : match.Units()) {
        if (unit.kind != UnitKind::Champion || !unit.alive || unit.team != self.team ||
            unit.position.DistanceTo(self.position) > range || unit.health * 10 >= unit.maxHealth * 6)
            continue;
        if (!best || unit.health * best->maxHealth < best->health * unit.maxHealth)
            best = &unit;
    }
    return best;
}

// One ability, the first that suits: support on a hurt ally, a buff when fighting a champion,
// then the ones aimed at the enemy (the last slot kept for a champion below half health;
// ground blasts on minions now and then). Dashes are kept for nothing: bots walk.
void UseAbilities(Simulation& match, const Unit& self, const Unit& enemy, std::mt19937& dice)
{
    const float distance = self.position.DistanceTo(enemy.position);
    const bool champion = enemy.kind == UnitKind::Champion;
    for (int slot = 0; slot < kAbilitySlots; ++slot) {
        if (self.cooldown[std::size_t(slot)] > 0)
            continue;
        const AbilityRow& row = AbilityOf(self, slot);
        switch (row.target()) {
        case AbilityTarget::Ally:
            if (const Unit* ally = HurtAlly(match, self, row.range)) {
                match.CommandCastTarget(self.slot, slot, ally->id);
                return;
            }
            break;
        case AbilityTarget::Self:
            if (champion) {
                match.CommandCastTarget(self.slot, slot, self.id);
                return;
            }
            break;
        case AbilityTarget::Unit:
            if (champion && distance <= row.range && (slot != 3 || enemy.health * 2 < enemy.maxHealth)) {
                match.CommandCastTarget(self.slot, slot, enemy.id);
                return;
            }
            break;
        case AbilityTarget::Ground:
            if (row.kind != AbilityKind::Dash && distance <= row.range && (champion || dice() % 4 == 0)) {
                match.CommandCast(self.slot, slot, enemy.position.x, enemy.position.z);
                return;
            }
            break;
        }
    }
}

} // namespace

void Bots::Think(Simulation& match, const Unit& self, std::mt19937& dice)
{
    Memory& memory = memory_[self.id];
    const int slot = self.slot;
    Shop(match, self);
    // Home below 30 % of its health, back to the lane from its start at 90 %.
    if (self.health * 10 < self.maxHealth * 3)
        memory.retreating = true;
    if (memory.retreating) {
        if (self.health * 10 >= self.maxHealth * 9) {
            memory.retreating = false;
            memory.waypoint = 1;
        } else {
            const Vec2 home = kBase[self.team];
            if (self.position.DistanceTo(home) > kHomeReach)
                match.CommandMove(slot, home.x, home.z);
            else
                match.CommandStop(slot);
            return;
        }
    }

    const Unit* enemy = match.NearestEnemy(self, self.sightRange, false);
    if (!enemy) {
        const Vec2 next = NextLanePoint(self.team, self.lane, self.position, kLaneReach, memory.waypoint).point;
        // A target out of the team's sight is let go, as no seen enemy is near.
        if (self.target || !self.goal || self.goal->DistanceTo(next) > 1)
            match.CommandMove(slot, next.x, next.z);
        return;
    }
    UseAbilities(match, self, *enemy, dice);
    if (self.target != enemy->id && match.IsEnemyTarget(self, enemy->id))
        match.CommandAttack(slot, enemy->id);
}

void Bots::ThinkWhileDead(Simulation& match, const Unit& self)
{
    Shop(match, self);
}

void Bots::Respawned(std::uint64_t id)
{
    memory_.erase(id);
}

} // namespace Dravo::Server

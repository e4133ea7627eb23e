// The bots' play: retreat to heal, fight what is in sight, else walk the lane; by commands only.
#include "Bots.h"

#include "Simulation.h"

namespace Dravo::Server {

namespace {

constexpr float kHomeReach = 150; // this close to its base a retreating bot stops and heals
constexpr float kLaneReach = 100; // this close to a lane point a bot heads for the next one

} // namespace

void Bots::Think(Simulation& match, const Unit& self, std::mt19937& dice)
{
    Memory& memory = memory_[self.id];
    const int slot = self.slot;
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
        if (!self.goal || self.goal->DistanceTo(next) > 1)
            match.CommandMove(slot, next.x, next.z);
        return;
    }
    // W on champions, R to finish a champion below half health, Q on champions and now and
    // then on minions; then keep attacking it.
    const float distance = self.position.DistanceTo(enemy->position);
    const bool champion = enemy->kind == UnitKind::Champion;
    if (champion && self.cooldown[1] == 0 && distance <= Ability(1).range)
        match.CommandCastTarget(slot, 1, enemy->id);
    else if (champion && self.cooldown[3] == 0 && distance <= Ability(3).range && enemy->health * 2 < enemy->maxHealth)
        match.CommandCastTarget(slot, 3, enemy->id);
    else if (self.cooldown[0] == 0 && distance <= Ability(0).range && (champion || dice() % 4 == 0))
        match.CommandCast(slot, 0, enemy->position.x, enemy->position.z);
    if (self.target != enemy->id && match.IsEnemyTarget(self, enemy->id))
        match.CommandAttack(slot, enemy->id);
}

void Bots::Respawned(std::uint64_t id)
{
    memory_.erase(id);
}

} // namespace Dravo::Server

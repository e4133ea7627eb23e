// Checking the players' orders and handing them to their champions.
#include "Orders.h"

#include <ostream>

#include "Abilities.h"
#include "Growth.h"
#include "Movement.h"
#include "World.h"

namespace Dravo::Server {

namespace {

// The champion of `slot`, living unless `deadToo`, or null with a log line naming `order`.
Unit* FindOwnChampion(MatchState& match, int slot, const char* order, bool deadToo = false)
{
    if (slot < 0 || slot >= kSlotCount) {
        match.log << order << " refused: slot " << slot << " out of range\n";
        return nullptr;
    }
    Unit* unit = match.world.FindUnit(match.world.ChampionOfSlot(slot));
    // The flag lifts only the test for life: a slot without a champion still gives null, so a dead
    // champion may trade while an empty slot is refused.
    if (!unit || (!unit->alive && !deadToo)) {
        match.log << order << " refused: slot " << slot << " has no living champion\n";
        return nullptr;
    }
    return unit;
}

// Whether `ability` names a slot of `caster` whose ability is aimed as `target` says.
bool IsAimed(const Unit& caster, int ability, AbilityTarget target)
{
    // The range test comes first, so AbilityOf is not asked about an index outside the slots.
    // Ability -1 is false for every target kind, and the cast handlers then refuse it with a log
    // line.
    return ability >= 0 && ability < kAbilitySlots && AbilityOf(caster, ability).target() == target;
}

// A refused order returns before anything is written, so the champion carries on as it was.
// Accepted orders keep target and goal exclusive: a move clears the target and sets the goal, an
// attack does the reverse, a stop clears both.
bool Give(MatchState& match, int slot, const MoveOrder& order)
{
    Unit* unit = FindOwnChampion(match, slot, "move");
    if (!unit)
        return false;
    if (!IsOnMap(order.x, order.z)) {
        match.log << "move refused: point " << order.x << " " << order.z << " is off the map\n";
        return false;
    }
    // Planned in the step, once for the last of the orders a step brings (a player may send
    // sixteen a step, each one searching the grid).
    unit->target = 0;
    unit->goal = Vec2{order.x, order.z};
    DropPath(*unit);
    return true;
}

bool Give(MatchState& match, int slot, const StopOrder&)
{
    Unit* unit = FindOwnChampion(match, slot, "stop");
    if (!unit)
        return false;
    unit->target = 0;
    unit->goal.reset();
    DropPath(*unit);
    return true;
}

bool Give(MatchState& match, int slot, const AttackOrder& order)
{
    Unit* unit = FindOwnChampion(match, slot, "attack");
    if (!unit)
        return false;
    if (!match.world.IsEnemyTarget(*unit, order.target)) {
        match.log << "attack refused: unit " << order.target << " is not an enemy that can be attacked\n";
        return false;
    }
    // The id is kept rather than a pointer; the check above holds only for the moment of the
    // order.
    unit->target = order.target;
    unit->goal.reset();
    return true;
}

bool Give(MatchState& match, int slot, const CastOrder& order)
{
    Unit* unit = FindOwnChampion(match, slot, "cast");
    if (!unit)
        return false;
    if (!IsAimed(*unit, order.ability, AbilityTarget::Ground)) {
        match.log << "cast refused: ability " << order.ability << " is not cast at a point\n";
        return false;
    }
    if (!IsOnMap(order.x, order.z)) {
        match.log << "cast refused: point " << order.x << " " << order.z << " is off the map\n";
        return false;
    }
    // The null target goes with a cast at a point. Passing the checks here is not yet acceptance:
    // the answer is CastAbility's own.
    return CastAbility(match, *unit, order.ability, {order.x, order.z}, nullptr);
}

// Each aim needs its own check of the target id: none for Self, a living champion of the same team
// for Ally, an attackable enemy for Unit. A Ground ability matches none of them and is refused.
bool Give(MatchState& match, int slot, const CastTargetOrder& order)
{
    Unit* unit = FindOwnChampion(match, slot, "cast");
    if (!unit)
        return false;
    if (IsAimed(*unit, order.ability, AbilityTarget::Self))
        return CastAbility(match, *unit, order.ability, unit->position, unit);
    if (IsAimed(*unit, order.ability, AbilityTarget::Ally)) {
        Unit* ally = match.world.FindUnit(order.target);
        // The caster passes this test too, being a living champion of its own team, so an ally
        // ability can be cast on oneself.
        if (!ally || ally->kind != UnitKind::Champion || !ally->alive || ally->team != unit->team) {
            match.log << "cast refused: unit " << order.target << " is not an allied champion\n";
            return false;
        }
        return CastAbility(match, *unit, order.ability, ally->position, ally);
    }
    if (!IsAimed(*unit, order.ability, AbilityTarget::Unit)) {
        match.log << "cast refused: ability " << order.ability << " is not cast at a unit\n";
        return false;
    }
    if (!match.world.IsEnemyTarget(*unit, order.target)) {
        match.log << "cast refused: unit " << order.target << " is not an enemy that can be targeted\n";
        return false;
    }
    // Used without a null test, so this rests on IsEnemyTarget refusing an id that has no unit.
    Unit* target = match.world.FindUnit(order.target);
    return CastAbility(match, *unit, order.ability, target->position, target);
}

bool Give(MatchState& match, int slot, const BuyOrder& order)
{
    // Being dead is no bar here; the remaining conditions are BuyItem's to judge, and it is not
    // called when the slot has no champion.
    Unit* unit = FindOwnChampion(match, slot, "buy", true);
    return unit && BuyItem(match, *unit, order.item);
}

bool Give(MatchState& match, int slot, const SellOrder& order)
{
    Unit* unit = FindOwnChampion(match, slot, "sell", true);
    return unit && SellItem(match, *unit, order.slot);
}

} // namespace

bool GiveOrder(MatchState& match, int slot, const Order& order)
{
    // The alternative held picks the overload, so a type added to Order does not compile until it
    // has a Give of its own.
    return std::visit([&](const auto& o) { return Give(match, slot, o); }, order);
}

} // namespace Dravo::Server

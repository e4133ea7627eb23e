// Levels, experience, gold, items and conditions.
#include "Growth.h"

#include <algorithm>
#include <ostream>

namespace Dravo::Server {

namespace {

// A dead champion may shop wherever it lies; a living one must be within kShopRange of its own
// base, the edge included.
bool IsAtShop(const Unit& champion)
{
    return !champion.alive || champion.position.DistanceTo(kBase[champion.team & 1]) <= kShopRange;
}

// RefreshStats, noting for the clients a change of health or maximum.
void Refresh(MatchState& match, Unit& unit)
{
    const auto before = std::pair(unit.health, unit.maxHealth);
    RefreshStats(unit);
    if (before != std::pair(unit.health, unit.maxHealth))
        match.events.statsChanged.push_back(unit.id);
}

} // namespace

// ---- Stats ----------------------------------------------------------------------------------

ItemStats CarriedStats(const Unit& champion)
{
    ItemStats sum;
    for (std::int32_t id : champion.items) {
        const ItemRow* item = FindItem(id);
        if (!item)
            continue;
        sum.health += item->stats.health;
        sum.attackDamage += item->stats.attackDamage;
        sum.attackSpeedPercent += item->stats.attackSpeedPercent;
        sum.moveSpeed += item->stats.moveSpeed;
        sum.abilityPercent += item->stats.abilityPercent;
        sum.regenPerSecond += item->stats.regenPerSecond;
    }
    return sum;
}

// Works everything out afresh from rows, level, items and conditions, so a second call in a row
// changes nothing. Callers set those fields first.
void RefreshStats(Unit& unit)
{
    if (unit.kind == UnitKind::Missile || unit.kind == UnitKind::Marker)
        return;
    float speed = 0;
    int period = 0;
    if (unit.kind == UnitKind::Champion) {
        const ChampionRow& row = Champion(unit.champion);
        const ItemStats items = CarriedStats(unit);
        const int maxHealth = row.healthAt(unit.level) + items.health;
        // Must run before maxHealth is overwritten, as the shift is the new maximum minus the old:
        // 300 of 500 becomes 380 of 580, while 50 of 580 dropping to 500 stops at 1. Without the
        // health test, the clamp would lift a unit at 0 back to 1 before RemoveDead sees it.
        if (unit.alive && unit.health > 0)
            unit.health = std::clamp(unit.health + maxHealth - unit.maxHealth, 1, maxHealth);
        unit.maxHealth = maxHealth;
        unit.attackDamage = row.attackDamageAt(unit.level) + items.attackDamage;
        unit.attackRange = row.attackRange;
        speed = row.speed + float(items.moveSpeed);
        // Extra attack speed divides the period: 30 steps with 50 percent more become 3000 / 150 =
        // 20. The division rounds down.
        period = row.attackPeriod * 100 / (100 + items.attackSpeedPercent);
    } else {
        const UnitStats& stats = unit.baseBuilding ? BaseBuildingStats() : Stats(unit.kind);
        speed = stats.speed;
        period = stats.attackPeriod;
    }
    // The buff multiplies what the items already gave: at 25 percent, speed 400 becomes 500 and a
    // period of 30 becomes 24.
    if (unit.buffSteps > 0) {
        speed = speed * float(100 + unit.buffPercent) / 100;
        period = period * 100 / (100 + unit.buffPercent);
    }
    // Capped at 100 percent, so a slow can stop a unit but not turn its speed negative; the attack
    // period is not slowed.
    if (unit.slowSteps > 0)
        speed = speed * float(100 - std::clamp(unit.slowPercent, 0, 100)) / 100;
    unit.speed = speed;
    // Rounding down can bring a short period to 0, so one step is the floor.
    unit.attackPeriod = std::max(1, period);
}

void CountDownConditions(Unit& unit)
{
    if (unit.stunSteps > 0)
        --unit.stunSteps;
    if (unit.barrierSteps > 0 && --unit.barrierSteps == 0)
        unit.barrier = 0;
    // One refresh serves both a slow and a buff ending in the same step. It runs after the
    // counters reach 0, which is what makes RefreshStats leave them out.
    bool ended = false;
    if (unit.slowSteps > 0 && --unit.slowSteps == 0) {
        unit.slowPercent = 0;
        ended = true;
    }
    if (unit.buffSteps > 0 && --unit.buffSteps == 0) {
        unit.buffPercent = 0;
        ended = true;
    }
    if (ended)
        RefreshStats(unit);
}

// ---- Experience -----------------------------------------------------------------------------

void GainExperience(MatchState& match, Unit& champion, int amount)
{
    if (amount <= 0 || champion.level >= kMaxLevel)
        return;
    champion.experience += amount;
    match.events.grown.push_back(champion.id);
    // Surplus carries over: if two levels asked for 100 and 150, a gain of 260 would give both and
    // leave 10.
    while (champion.level < kMaxLevel && champion.experience >= ExperienceToNext(champion.level)) {
        champion.experience -= ExperienceToNext(champion.level);
        ++champion.level;
        Refresh(match, champion);
        match.events.happened.push_back(EffectStarted{EffectKind::LevelUp, champion.id, {}});
        match.log << "champion " << champion.id << " reached level " << champion.level << '\n';
    }
    if (champion.level >= kMaxLevel)
        champion.experience = 0;
}

void RewardDeath(MatchState& match, const Unit& victim)
{
    int experience = 0, bounty = 0;
    switch (victim.kind) {
    case UnitKind::Minion: experience = kMinionExperience, bounty = kMinionBounty; break;
    case UnitKind::Tower: experience = kTowerExperience, bounty = kTowerBounty; break;
    case UnitKind::Champion: experience = ChampionExperience(victim.level), bounty = kChampionBounty; break;
    default: return;
    }
    // The number of sharers must be known before the first is paid, hence a list. The health test
    // leaves out champions that fell in the same step but that RemoveDead has not reached yet.
    std::vector<Unit*> sharers;
    for (auto& [id, other] : match.world.Units()) {
        if (other.kind == UnitKind::Champion && other.alive && other.health > 0 && other.team != victim.team &&
            other.position.DistanceTo(victim.position) <= kExperienceRange)
            sharers.push_back(&other);
    }
    // Shares are whole numbers: 100 among 3 gives 33 each and the rest is lost. With nobody near,
    // the loop does not run and nothing is divided by 0.
    for (Unit* champion : sharers)
        GainExperience(match, *champion, experience / int(sharers.size()));

    // The killer is paid at any distance and even while dead; a last hit by a minion, a tower or
    // the victim's own team pays no bounty.
    Unit* killer = match.world.FindUnit(victim.lastHitBy);
    if (killer && killer->kind == UnitKind::Champion && killer->team != victim.team)
        ChangeGold(match, *killer, bounty, victim.position, true);
}

// ---- Gold -----------------------------------------------------------------------------------

void ChangeGold(MatchState& match, Unit& champion, int change, Vec2 where, bool shown)
{
    champion.gold = std::max(0, champion.gold + change);
    // The new balance goes out either way; with shown false the amount is sent as 0.
    match.events.gold.push_back({champion.slot, champion.gold, shown ? change : 0, where});
}

void PayIncome(MatchState& match)
{
    for (auto& [id, unit] : match.world.Units()) {
        if (unit.kind != UnitKind::Champion)
            continue;
        ChangeGold(match, unit, kGoldPerSecond, unit.position, false);
        const int regen = CarriedStats(unit).regenPerSecond;
        // The income above reaches dead champions as well, but regeneration skips them. It also
        // skips one at 0 health, which would otherwise rise again before RemoveDead takes it.
        if (regen > 0 && unit.alive && unit.health > 0 && unit.health < unit.maxHealth) {
            unit.health = std::min(unit.maxHealth, unit.health + regen);
            match.events.statsChanged.push_back(id);
        }
    }
}

// ---- Shop -----------------------------------------------------------------------------------

bool BuyItem(MatchState& match, Unit& champion, std::int32_t id)
{
    const ItemRow* item = FindItem(id);
    if (!item) {
        match.log << "buy refused: no item " << id << '\n';
        return false;
    }
    if (!IsAtShop(champion)) {
        match.log << "buy refused: champion " << champion.id << " is away from its base\n";
        return false;
    }
    const Purchase purchase = PriceWithParts(*item, champion.items);
    const int price = purchase.price;
    if (champion.gold < price) {
        match.log << "buy refused: " << item->name << " costs " << price << ", champion " << champion.id << " has "
                  << champion.gold << " gold\n";
        return false;
    }
    // Looking for room in the inventory left after the parts are taken lets a champion with full
    // slots still combine. This is a copy, so a refusal leaves the champion's own items untouched.
    Inventory items = purchase.left;
    auto freeSlot = std::find(items.begin(), items.end(), kNoItem);
    if (freeSlot == items.end()) {
        match.log << "buy refused: the inventory of champion " << champion.id << " is full\n";
        return false;
    }
    *freeSlot = id;
    champion.items = items;
    Refresh(match, champion);
    match.events.itemsChanged.push_back(champion.id);
    ChangeGold(match, champion, -price, champion.position, false);
    match.log << "champion " << champion.id << " bought " << item->name << " for " << price << '\n';
    return true;
}

bool SellItem(MatchState& match, Unit& champion, int slot)
{
    if (slot < 0 || slot >= kInventorySlots) {
        match.log << "sell refused: no inventory slot " << slot << '\n';
        return false;
    }
    const ItemRow* item = FindItem(champion.items[std::size_t(slot)]);
    if (!item) {
        match.log << "sell refused: inventory slot " << slot << " of champion " << champion.id << " is empty\n";
        return false;
    }
    if (!IsAtShop(champion)) {
        match.log << "sell refused: champion " << champion.id << " is away from its base\n";
        return false;
    }
    // The row found above still gives the price and name once the slot is emptied.
    champion.items[std::size_t(slot)] = kNoItem;
    Refresh(match, champion);
    match.events.itemsChanged.push_back(champion.id);
    ChangeGold(match, champion, SellPrice(*item), champion.position, true);
    match.log << "champion " << champion.id << " sold " << item->name << " for " << SellPrice(*item) << '\n';
    return true;
}

} // namespace Dravo::Server

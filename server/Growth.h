// How champions grow in a match: stats from their row at their level and from the items they
// carry, the conditions abilities put on units (stun, slow, buff, barrier), experience and
// levels, gold (income, bounties for the last hit) and the shop (buying, combining, selling).
// Numbers from game/Levels.h, game/Champions.h and game/Items.h.
#pragma once
#include "StepEvents.h"
#include "World.h"

namespace Dravo::Server {

// What the items a champion carries add up to.
ItemStats CarriedStats(const Unit& champion);

// Sets speed, attack period (and for champions health maximum, attack damage and range) from
// the unit's row, level, items and conditions. A living unit's health follows its maximum by
// the same amount (never below 1); a dead one's stays.
void RefreshStats(Unit& unit);

// Counts down a unit's conditions by one step; stats follow when a slow or a buff ends.
void CountDownConditions(Unit& unit);

// Experience for champion `champion`: levels up at ExperienceToNext (to 18 at most), each
// level raising its stats, with a LevelUp effect on it.
void GainExperience(MatchState& match, Unit& champion, int amount);

// A unit fell: the enemy champions alive within kExperienceRange share its experience evenly;
// the champion whose damage killed it earns its bounty.
void RewardDeath(MatchState& match, const Unit& victim);

// Gold for champion `champion`: `change` (positive or negative) shown at `where`.
void ChangeGold(MatchState& match, Unit& champion, int change, Vec2 where, bool shown);

// Once a second: every champion's income and its items' health regeneration.
void PayIncome(MatchState& match);

// Shop orders, checked here: refused with a log line away from the shop (alive and farther
// than kShopRange from the fountain), for too little gold, a full inventory, an unknown item
// or slot, an empty slot. A tier-2 item takes the place of the parts it consumes. True when done.
bool BuyItem(MatchState& match, Unit& champion, std::int32_t item);
bool SellItem(MatchState& match, Unit& champion, int slot);

} // namespace Dravo::Server

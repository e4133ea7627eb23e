// The players' orders (bots give the same ones) and their checks: an unknown slot, a dead or
// missing champion, a bad target or a point off the map is refused with a log line; so is a
// purchase the shop refuses (Growth.h).
#pragma once
#include <cstdint>
#include <variant>

#include "StepEvents.h"

namespace Dravo::Server {

struct MoveOrder {
    float x, z; // ground point
};
struct StopOrder {};
struct AttackOrder {
    std::uint64_t target;
};
struct CastOrder {
    int ability; // slot 0 to 3
    float x, z;  // ground point
};
// At an enemy unit, an ally (or the caster itself), or for an ability on the caster alone any
// target at all (ignored), as the ability's kind is aimed.
struct CastTargetOrder {
    int ability; // slot 0 to 3
    std::uint64_t target;
};
// Shop orders: allowed while the champion is dead or at its base (Growth.h).
struct BuyOrder {
    std::int32_t item; // game/Items.h id
};
struct SellOrder {
    int slot; // inventory slot 0 to 5
};
using Order = std::variant<MoveOrder, StopOrder, AttackOrder, CastOrder, CastTargetOrder, BuyOrder, SellOrder>;

// Checks `order` of the player in `slot` and gives it to that slot's champion: walking and
// attacking start in the next step, a cast happens at once. True when the order was taken.
bool GiveOrder(MatchState& match, int slot, const Order& order);

} // namespace Dravo::Server

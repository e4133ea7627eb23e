// The players' orders (bots give the same ones) and their checks: an unknown slot, a dead or
// missing champion, a bad target or a point off the map is refused with a log line.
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
struct CastTargetOrder {
    int ability; // slot 0 to 3
    std::uint64_t target;
};
using Order = std::variant<MoveOrder, StopOrder, AttackOrder, CastOrder, CastTargetOrder>;

// Checks `order` of the player in `slot` and gives it to that slot's champion: walking and
// attacking start in the next step, a cast happens at once. True when the order was taken.
bool GiveOrder(MatchState& match, int slot, const Order& order);

} // namespace Dravo::Server

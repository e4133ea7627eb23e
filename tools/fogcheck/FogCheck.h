// Checks what a recorded client was told against what its team could see: every message that
// places a unit of the other team (its spawn, a move or stand, an attack, its stats) or an effect
// must lie within the vision radius of some unit of the recording player's team, as that client
// knew them at the time, plus the sight grid's rounding. Towers and base buildings stand where
// everyone knows and are left out.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Dravo::FogCheck {

// How much farther than a vision radius a seen point may lie: the server decides by 100-unit
// cells (a cell is seen when its centre is within the radius, rounded to half a cell, of the
// viewer's cell centre), so a point may lie up to half a cell plus two half-diagonals beyond.
constexpr float kCellSlack = 200.0f;

struct Finding {
    std::uint32_t timeMs = 0;
    std::uint32_t type = 0;   // the packet's type
    std::uint64_t unit = 0;   // 0: an effect at a point
    float x = 0, z = 0;       // where the message placed it
    float nearest = 0;        // distance to the nearest own unit, less its vision radius
};

struct Result {
    std::int32_t ownTeam = -1;      // -1: the recording player's team never became known
    std::uint64_t checked = 0;      // messages that placed an enemy or an effect
    std::uint64_t enemySpawns = 0;  // enemy champions, minions and missiles spawned to the client
    std::vector<Finding> findings;  // placed out of sight (at most kMaxFindings kept)
    std::uint64_t findingCount = 0;
    std::uint64_t unplaced = 0;     // of a streamed match's steps no snapshot came of: not judged
};
constexpr std::size_t kMaxFindings = 20;

struct Record {
    std::uint32_t timeMs = 0;
    std::span<const std::uint8_t> packet;
};

// Walks the records of one client's match in order. `ownUnit` is the unit the recording player
// controlled, if the replay's header names it (else the UnitId message tells).
Result Check(const std::vector<Record>& records, std::uint64_t ownUnit);

// One line per finding and a summary line.
std::string Describe(const Result& result);

} // namespace Dravo::FogCheck

// The kinds of unit the server spawns, as the spawn message names them. What a kind looks and
// sounds like is the client's table (game/ClientContent.h); what it does is the server's
// (server/Tables.h). A new kind is a new value here and a row in each of those tables.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace Dravo {

// The values travel in the spawn message's prefab field: they never change.
enum class UnitKind : std::uint64_t {
    Marker = 0,   // invisible; never spawned by our server
    Tower = 1,    // lane towers and base buildings
    Champion = 2, // a player's or a bot's champion
    Missile = 3,  // a tower's shot in flight
    Minion = 4,   // lane minions
};

inline constexpr std::array<UnitKind, 5> kUnitKinds = {UnitKind::Marker, UnitKind::Tower, UnitKind::Champion,
                                                       UnitKind::Missile, UnitKind::Minion};

// The kind a spawn message names, or nullopt for a value no kind has.
constexpr std::optional<UnitKind> FindUnitKind(std::uint64_t wireValue)
{
    for (UnitKind kind : kUnitKinds)
        if (static_cast<std::uint64_t>(kind) == wireValue)
            return kind;
    return std::nullopt;
}

// The row of `kind` in a table of one row per kind, in the order of the enum.
constexpr std::size_t RowOf(UnitKind kind)
{
    return static_cast<std::size_t>(kind);
}

// How far a unit of `kind` sees for its team, in world units: what the server tells the team's
// clients of and what they see through the fog. Base buildings see as towers do; missiles and
// markers see nothing.
constexpr float VisionRadius(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Tower: return 1100.0f;
    case UnitKind::Champion: return 1200.0f;
    case UnitKind::Minion: return 900.0f;
    default: return 0.0f;
    }
}

// Lower-case name for log lines: "tower", "champion", "missile", "minion", "marker".
constexpr const char* KindName(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Tower: return "tower";
    case UnitKind::Champion: return "champion";
    case UnitKind::Missile: return "missile";
    case UnitKind::Minion: return "minion";
    case UnitKind::Marker: break;
    }
    return "marker";
}

} // namespace Dravo

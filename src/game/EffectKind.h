// The kinds of particle effect the match shows, each with the particle system file that draws
// it. The server names an effect by its file on the wire; the client finds the kind from it.
// What an effect sounds like is the client's table (game/ClientContent.h).
#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace Dravo {

enum class EffectKind {
    MoveMarker, // the ground marker of a move order (the client's own)
    Blast,      // a blast on the ground or on a unit
    Spark,      // a spark on a unit (a strike, a dash)
    Hit,        // a missile lands
    Death,      // a unit dies
    LevelUp,    // a champion reaches a new level
    Heal,       // a unit regains hit points
    Shield,     // a shield forms around a unit
    Stun,       // a unit is stunned
    Slow,       // a unit is slowed
    Buff,       // a champion's self buff
    Bolt,       // a projectile ability lands
    Quake,      // a hammer strikes the ground
};

struct EffectInfo {
    EffectKind kind;
    const char* particleFile; // particle system file in the game archives
};

// One row per kind, in the order of the enum.
inline constexpr std::array<EffectInfo, 13> kEffects = {{
    {EffectKind::MoveMarker, "UI/MoveTo\\move_to.pts"},
    {EffectKind::Blast, "Persons/ChessPerson\\blast.pts"},
    {EffectKind::Spark, "Persons/ChessPerson\\spark.pts"},
    {EffectKind::Hit, "Persons/ChessPerson\\hit.pts"},
    {EffectKind::Death, "Persons/ChessPerson\\death.pts"},
    {EffectKind::LevelUp, "Persons/_Generic\\level_up.pts"},
    {EffectKind::Heal, "Persons/_Generic\\heal.pts"},
    {EffectKind::Shield, "Persons/_Generic\\shield.pts"},
    {EffectKind::Stun, "Persons/_Generic\\stun.pts"},
    {EffectKind::Slow, "Persons/_Generic\\slow.pts"},
    {EffectKind::Buff, "Persons/_Generic\\buff.pts"},
    {EffectKind::Bolt, "Persons/Mage\\bolt_hit.pts"},
    {EffectKind::Quake, "Persons/Brute\\quake.pts"},
}};

constexpr const EffectInfo& Effect(EffectKind kind)
{
    return kEffects[static_cast<std::size_t>(kind)];
}

// The kind whose particle file is `file`, or nullopt for a file of no kind.
constexpr std::optional<EffectKind> FindEffectKind(std::string_view file)
{
    for (const EffectInfo& info : kEffects)
        if (file == info.particleFile)
            return info.kind;
    return std::nullopt;
}

} // namespace Dravo

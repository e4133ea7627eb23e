// The roster: each champion's name, role, numbers and four abilities. One table for the server,
// which plays by it, and the client, which shows it (character select, the HUD's tooltips).
// What a champion looks and sounds like is the client's (game/ClientContent.h). Distances in map
// units (the map is 6000 across), times in milliseconds, damage and health in hit points.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "game/AbilityKind.h"
#include "game/EffectKind.h"
#include "game/Levels.h"

namespace Dravo {

// The values travel in the pick and champion messages: they never change. The knight is the
// original champion: a peer that knows no roster plays it.
enum class ChampionId : std::int32_t {
    Knight = 0,
    Archer = 1,
    Mage = 2,
    Brute = 3,
};
constexpr int kChampionCount = 4;
constexpr ChampionId kDefaultChampion = ChampionId::Knight;

// One ability: what it does (its kind), its numbers at level 1 and what each level adds.
struct AbilityRow {
    AbilityKind kind;
    const char* name;
    const char* description; // one line for the HUD's tooltip
    float range;             // from the caster; a ground point beyond it is pulled in to it
    int damage;              // per enemy hit, before the 90 % to 110 % roll; heal and shield: hit points
    int damagePerLevel;      // added for each champion level above 1
    float radius;            // GroundBlast: every enemy this close to the point is hit
    int cooldownMs;
    int durationMs;          // Slow, Stun, Shield, SelfBuff (and a GroundBlast's slow): how long it lasts
    int percent;             // Slow: speed taken away; SelfBuff: attack and run speed added
    EffectKind effect;       // at the point, on the target or on the caster
    int cooldownMsAt(int level) const
    {
        return cooldownMs - cooldownMs * (ClampLevel(level) - 1) / 50; // 34 % shorter at level 18
    }
    int damageAt(int level) const { return damage + damagePerLevel * (ClampLevel(level) - 1); }
    AbilityTarget target() const { return TargetOf(kind); }
};

constexpr int kAbilitySlots = 4;
using AbilitySet = std::array<AbilityRow, kAbilitySlots>;

struct ChampionRow {
    ChampionId id;
    const char* name; // one word: the grid, name plates and log lines show it whole
    const char* role; // one line under the name in character select
    int health;
    int healthPerLevel;
    int attackDamage;
    int attackDamagePerLevel;
    float attackRange; // centre to centre; ranged champions fire a missile
    bool ranged;       // the basic attack is a missile in flight rather than a strike
    int attackPeriod;  // steps of 1/60 s between strikes
    float speed;       // units per second
    AbilitySet abilities; // Q, W, E, R

    int healthAt(int level) const { return health + healthPerLevel * (ClampLevel(level) - 1); }
    int attackDamageAt(int level) const { return attackDamage + attackDamagePerLevel * (ClampLevel(level) - 1); }
};

// One row per champion, in the order of the ids.
inline constexpr std::array<ChampionRow, kChampionCount> kChampions = {{
    {ChampionId::Knight, "Knight", "Fighter: sword and shield, up close", 600, 85, 45, 4, 300, false, 54, 340,
     {{
         // kind, name, description, range, damage, +/level, radius, cooldown, duration, percent, effect
         {AbilityKind::GroundBlast, "Shockwave", "Blasts every enemy around a point", 900, 120, 18, 250, 6000, 0, 0,
          EffectKind::Blast},
         {AbilityKind::UnitStrike, "Lunge", "Strikes an enemy from afar", 700, 150, 20, 0, 8000, 0, 0,
          EffectKind::Spark},
         {AbilityKind::Dash, "Charge", "Dashes toward a point", 450, 0, 0, 0, 10000, 0, 0, EffectKind::Spark},
         {AbilityKind::UnitStrike, "Judgement", "A heavy blow on one enemy", 800, 300, 45, 0, 40000, 0, 0,
          EffectKind::Blast},
     }}},
    {ChampionId::Archer, "Archer", "Marksman: arrows from afar", 500, 70, 42, 4, 650, true, 60, 330,
     {{
         {AbilityKind::Projectile, "Piercing Arrow", "An arrow that stops at the first enemy it meets", 1100, 140,
          22, 60, 7000, 0, 0, EffectKind::Bolt},
         {AbilityKind::Slow, "Crippling Shot", "Wounds an enemy and slows it", 750, 80, 12, 0, 9000, 2000, 40,
          EffectKind::Slow},
         {AbilityKind::Dash, "Tumble", "Rolls toward a point", 400, 0, 0, 0, 9000, 0, 0, EffectKind::Spark},
         {AbilityKind::SelfBuff, "Focus", "Attacks and runs faster for a while", 0, 0, 0, 0, 30000, 5000, 50,
          EffectKind::Buff},
     }}},
    {ChampionId::Mage, "Mage", "Mage: bolts, stuns and wards", 450, 60, 34, 3, 600, true, 66, 330,
     {{
         {AbilityKind::Projectile, "Fire Bolt", "A bolt that stops at the first enemy it meets", 1000, 90, 15,
          60, 7000, 0, 0, EffectKind::Bolt},
         {AbilityKind::Stun, "Frost Bind", "Holds an enemy still", 700, 60, 10, 0, 11000, 1200, 0,
          EffectKind::Stun},
         {AbilityKind::GroundBlast, "Flame Burst", "Burns every enemy around a point", 850, 90, 14, 220, 10000,
          0, 0, EffectKind::Blast},
         {AbilityKind::Shield, "Arcane Ward", "Shields an ally or yourself", 700, 200, 30, 0, 25000, 4000, 0,
          EffectKind::Shield},
     }}},
    {ChampionId::Brute, "Brute", "Tank: a two-handed hammer", 820, 120, 56, 6, 280, false, 66, 320,
     {{
         {AbilityKind::GroundBlast, "Quake", "Shakes the ground around a point and slows", 500, 100, 16, 300,
          8000, 1500, 30, EffectKind::Quake},
         {AbilityKind::Stun, "Hammer Blow", "Stuns an enemy with one blow", 300, 110, 16, 0, 10000, 1000, 0,
          EffectKind::Stun},
         {AbilityKind::Dash, "Leap", "Leaps toward a point", 450, 0, 0, 0, 11000, 0, 0, EffectKind::Spark},
         {AbilityKind::Heal, "Second Wind", "Heals an ally or yourself", 600, 250, 40, 0, 30000, 0, 0,
          EffectKind::Heal},
     }}},
}};

// The row of `id`; the id must be one of the roster (FindChampion checks a wire value).
constexpr const ChampionRow& Champion(ChampionId id)
{
    return kChampions[static_cast<std::size_t>(id)];
}

// The champion a message names, or nullopt for a value no champion has.
constexpr std::optional<ChampionId> FindChampion(std::int64_t wireValue)
{
    if (wireValue < 0 || wireValue >= kChampionCount)
        return std::nullopt;
    return static_cast<ChampionId>(wireValue);
}

} // namespace Dravo

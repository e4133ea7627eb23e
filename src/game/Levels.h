// How champions grow through a match: the experience curve from level 1 to 18 and what a death
// is worth in experience and gold. The server plays by these numbers; the client shows them (the
// experience bar, the README's table).
#pragma once
#include <cstdint>

namespace Dravo {

constexpr int kMaxLevel = 18;

constexpr int ClampLevel(int level)
{
    return level < 1 ? 1 : (level > kMaxLevel ? kMaxLevel : level);
}

// Experience a champion needs to go from `level` to the next: 180 at level 1, 100 more for each
// level after it (1,780 from 17 to 18); 0 at level 18, the last.
constexpr int ExperienceToNext(int level)
{
    return level >= kMaxLevel ? 0 : 180 + 100 * (ClampLevel(level) - 1);
}

// Experience in all from level 1 to the start of `level` (16,660 for level 18).
constexpr int ExperienceForLevel(int level)
{
    int total = 0;
    for (int l = 1; l < ClampLevel(level); ++l)
        total += ExperienceToNext(l);
    return total;
}

// An enemy's death gives experience to the champions of the other team within this distance of
// it, shared evenly among them.
constexpr float kExperienceRange = 1400;

// Experience a death gives, before sharing.
constexpr int kMinionExperience = 60;
constexpr int kTowerExperience = 150;
constexpr int ChampionExperience(int victimLevel)
{
    return 150 + 60 * ClampLevel(victimLevel);
}

// Gold: every champion earns some each second; the last hit on an enemy earns its bounty.
constexpr int kStartingGold = 500;
constexpr int kGoldPerSecond = 2;
constexpr int kMinionBounty = 20;
constexpr int kTowerBounty = 150;
constexpr int kChampionBounty = 450;

} // namespace Dravo

// Coming and going: minion waves, healing at the fountain, deaths and respawns, the base
// buildings' shields, and the end of the match when one falls.
#pragma once
#include <cstdint>
#include <optional>

#include "StepEvents.h"
#include "World.h"

namespace Dravo::Server {

class Bots;

class Lifecycle {
public:
    // Three minions per lane from each base; logs "minion wave <n> spawned".
    void SpawnWave(MatchState& match);
    // Champions whose respawn time has run out come back at their spawn point with full health;
    // their bots start over.
    void RespawnChampions(MatchState& match, Bots& bots);
    // A champion heals 1 % of its maximum every 12 steps near its own fountain.
    void HealAtFountain(MatchState& match, Unit& champion, std::uint64_t step);
    // Units at 0 health leave the match (champions wait to respawn); the fall of a base building
    // ends it.
    void RemoveDead(MatchState& match);
    // A base building is shielded while its team has a lane tower standing in every lane; once a
    // lane has lost all its towers the shield is gone for good (towers are never rebuilt).
    void UpdateShields(MatchState& match);

    // The team that won, from the step its enemy's base building fell; nullopt until then.
    std::optional<int> Winner() const { return winner_; }

private:
    int waveCount_ = 0;
    std::optional<int> winner_;
};

} // namespace Dravo::Server

// The bots: computer players for the champion slots without a person. A bot reads the match
// through the simulation's public queries and acts only through the commands a player sends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>

namespace Dravo::Server {

class Simulation;
struct Unit;

class Bots {
public:
    // One look around by the bot playing champion `self` in `match`: it heads home when hurt,
    // fights the nearest enemy in sight with its abilities and attacks, and otherwise walks its
    // lane. `dice` is the match's own random stream, so one seed replays the whole match.
    void Think(Simulation& match, const Unit& self, std::mt19937& dice);
    // A bot whose champion waits to respawn shops (the next item of its champion's build).
    void ThinkWhileDead(Simulation& match, const Unit& self);
    // Champion `id` came back at its base: its bot forgets the retreat and starts its lane anew.
    void Respawned(std::uint64_t id);

private:
    // What a bot remembers between looks, per champion.
    struct Memory {
        bool retreating = false;  // heading home to heal
        std::size_t waypoint = 1; // next point of its lane (NextLanePoint)
    };
    std::map<std::uint64_t, Memory> memory_;
};

} // namespace Dravo::Server

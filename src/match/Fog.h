// The fog the player sees: its own team's sight worked out from the scene's units, as light per
// sight cell that follows the sight smoothly, for the ground's shader and the minimap.
#pragma once
#include "match/GameObject.h"
#include "navmesh/Sight.h"
#include "render/RenderDevice.h"
#include "render/Renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Dravo {

// Sight is worked out again this often (ms); the light moves toward it every update.
constexpr float kSightIntervalMs = 100.0f;
// How long a cell takes to go from fogged to clear or back (ms).
constexpr float kFogFadeMs = 250.0f;

class FogOfWar {
public:
    explicit FogOfWar(const NavGrid& navigation);

    // Adds the sight of every unit of `team` in `units`, at most every kSightIntervalMs, and
    // moves each cell's light dt ms toward it. The first update takes the sight at once.
    void Update(const UnitMap& units, int32_t team, float dt);

    // One byte per sight cell, row by row: 0 fogged, 255 seen.
    const std::vector<uint8_t>& Light() const { return light; }
    const TeamVision& Vision() const { return vision; }
    const SightGrid& Grid() const { return *grid; }
    // The light as the renderer takes it; valid until the next Update.
    GroundFog Ground() const;
    // Grows whenever the light changes.
    uint64_t Version() const { return version; }

private:
    std::shared_ptr<const SightGrid> grid;
    TeamVision vision;
    std::vector<float> level; // 0..1 per cell
    std::vector<uint8_t> light;
    float sinceSightMs = 0.0f;
    bool started = false;
    uint64_t version = 0;
};

// The minimap's fog: black, opaque as far as a cell is fogged, rows in the minimap's order
// (row 0 at the grid's smallest z).
Image MinimapFogImage(const FogOfWar& fog);

} // namespace Dravo

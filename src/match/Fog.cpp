/*
 * Turns a team's sight into a light value per cell that fades instead of jumping. Each update may
 * first recompute which cells are seen, then moves every cell's level toward seen or fogged and
 * stores it rounded to a byte. The ground fog and the minimap image are both built from those
 * bytes, and the version tells their users when the bytes differ.
 */
#include "match/Fog.h"

#include <algorithm>
#include <cmath>

namespace Dravo {

// The grid is declared first in the class, so it exists before the vision and the two per-cell
// arrays that are built from it.
FogOfWar::FogOfWar(const NavGrid& navigation)
    : grid(std::make_shared<const SightGrid>(navigation)),
      vision(grid),
      level(static_cast<size_t>(grid->CellCount()), 0.0f),
      light(static_cast<size_t>(grid->CellCount()), 0)
{
}

void FogOfWar::Update(const UnitMap& units, int32_t team, float dt)
{
    sinceSightMs += dt;
    if (!started || sinceSightMs >= kSightIntervalMs) {
        // Reset to zero, not reduced by the interval: after a long frame of 350 ms sight is worked
        // out once, not three times.
        sinceSightMs = 0.0f;
        vision.Clear();
        for (const auto& [id, unit] : units)
            if (unit->team == team && !unit->hiding)
                vision.AddSight(unit->position[0], unit->position[2], VisionRadius(unit->kind));
    }
    // A 50 ms frame moves a cell by 0.2 of the full range. The first update uses 1, which reaches
    // any target at once.
    const float step = started ? std::clamp(dt / kFogFadeMs, 0.0f, 1.0f) : 1.0f;
    started = true;
    const std::vector<uint8_t>& seen = vision.Cells();
    bool changed = false;
    for (size_t cell = 0; cell < level.size(); ++cell) {
        const float target = seen[cell] ? 1.0f : 0.0f;
        float& now = level[cell];
        // The min and max stop a cell exactly at its target, so it never overshoots.
        now = now < target ? std::min(target, now + step) : std::max(target, now - step);
        const auto byte = static_cast<uint8_t>(std::lround(now * 255.0f));
        // Bytes are compared, not levels: a step from 1 to 0.999 still rounds to 255 and leaves
        // the version alone.
        changed = changed || byte != light[cell];
        light[cell] = byte;
    }
    if (changed)
        ++version;
}

Image MinimapFogImage(const FogOfWar& fog)
{
    const SightGrid& grid = fog.Grid();
    Image image;
    image.width = grid.Columns();
    image.height = grid.Rows();
    image.rgba.assign(static_cast<size_t>(grid.CellCount()) * 4, 0);
    // Fogged ground keeps a little of the picture.
    constexpr float kFogOpacity = 0.6f;
    for (int32_t row = 0; row < grid.Rows(); ++row)
        for (int32_t column = 0; column < grid.Columns(); ++column) {
            const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(grid.Columns()) + static_cast<size_t>(column);
            // Rows are flipped: of three grid rows, row 0 lands in image row 2.
            const size_t texel =
                (static_cast<size_t>(grid.Rows() - 1 - row) * static_cast<size_t>(grid.Columns()) + static_cast<size_t>(column)) * 4;
            // Only alpha is written, so the colour stays black. Light 0 gives 153, light 128 gives
            // 76 and light 255 gives 0.
            image.rgba[texel + 3] = static_cast<uint8_t>(std::lround(kFogOpacity * static_cast<float>(255 - fog.Light()[cell])));
        }
    return image;
}

GroundFog FogOfWar::Ground() const
{
    GroundFog fog;
    fog.minX = grid->MinX();
    fog.maxZ = grid->MaxZ();
    fog.cellSize = static_cast<float>(SightGrid::kCellSize);
    fog.columns = grid->Columns();
    fog.rows = grid->Rows();
    fog.light = light;
    return fog;
}

} // namespace Dravo

// The minimap in the match's bottom-right corner: the map's top-down picture with the towers,
// minions and champions on it and the ground the camera sees as an outline; and the mapping
// between its pixels and the ground, taken from the map's extent as loaded.
#pragma once
#include "match/GameObject.h"
#include "match/Social.h"
#include "render/RenderTypes.h"
#include "render/math/Math.h"

#include <cstdint>
#include <deque>
#include <iosfwd>

namespace Dravo {

class AssetManager;
class FogOfWar;
class NavMesh;
class Renderer;
struct Camera;

// The map's picture as contentgen makes it: top-down, x to the right, row 0 at the smallest z
// of the extent (the far side as the camera looks); also its key in the renderer's bitmaps.
constexpr const char* kMinimapPicturePath = "Maps/map1\\minimap.png";
// The renderer's bitmap of the minimap's fog.
constexpr const char* kMinimapFogBitmap = "match:minimap fog";

// The square of ground the minimap shows: x from minX and z from minZ, `side` units each way.
struct MapExtent {
    float minX = 0.0f;
    float minZ = 0.0f;
    float side = 1.0f; // > 0
};

// The square around the navigation mesh's bounds in x and z: as long as their longer side,
// centred on them. An empty or flat mesh gives a square of at least one unit.
MapExtent MapExtentOf(const NavMesh& mesh);

// Where the minimap lies on a W x H frame: in the bottom-right corner, 200 pixels a side at a
// height of 768 and scaled with the height (rounded to whole pixels, at least one).
struct MinimapRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t size = 0;
};
MinimapRect MinimapPlacement(int32_t width, int32_t height);

class Minimap {
public:
    explicit Minimap(MapExtent extent = {}) : extent(extent) {}

    // The pixel position of ground point (x, z) on the minimap of a W x H frame; points off the
    // extent map beyond the minimap's edges.
    Point2 ToScreen(float x, float z, int32_t width, int32_t height) const;
    // The ground point (y = 0) under the centre of pixel (x, y); pixels off the minimap give the
    // nearest point of the extent.
    Float3 ToGround(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // True when pixel (x, y) lies on the minimap.
    bool Contains(int32_t x, int32_t y, int32_t width, int32_t height) const;

    // Draws, in this order: the picture (a plain dark green square when the renderer lacks it),
    // the units by their kind's mark (game/ClientContent.h): towers as small squares, minions
    // as small dots, champions as larger dots in team colours with a white ring around `own`;
    // the ground the renderer's camera sees as a white outline cut at the minimap's edges; the
    // pings as pulsing diamond rings in their pinger's team colour; and a black frame. Missiles
    // have no mark.
    // With `fog`, the bitmap kMinimapFogBitmap (MinimapFogImage) darkens the picture over the
    // fog's grid before the marks are drawn.
    void Draw(Renderer& renderer, const UnitMap& units, const GameObject* own, int32_t width, int32_t height,
              const std::deque<PingMark>& pings = {}, const FogOfWar* fog = nullptr) const;

    const MapExtent& Extent() const { return extent; }

private:
    MapExtent extent;
};

// Team colours of the minimap's marks: team 0 blue, team 1 red, any other grey.
Color3 MinimapTeamColor(int32_t team);

// The corners of the ground the camera sees on a W x H frame, in screen-corner order
// (top-left, top-right, bottom-right, bottom-left). A corner ray that does not come down to
// the ground within the camera's far distance stops there, straight above its ground point.
void ViewGround(const Camera& camera, int32_t width, int32_t height, Float3 corners[4]);

// Caches the map's picture in the renderer's bitmaps unless it is there already. When the
// mounted archives lack it or it does not decode, writes one line to `err`; the minimap is then
// drawn as a plain dark green square.
void LoadMinimapPicture(AssetManager& assets, Renderer& renderer, std::ostream& err);

} // namespace Dravo

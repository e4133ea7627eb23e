/*
 * Draws a square map in the frame's bottom right corner and converts between its pixels and ground
 * points. MinimapPlacement gives the square for a frame size and the extent gives the stretch of
 * world it shows; ToScreen and ToGround both work from these two, so what is drawn and what is
 * pointed at agree. Draw paints back to front: ground, fog, units, the camera's outline, pings,
 * frame. LoadMinimapPicture has to run first for the picture to appear, otherwise the ground is
 * one plain colour.
 */
#include "match/Minimap.h"

#include "assets/AssetManager.h"
#include "game/ClientContent.h"
#include "match/Fog.h"
#include "match/Picking.h"
#include "match/Pings.h"
#include "navmesh/NavMesh.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Dravo {

namespace {

// The minimap is kSize pixels a side on a frame kAtHeight pixels high; marks scale with it.
constexpr int64_t kSize = 200;
constexpr int64_t kAtHeight = 768;

constexpr Color3 kBlack{0.0f, 0.0f, 0.0f};
constexpr Color3 kWhite{1.0f, 1.0f, 1.0f};
constexpr Color3 kPlainGround{0.08f, 0.25f, 0.08f}; // when the picture is missing

// Sizes of the marks at 200 pixels a side, in pixels.
constexpr float kTowerSide = 6.0f;
constexpr float kMinionRadius = 2.0f;
constexpr float kChampionRadius = 5.0f;
constexpr float kRingRadius = 7.5f;
constexpr float kOutlineWidth = 1.5f;

// Corners sit 30 degrees apart, which passes for round at the few pixels a mark is wide.
constexpr int kCircleCorners = 12;

bool IsFinite(const Point2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

void FillCircle(Renderer& renderer, Point2 centre, float radius, Color3 color)
{
    Point2 corners[kCircleCorners];
    for (int k = 0; k < kCircleCorners; ++k) {
        const float angle = 2.0f * 3.14159265f * static_cast<float>(k) / kCircleCorners;
        corners[k] = {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
    }
    renderer.FillShape(corners, kCircleCorners, color);
}

// Cuts segment a-b to the rectangle [x0, x1] x [y0, y1] (Liang-Barsky); false when nothing of
// it lies inside.
bool ClipSegment(Point2& a, Point2& b, float x0, float y0, float x1, float y1)
{
    // Each i is one edge: left, right, top, bottom. A negative p means the segment enters across
    // that edge, a positive one that it leaves, so t0 ends as the last entry and t1 as the first
    // exit. From (-10, 5) to (10, 5) in a 20 x 20 square at the origin, the left edge gives t =
    // -10 / -20 = 0.5 and the right 30 / 20 = 1.5, leaving t0 = 0.5, t1 = 1 and the piece from (0,
    // 5) to (10, 5).
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
    float t0 = 0.0f;
    float t1 = 1.0f;
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge never crosses it, and dividing by p would fail: it is
        // either wholly outside, or the edge sets no limit.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f)
                return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Kept because a is overwritten before b is worked out from the same start.
    const Point2 start = a;
    a = {start.x + t0 * dx, start.y + t0 * dy};
    b = {start.x + t1 * dx, start.y + t1 * dy};
    return true;
}

// A line `width` pixels wide as a thin quadrilateral.
void FillLine(Renderer& renderer, Point2 a, Point2 b, float width, Color3 color)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A segment this short has no usable direction, and the division below needs a length above
    // zero.
    if (length < 0.01f)
        return;
    // The perpendicular, half the width long, so the line spreads evenly to both sides of a-b.
    const float nx = -dy / length * width * 0.5f;
    const float ny = dx / length * width * 0.5f;
    const Point2 corners[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
    renderer.FillShape(corners, 4, color);
}

} // namespace

MapExtent MapExtentOf(const NavMesh& mesh)
{
    const auto& triangles = mesh.Triangles();
    if (triangles.empty())
        return {};
    float minX = triangles[0].corner0.x, maxX = minX;
    float minZ = triangles[0].corner0.z, maxZ = minZ;
    for (const NavTriangle& triangle : triangles)
        for (const NavPoint& p : {triangle.corner0, triangle.corner1, triangle.corner2}) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
    // The longer span becomes the side of a square, and the shorter axis is centred in it. With x
    // from 0 to 100 and z from 0 to 60 the side is 100, minX 0 and minZ -20. The floor of 1 keeps
    // ToScreen from dividing by zero on a mesh without width.
    const float side = std::max({maxX - minX, maxZ - minZ, 1.0f});
    return {(minX + maxX - side) * 0.5f, (minZ + maxZ - side) * 0.5f, side};
}

MinimapRect MinimapPlacement(int32_t width, int32_t height)
{
    // Adding half the divisor rounds to the nearest pixel, and 64 bits keep the product from
    // overflowing. A height of 768 gives 200, 1080 gives 216384 / 768 = 281. At least 1, since
    // ToGround divides by the size.
    const auto size = static_cast<int32_t>(std::max<int64_t>(1, (kSize * height + kAtHeight / 2) / kAtHeight));
    return {width - size, height - size, size};
}

Color3 MinimapTeamColor(int32_t team)
{
    if (team == 0)
        return {0.2f, 0.45f, 1.0f};
    if (team == 1)
        return {0.95f, 0.2f, 0.15f};
    // Any other team number is grey.
    return {0.6f, 0.6f, 0.6f};
}

Point2 Minimap::ToScreen(float x, float z, int32_t width, int32_t height) const
{
    const MinimapRect rect = MinimapPlacement(width, height);
    // One scale serves both axes because the extent and the rectangle are both square; larger z
    // lies further down the screen.
    const float scale = static_cast<float>(rect.size) / extent.side;
    return {static_cast<float>(rect.left) + (x - extent.minX) * scale,
            static_cast<float>(rect.top) + (z - extent.minZ) * scale};
}

Float3 Minimap::ToGround(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    const MinimapRect rect = MinimapPlacement(width, height);
    const float size = static_cast<float>(rect.size);
    // The half takes the pixel's centre: in a 200 pixel square the leftmost column gives u =
    // 0.0025. Clamping turns a point outside the square into the nearest edge of the map.
    const float u = std::clamp((static_cast<float>(x - rect.left) + 0.5f) / size, 0.0f, 1.0f);
    const float v = std::clamp((static_cast<float>(y - rect.top) + 0.5f) / size, 0.0f, 1.0f);
    return {extent.minX + u * extent.side, 0.0f, extent.minZ + v * extent.side};
}

bool Minimap::Contains(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    const MinimapRect rect = MinimapPlacement(width, height);
    // The right and bottom bounds are exclusive, so exactly size x size pixels count as inside.
    return x >= rect.left && y >= rect.top && x - rect.left < rect.size && y - rect.top < rect.size;
}

void ViewGround(const Camera& camera, int32_t width, int32_t height, Float3 corners[4])
{
    // The corners go round the frame in order, so neighbours in the result are the sides Draw
    // connects.
    const int32_t xs[4] = {0, width, width, 0};
    const int32_t ys[4] = {0, 0, height, height};
    for (int k = 0; k < 4; ++k) {
        const Ray ray = MouseRay(camera, width, height, xs[k], ys[k]);
        const std::optional<Float3> ground = GroundPoint(ray);
        // The straight distance from the eye to the ground point, which lies at height 0.
        const float reach = ground ? std::hypot(ground->x - ray.origin.x, ray.origin.y, ground->z - ray.origin.z) : 0.0f;
        if (ground && ray.direction.y < 0.0f && reach <= camera.farZ) {
            corners[k] = *ground;
            continue;
        }
        // A ray that points level or upward, or lands beyond farZ, is followed for farZ and
        // dropped onto the ground, so the outline always has four corners.
        corners[k] = {ray.origin.x + ray.direction.x * camera.farZ, 0.0f, ray.origin.z + ray.direction.z * camera.farZ};
    }
}

void Minimap::Draw(Renderer& renderer, const UnitMap& units, const GameObject* own, int32_t width, int32_t height,
                   const std::deque<PingMark>& pings, const FogOfWar* fog) const
{
    const auto marked = [](const GameObject& unit, MinimapMark mark) { return ContentOf(unit.kind).mark == mark; };
    const MinimapRect rect = MinimapPlacement(width, height);
    const float left = static_cast<float>(rect.left);
    const float top = static_cast<float>(rect.top);
    const float size = static_cast<float>(rect.size);
    const float scale = size / static_cast<float>(kSize);

    if (renderer.HasBitmap(kMinimapPicturePath))
        renderer.DrawBitmap(left, top, size, size, kMinimapPicturePath);
    else
        renderer.FillRect(rect.left, rect.top, rect.size, rect.size, kPlainGround);
    if (fog && renderer.HasBitmap(kMinimapFogBitmap)) {
        // The grid's far corners; the minimap's rows run with z.
        const SightGrid& grid = fog->Grid();
        const float cell = static_cast<float>(SightGrid::kCellSize);
        // The grid is anchored at MinX and MaxZ, so its other two sides follow from the column and
        // row counts.
        const Point2 a = ToScreen(grid.MinX(), grid.MaxZ() - cell * static_cast<float>(grid.Rows()), width, height);
        const Point2 b = ToScreen(grid.MinX() + cell * static_cast<float>(grid.Columns()), grid.MaxZ(), width, height);
        if (IsFinite(a) && IsFinite(b))
            renderer.DrawBitmap(a.x, a.y, b.x - a.x, b.y - a.y, kMinimapFogBitmap);
    }

    // A mark's centre, kept `reach` pixels inside the edges; none for a unit off the map.
    const auto markAt = [&](const GameObject& unit, float reach) -> std::optional<Point2> {
        const Point2 p = ToScreen(unit.position[0], unit.position[2], width, height);
        // The test uses the position before clamping: a unit beyond the edge gets no mark, while
        // one just inside is pulled in until its whole mark fits.
        if (!IsFinite(p) || p.x < left || p.y < top || p.x > left + size || p.y > top + size)
            return std::nullopt;
        // std::clamp needs a lower bound no higher than the upper one, which a reach above half
        // the size would break.
        reach = std::min(reach, size * 0.5f);
        return Point2{std::clamp(p.x, left + reach, left + size - reach), std::clamp(p.y, top + reach, top + size - reach)};
    };

    // Towers under minions under champions; the own champion last.
    const float towerSide = std::max(3.0f, kTowerSide * scale);
    for (const auto& [id, unit] : units)
        if (marked(*unit, MinimapMark::Tower))
            if (const auto p = markAt(*unit, towerSide * 0.5f))
                renderer.FillRect(TruncToPixel(p->x - towerSide * 0.5f), TruncToPixel(p->y - towerSide * 0.5f),
                                  TruncToPixel(towerSide), TruncToPixel(towerSide), MinimapTeamColor(unit->team));
    // The floors keep marks visible on low frames: at 384 pixels high the scale is 0.5 and the
    // radius would be 1, so 1.5 is used.
    const float minionRadius = std::max(1.5f, kMinionRadius * scale);
    for (const auto& [id, unit] : units)
        if (marked(*unit, MinimapMark::Minion))
            if (const auto p = markAt(*unit, minionRadius))
                FillCircle(renderer, *p, minionRadius, MinimapTeamColor(unit->team));
    const float championRadius = std::max(2.5f, kChampionRadius * scale);
    const float ringRadius = std::max(3.5f, kRingRadius * scale);
    for (const auto& [id, unit] : units)
        if (marked(*unit, MinimapMark::Champion) && unit.get() != own)
            if (const auto p = markAt(*unit, championRadius))
                FillCircle(renderer, *p, championRadius, MinimapTeamColor(unit->team));
    if (own)
        if (const auto p = markAt(*own, ringRadius)) {
            // The team disc covers the middle of the white one, leaving a ring 2.5 pixels wide at
            // full scale.
            FillCircle(renderer, *p, ringRadius, kWhite);
            FillCircle(renderer, *p, championRadius, MinimapTeamColor(own->team));
        }

    // The camera's ground, each side cut at the edges (inset by half the line's width).
    Float3 ground[4];
    ViewGround(renderer.camera, width, height, ground);
    const float lineWidth = std::max(1.0f, kOutlineWidth * scale);
    const float inset = lineWidth * 0.5f;
    for (int k = 0; k < 4; ++k) {
        const Float3& from = ground[k];
        // The remainder joins the last corner back to the first.
        const Float3& to = ground[(k + 1) % 4];
        Point2 a = ToScreen(from.x, from.z, width, height);
        Point2 b = ToScreen(to.x, to.z, width, height);
        if (!IsFinite(a) || !IsFinite(b))
            continue;
        if (ClipSegment(a, b, left + inset, top + inset, left + size - inset, top + size - inset))
            FillLine(renderer, a, b, lineWidth, kWhite);
    }

    // Pings over everything but the frame: a ring at half the ground's size, kept inside.
    for (const PingMark& ping : pings) {
        // Unlike a unit, a ping beyond the map is still shown, moved to the nearest edge.
        const Point2 p = ToScreen(ping.x, ping.z, width, height);
        if (!IsFinite(p))
            continue;
        const float outer = std::max(4.0f, PingRadius(ping.ageMs) * 0.5f * scale);
        // Limits only how far the centre is kept from the edges, for the same clamp bounds as in
        // markAt; the circle itself keeps its radius.
        const float reach = std::min(outer, size * 0.5f);
        const Point2 at{std::clamp(p.x, left + reach, left + size - reach),
                        std::clamp(p.y, top + reach, top + size - reach)};
        FillCircle(renderer, at, outer, TeamNameColor(TeamOfSlot(ping.slot)));
        // Three stacked discs make a ring and a dot. With outer at 10 the team colour shows from
        // 10 to 8, black from 8 to 3.5, and the team colour again inside.
        FillCircle(renderer, at, std::max(1.0f, outer - 2.0f), kBlack);
        FillCircle(renderer, at, std::max(1.0f, outer * 0.35f), TeamNameColor(TeamOfSlot(ping.slot)));
    }

    // Drawn last, so that no mark or ping covers the border.
    renderer.DrawRect(rect.left, rect.top, rect.size, rect.size, kBlack);
}

void LoadMinimapPicture(AssetManager& assets, Renderer& renderer, std::ostream& err)
{
    // A picture already in the renderer is kept, so calling again neither reloads nor reports.
    if (renderer.HasBitmap(kMinimapPicturePath))
        return;
    try {
        renderer.AddBitmap(kMinimapPicturePath, assets.LoadAsset(kMinimapPicturePath));
    } catch (const std::exception& e) {
        // A failed load is reported and goes no further; Draw finds no bitmap and fills the plain
        // colour.
        err << e.what() << ": the minimap is a plain square" << std::endl;
        return;
    }
    // Data that loaded but gave no bitmap shows up only here, as nothing was thrown.
    if (!renderer.HasBitmap(kMinimapPicturePath))
        err << "Failed to decode the minimap picture <" << kMinimapPicturePath << ">: the minimap is a plain square"
            << std::endl;
}

} // namespace Dravo

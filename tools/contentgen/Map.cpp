// Map "map1": the layout (lanes, river, bases, jungle rocks and trees), the textured
// ground with the props on it, and the navigation mesh of the walkable cells.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>

#include "Models.h"

namespace ContentGen {

namespace {

constexpr float kPi = 3.14159265358979f;

float Length(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Repeatable value in [0, 1) from a seed and a small index.
float Unit(uint32_t seed, uint32_t index) { return float(Hash(seed, index, 0x51ED) % 10000) / 10000.0f; }

float ToLanes(const MapLayout& layout, Vec3 p)
{
    float best = 1e9f;
    for (const Segment& lane : layout.lanes)
        best = std::min(best, Distance(p, lane));
    return best;
}

float ToBases(Vec3 p) { return std::min(Length(p - kBaseA), Length(p - kBaseB)); }

// Rocks and trees: clusters in the four jungle areas between the lanes, and trees along
// the map's edges; none near a lane, the river or a base.
std::vector<Obstacle> PlaceObstacles(const MapLayout& layout)
{
    std::vector<Obstacle> obstacles;
    auto fits = [&](Vec3 c, float radius, float laneClearance) {
        const float room = radius + 40; // foliage reaches past the footprint
        if (c.x - room < 0 || c.x + room > kMapSize || c.z + room > 0 || c.z - room < -kMapSize)
            return false;
        if (ToLanes(layout, c) < laneClearance + radius || Distance(c, layout.river) < kRiverHalfWidth + 90 + radius)
            return false;
        if (ToBases(c) < kBaseRadius + 350 + radius)
            return false;
        for (const Obstacle& other : obstacles)
            if (Length(c - other.centre) < radius + other.radius + 150) // a path between neighbours
                return false;
        return true;
    };
    // Jungle clusters on a jittered lattice.
    constexpr float kStep = 300;
    uint32_t n = 0;
    for (float gz = -kStep * 0.5f; gz > -kMapSize; gz -= kStep) {
        for (float gx = kStep * 0.5f; gx < kMapSize; gx += kStep, ++n) {
            const uint32_t seed = Hash(uint32_t(gx), uint32_t(-gz), 0xA11CE);
            if (Unit(seed, 0) < 0.15f)
                continue;
            const Vec3 c{gx + (Unit(seed, 1) - 0.5f) * 160, 0, gz + (Unit(seed, 2) - 0.5f) * 160};
            const float radius = 110 + 80 * Unit(seed, 3);
            if (fits(c, radius, kLaneHalfWidth + 170))
                obstacles.push_back({Unit(seed, 4) < 0.35f ? Obstacle::Rocks : Obstacle::Trees, c, radius, seed});
        }
    }
    // A ring of trees along the edges frames the map.
    for (int side = 0; side < 4; ++side) {
        for (float t = 150; t < kMapSize - 100; t += 260) {
            const uint32_t seed = Hash(uint32_t(side), uint32_t(t), 0xED6E);
            const float inset = 130 + 30 * Unit(seed, 1);
            const Vec3 c = side == 0   ? Vec3{t, 0, -inset}
                           : side == 1 ? Vec3{kMapSize - inset, 0, -t}
                           : side == 2 ? Vec3{kMapSize - t, 0, -kMapSize + inset}
                                       : Vec3{inset, 0, -kMapSize + t};
            const float radius = 80 + 10 * Unit(seed, 2);
            if (fits(c, radius, kLaneHalfWidth + 120))
                obstacles.push_back({Obstacle::Trees, c, radius, seed});
        }
    }
    return obstacles;
}

Vec3 CellCentre(int column, int row)
{
    return {(float(column) + 0.5f) * kNavCell, 0, -(float(row) + 0.5f) * kNavCell};
}

// A cell is walkable when no obstacle covers its centre; cells that cannot be reached from
// base A through walkable neighbours are left out as well.
std::vector<bool> WalkableCells(const std::vector<Obstacle>& obstacles)
{
    std::vector<bool> open(kNavCells * kNavCells, true);
    for (int row = 0; row < kNavCells; ++row)
        for (int column = 0; column < kNavCells; ++column)
            for (const Obstacle& o : obstacles) {
                // Out when the centre is under the obstacle or the obstacle's core (its
                // trunks and the heart of its rocks) reaches into the cell.
                const Vec3 centre = CellCentre(column, row);
                const Vec3 nearest{std::clamp(o.centre.x, centre.x - kNavCell / 2, centre.x + kNavCell / 2), 0,
                                   std::clamp(o.centre.z, centre.z - kNavCell / 2, centre.z + kNavCell / 2)};
                if (Length(centre - o.centre) < o.radius + 10 || Length(nearest - o.centre) < o.radius * 0.75f)
                    open[row * kNavCells + column] = false;
            }
    std::vector<bool> reached(open.size(), false);
    const int start = int(-kBaseA.z / kNavCell) * kNavCells + int(kBaseA.x / kNavCell);
    std::deque<int> queue{start};
    reached[start] = true;
    while (!queue.empty()) {
        const int cell = queue.front();
        queue.pop_front();
        const int row = cell / kNavCells, column = cell % kNavCells;
        const std::array<std::array<int, 2>, 4> steps{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};
        for (const auto& [dr, dc] : steps) {
            const int r = row + dr, c = column + dc;
            if (r < 0 || c < 0 || r >= kNavCells || c >= kNavCells)
                continue;
            const int next = r * kNavCells + c;
            if (open[next] && !reached[next]) {
                reached[next] = true;
                queue.push_back(next);
            }
        }
    }
    return reached;
}

// Smooth noise in [0, 1]: bilinear, smoothstepped values on a lattice of `cell` pixels.
float ValueNoise(float x, float y, float cell, uint32_t seed)
{
    const float fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    float tx = fx - float(ix), ty = fy - float(iy);
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [seed](int a, int b) { return float(Hash(uint32_t(a), uint32_t(b), seed) % 1000) / 999.0f; };
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

Rgba Mix(Rgba a, Rgba b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(float(x) + (float(y) - float(x)) * t + 0.5f); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// 1 inside, 0 beyond `edge` outside a border at distance `limit`.
float Inside(float distance, float limit, float edge) { return std::clamp((limit - distance) / edge, 0.0f, 1.0f); }

// The ground's colour at p; (fx, fy) place p on the 1024-pixel ground texture (noise is laid
// out in its pixels) and (px, py) pick the scattered stones.
Rgba GroundColour(const MapLayout& layout, Vec3 p, float fx, float fy, int px, int py)
{
    const Rgba grass{74, 122, 52, 255}, grassLight{98, 140, 60, 255}, jungle{44, 86, 40, 255};
    const Rgba dirt{156, 128, 86, 255}, dirtDark{120, 96, 64, 255}, stone{176, 170, 156, 255};
    const Rgba water{38, 96, 150, 255}, deepWater{26, 70, 122, 255}, sand{170, 156, 110, 255};
    const Rgba soil{52, 58, 34, 255};
    const Rgba plazaA{86, 104, 160, 255}, plazaB{158, 84, 74, 255}, rim{214, 206, 184, 255};
    // Grass: two tones in broad patches, darker away from the lanes (the jungle).
    Rgba c = Mix(grass, grassLight, ValueNoise(fx, fy, 48, 1) * 0.8f);
    c = Mix(c, jungle, ValueNoise(fx, fy, 3, 5) * 0.3f); // grain, smooth enough to pack well
    const float toLane = ToLanes(layout, p);
    c = Mix(c, jungle, Inside(-toLane, -(kLaneHalfWidth + 320), 260) * 0.85f);
    // Dark soil under every rock and tree.
    for (const Obstacle& o : layout.obstacles) {
        const float d = Length(p - o.centre);
        if (d < o.radius + 60)
            c = Mix(c, soil, Inside(d, o.radius + 40, 50) * 0.8f);
    }
    // The river: sandy banks, water darker in the middle.
    const float toRiver = Distance(p, layout.river);
    c = Mix(c, sand, Inside(toRiver, kRiverHalfWidth + 30, 25));
    c = Mix(c, water, Inside(toRiver, kRiverHalfWidth, 15));
    c = Mix(c, deepWater, Inside(toRiver, kRiverHalfWidth * 0.55f, 60) * (0.6f + 0.4f * ValueNoise(fx, fy, 12, 2)));
    // Lanes: a dirt path with worn, darker edges and scattered stones.
    const float wear = ValueNoise(fx, fy, 10, 3);
    c = Mix(c, dirtDark, Inside(toLane, kLaneHalfWidth + 10, 30));
    c = Mix(c, dirt, Inside(toLane, kLaneHalfWidth - 25, 40) * (0.75f + 0.25f * wear));
    if (toLane < kLaneHalfWidth - 20 && Hash(uint32_t(px), uint32_t(py), 4) % 97 == 0)
        c = Mix(c, stone, 0.6f);
    // Bases: a paved plaza in the team's colour with a light rim and a star in the middle.
    for (int team = 0; team < 2; ++team) {
        const Vec3 centre = team == 0 ? kBaseA : kBaseB;
        const Vec3 d = p - centre;
        const float r = Length(d);
        if (r > kBaseRadius + 40)
            continue;
        const bool joint = std::fmod(std::fabs(d.x) + 1000, 120) < 8 || std::fmod(std::fabs(d.z) + 1000, 120) < 8;
        Rgba paved = Mix(team == 0 ? plazaA : plazaB, {40, 40, 48, 255}, joint ? 0.35f : 0.1f * wear);
        const float angle = std::atan2(d.z, d.x);
        const float star = 260 * (0.55f + 0.45f * std::cos(5 * angle));
        if (r < star && r > star - 40)
            paved = Mix(paved, rim, 0.7f);
        c = Mix(c, paved, Inside(r, kBaseRadius, 20));
        c = Mix(c, rim, Inside(std::fabs(r - kBaseRadius + 20), 22, 6));
    }
    return c;
}

constexpr int kGroundTextureSize = 1024;

std::vector<uint8_t> GroundTexture(const MapLayout& layout)
{
    constexpr int size = kGroundTextureSize;
    const float unitsPerPixel = kMapSize / size;
    Image image(size, size, {74, 122, 52, 255});
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const Vec3 p{(float(px) + 0.5f) * unitsPerPixel, 0, -(float(py) + 0.5f) * unitsPerPixel};
            image.Set(px, py, GroundColour(layout, p, float(px), float(py), px, py));
        }
    }
    return image.EncodePng();
}

// A fir: trunk and three cones, `segments` round (fewer for the scenery).
void AddTree(Mesh& mesh, Vec3 base, float scale, int leaves, int segments = 10)
{
    mesh.AddFrustum(base, 20 * scale, 13 * scale, 0, 130 * scale, std::max(5, segments - 2), 0, Swatch(0));
    const float tiers[3][3] = {{110, 90, 270}, {85, 200, 370}, {55, 300, 460}}; // radius, bottom, top
    for (const auto& tier : tiers)
        mesh.AddFrustum(base, tier[0] * scale, 0, tier[1] * scale, tier[2] * scale, segments, 0, Swatch(leaves));
}

// Scenery around the playing field, so the camera never looks past the map's edge into
// nothing: a dark forest floor out to 2500 units and rows of firs on it.
Mesh BuildSurroundings()
{
    constexpr float kReach = 2500;
    Mesh scenery;
    const UvRect floor{Swatch(4).u0 + 0.05f, Swatch(4).v0 + 0.1f, Swatch(4).u0 + 0.05f, Swatch(4).v0 + 0.1f};
    scenery.AddGroundGrid(-kReach, kMapSize + kReach, 0, kReach, 0, 1, floor);
    scenery.AddGroundGrid(-kReach, kMapSize + kReach, -kMapSize - kReach, -kMapSize, 0, 1, floor);
    scenery.AddGroundGrid(-kReach, 0, -kMapSize, 0, 0, 1, floor);
    scenery.AddGroundGrid(kMapSize, kMapSize + kReach, -kMapSize, 0, 0, 1, floor);
    for (int side = 0; side < 4; ++side) {
        for (const float out : {200.0f, 540.0f, 900.0f}) {
            // Each row runs past the corners so the corners are wooded too.
            for (float t = -out; t < kMapSize + out; t += 330) {
                const uint32_t seed = Hash(uint32_t(side * 7 + int(out)), uint32_t(t + 2000), 0x5CE7E);
                const float along = t + (Unit(seed, 1) - 0.5f) * 160;
                const float away = out + (Unit(seed, 2) - 0.5f) * 120;
                const Vec3 at = side == 0   ? Vec3{along, 0, away}
                                : side == 1 ? Vec3{kMapSize + away, 0, -along}
                                : side == 2 ? Vec3{kMapSize - along, 0, -kMapSize - away}
                                            : Vec3{-away, 0, -kMapSize + along};
                AddTree(scenery, at, 0.8f + 0.35f * Unit(seed, 3), Unit(seed, 4) < 0.5f ? 1 : 3, 7);
            }
        }
    }
    return scenery;
}

void AddRock(Mesh& mesh, Vec3 centre, float radius, uint32_t seed)
{
    const size_t firstVertex = mesh.vertices.size(), firstIndex = mesh.indices.size();
    mesh.AddSphere({0, 0, 0}, 1, 4, 7, 0, Swatch(2));
    const float yaw = 2 * kPi * Unit(seed, 7);
    const Vec3 stretch{radius, radius * (0.55f + 0.25f * Unit(seed, 8)), radius * (0.75f + 0.2f * Unit(seed, 9))};
    mesh.Deform(firstVertex, [&](Vec3 p) {
        // Bumps keyed on the rounded position, so the sphere's seam stays closed.
        const float bump = 0.82f + 0.3f * Unit(Hash(uint32_t(std::lround(p.x * 100) + 1000), uint32_t(std::lround(p.y * 100) + 1000),
                                                    uint32_t(std::lround(p.z * 100) + 1000) ^ seed), 0);
        const Vec3 s{p.x * stretch.x * bump, p.y * stretch.y * bump, p.z * stretch.z * bump};
        const float y = std::max(s.y, -0.2f * stretch.y); // flat underside, slightly sunk
        return Vec3{centre.x + s.x * std::cos(yaw) - s.z * std::sin(yaw), y + 0.15f * stretch.y,
                    centre.z + s.x * std::sin(yaw) + s.z * std::cos(yaw)};
    });
    mesh.Facet(firstVertex, firstIndex);
}

Mesh BuildProps(const MapLayout& layout)
{
    Mesh props;
    for (const Obstacle& o : layout.obstacles) {
        if (o.kind == Obstacle::Trees) {
            // One tree for a small footprint, three for a jungle clump.
            const int count = o.radius < 110 ? 1 : 3;
            for (int i = 0; i < count; ++i) {
                const float angle = 2 * kPi * (float(i) / float(count) + Unit(o.seed, 10));
                const float reach = count == 1 ? 0 : o.radius * 0.5f;
                const Vec3 at = o.centre + Vec3{std::cos(angle) * reach, 0, std::sin(angle) * reach};
                const float scale = (count == 1 ? 0.8f : 0.85f) + 0.25f * Unit(o.seed, 11 + uint32_t(i));
                AddTree(props, at, scale, Unit(o.seed, 20 + uint32_t(i)) < 0.5f ? 1 : 3);
            }
        } else {
            AddRock(props, o.centre + Vec3{o.radius * 0.15f, 0, 0}, o.radius * 0.8f, o.seed);
            const float angle = 2 * kPi * Unit(o.seed, 12);
            AddRock(props, o.centre + Vec3{std::cos(angle) * o.radius * 0.55f, 0, std::sin(angle) * o.radius * 0.55f},
                    o.radius * 0.45f, o.seed + 1);
        }
    }
    return props;
}

} // namespace

float Distance(Vec3 p, const Segment& segment)
{
    const Vec3 d = segment.b - segment.a;
    const float length2 = d.x * d.x + d.z * d.z;
    const float u = length2 > 0 ? std::clamp(((p.x - segment.a.x) * d.x + (p.z - segment.a.z) * d.z) / length2, 0.0f, 1.0f) : 0;
    return Length(segment.a + d * u - p);
}

bool MapLayout::Walkable(Vec3 p) const
{
    if (p.x < 0 || p.x >= kMapSize || p.z > 0 || p.z <= -kMapSize)
        return false;
    const int column = int(p.x / kNavCell), row = int(-p.z / kNavCell);
    return walkable[size_t(row) * kNavCells + size_t(column)];
}

const MapLayout& Layout()
{
    static const MapLayout layout = [] {
        MapLayout l;
        l.lanes = {{kBaseA, kBaseB}, {kBaseA, kTopCorner}, {kTopCorner, kBaseB}, {kBaseA, kBottomCorner}, {kBottomCorner, kBaseB}};
        l.river = {{0, 0, 0}, {kMapSize, 0, -kMapSize}};
        l.obstacles = PlaceObstacles(l);
        l.walkable = WalkableCells(l.obstacles);
        return l;
    }();
    return layout;
}

ModelDesc BuildMap()
{
    const MapLayout& layout = Layout();
    ModelDesc model;
    model.name = "map1";
    model.mesh.AddGroundGrid(0, kMapSize, -kMapSize, 0, 0, 12, {0, 0, 1, 1});
    model.texturePng = GroundTexture(layout);
    const std::vector<Rgba> colours = {{96, 70, 46, 255}, {34, 84, 42, 255}, {128, 124, 116, 255}, {52, 104, 48, 255},
                                       {34, 50, 26, 255}};
    std::vector<uint8_t> propsTexture = SwatchTexture(colours, 61);
    model.surfaces.push_back({BuildProps(layout), propsTexture});
    model.surfaces.push_back({BuildSurroundings(), propsTexture});
    return model;
}

std::vector<uint8_t> BuildMinimapPicture()
{
    constexpr int size = 256;
    constexpr int samples = 2; // a side, per pixel
    const MapLayout& layout = Layout();
    // The walkable cells' bounds: the corners the navigation mesh's vertices span.
    int minColumn = kNavCells, maxColumn = -1, minRow = kNavCells, maxRow = -1;
    for (int row = 0; row < kNavCells; ++row)
        for (int column = 0; column < kNavCells; ++column)
            if (layout.walkable[size_t(row) * kNavCells + size_t(column)]) {
                minColumn = std::min(minColumn, column);
                maxColumn = std::max(maxColumn, column);
                minRow = std::min(minRow, row);
                maxRow = std::max(maxRow, row);
            }
    const float minX = float(minColumn) * kNavCell, maxX = float(maxColumn + 1) * kNavCell;
    const float maxZ = -float(minRow) * kNavCell, minZ = -float(maxRow + 1) * kNavCell;
    // The square around them, centred: the client maps its minimap onto the same square.
    const float side = std::max({maxX - minX, maxZ - minZ, 1.0f});
    const float left = (minX + maxX - side) * 0.5f, far = (minZ + maxZ - side) * 0.5f;

    // The map model's colours: forest floor beyond the field, leaves and rocks on top of it.
    const Rgba floor{34, 50, 26, 255}, leaves{34, 84, 42, 255}, leavesLight{52, 104, 48, 255}, rock{128, 124, 116, 255};
    const Rgba teamColour[2] = {{60, 110, 235, 255}, {225, 60, 48, 255}};
    const float unitsPerTexel = kMapSize / kGroundTextureSize;
    auto colourAt = [&](Vec3 p) {
        if (p.x < 0 || p.x > kMapSize || p.z > 0 || p.z < -kMapSize)
            return floor;
        const float fx = p.x / unitsPerTexel - 0.5f, fy = -p.z / unitsPerTexel - 0.5f;
        Rgba c = GroundColour(layout, p, fx, fy, int(fx + 0.5f), int(fy + 0.5f));
        // The tops of the trees and rocks over their footprints.
        for (const Obstacle& o : layout.obstacles) {
            const float d = Length(p - o.centre);
            if (d < o.radius)
                c = Mix(c, o.kind == Obstacle::Rocks ? rock : Unit(o.seed, 20) < 0.5f ? leaves : leavesLight,
                        Inside(d, o.radius * 0.85f, 20));
        }
        // Each base ringed in its team's colour, so that it stands out at this scale.
        for (int team = 0; team < 2; ++team) {
            const float r = Length(p - (team == 0 ? kBaseA : kBaseB));
            c = Mix(c, teamColour[team], Inside(std::fabs(r - kBaseRadius - 10), 45, 15));
        }
        return c;
    };

    Image image(size, size, floor);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int sum[3] = {0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // Row 0 is the far side (the smallest z), as the camera looks at the map.
                    const float u = (float(px) + (float(sx) + 0.5f) / samples) / size;
                    const float v = (float(py) + (float(sy) + 0.5f) / samples) / size;
                    const Rgba c = colourAt({left + u * side, 0, far + v * side});
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            constexpr int n = samples * samples;
            image.Set(px, py, {uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n), uint8_t((sum[2] + n / 2) / n), 255});
        }
    }
    return image.EncodePng();
}

std::string BuildNavMesh()
{
    const MapLayout& layout = Layout();
    std::string text = "# walkable ground of map1: vertices (x y z), then triangles over them\n";
    // Corner vertices are numbered as they are first needed, so every line stays valid.
    std::vector<int> corner((kNavCells + 1) * (kNavCells + 1), -1);
    int vertices = 0;
    char line[96];
    auto vertex = [&](int column, int row) {
        int& index = corner[size_t(row) * (kNavCells + 1) + size_t(column)];
        if (index < 0) {
            std::snprintf(line, sizeof line, "v %g 0 %g\n", double(float(column) * kNavCell), double(-float(row) * kNavCell) + 0.0);
            text += line;
            index = vertices++;
        }
        return index;
    };
    for (int row = 0; row < kNavCells; ++row) {
        for (int column = 0; column < kNavCells; ++column) {
            if (!layout.walkable[size_t(row) * kNavCells + size_t(column)])
                continue;
            // Counter-clockwise seen from above, as the ground.
            const int a = vertex(column, row), b = vertex(column + 1, row);
            const int c = vertex(column + 1, row + 1), d = vertex(column, row + 1);
            std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d);
            text += line;
        }
    }
    return text;
}

} // namespace ContentGen

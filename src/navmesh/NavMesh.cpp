// Navigation mesh: ".nvm" parsing, triangle adjacency and the walkable-cell grid.
#include "navmesh/NavMesh.h"

#include "common/Convert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

namespace Dravo {

namespace {

// Process-wide triangle id counter: every triangle ever created takes the next number, across
// loads and matches. Counted in unsigned arithmetic so that it wraps instead of overflowing.
std::uint32_t gNextTriangleId = 0;

std::int32_t TakeTriangleId()
{
    return static_cast<std::int32_t>(gNextTriangleId++);
}

// ---- Parsing ------------------------------------------------------------------------------

std::vector<std::string> SplitAtSpaces(const std::string& line)
{
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (true) {
        std::size_t space = line.find(' ', start);
        if (space == std::string::npos) {
            tokens.push_back(line.substr(start));
            return tokens;
        }
        tokens.push_back(line.substr(start, space - start));
        start = space + 1;
    }
}


std::string LineName(std::size_t lineNumber)
{
    return "navigation mesh line <" + std::to_string(lineNumber) + ">";
}

NavTriangle MakeTriangle(const NavPoint& a, const NavPoint& b, const NavPoint& c)
{
    NavTriangle triangle;
    triangle.id = TakeTriangleId();
    triangle.corner0 = a;
    triangle.corner1 = b;
    triangle.corner2 = c;
    triangle.centroid = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    return triangle;
}

// ---- Adjacency ----------------------------------------------------------------------------

bool SamePoint(const NavPoint& a, const NavPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

const NavPoint& Corner(const NavTriangle& t, int i)
{
    return i == 0 ? t.corner0 : (i == 1 ? t.corner1 : t.corner2);
}

// Number of (corner of s, corner of t) pairs at exactly the same position.
int CountSharedCorners(const NavTriangle& s, const NavTriangle& t)
{
    int count = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            count += SamePoint(Corner(s, i), Corner(t, j)) ? 1 : 0;
    return count;
}

void ComputeAdjacencyQuadratic(std::vector<NavTriangle>& triangles)
{
    for (std::size_t s = 0; s < triangles.size(); ++s)
        for (std::size_t t = 0; t < triangles.size(); ++t)
            if (s != t && CountSharedCorners(triangles[s], triangles[t]) >= 2)
                triangles[s].neighbours.push_back(triangles[t].id);
}

// Hash of a corner position under ==: -0 and +0 hash alike (coordinates are finite).
struct PointHash {
    std::size_t operator()(const NavPoint& p) const
    {
        auto bits = [](float v) { return std::size_t{std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v)}; };
        std::size_t h = bits(p.x);
        h = h * 0x9E3779B97F4A7C15ull + bits(p.y);
        h = h * 0x9E3779B97F4A7C15ull + bits(p.z);
        return h ^ (h >> 29);
    }
};
struct PointEqual {
    bool operator()(const NavPoint& a, const NavPoint& b) const { return SamePoint(a, b); }
};

// Refuses a mesh whose corners at shared positions pair up more than kMaxCornerPairs times
// (the sum over positions of the corners there, squared), before either build does that work.
void CheckCornerPairs(const std::vector<NavTriangle>& triangles)
{
    std::unordered_map<NavPoint, std::int64_t, PointHash, PointEqual> corners;
    corners.reserve(triangles.size() * 2);
    for (const NavTriangle& t : triangles)
        for (int i = 0; i < 3; ++i)
            ++corners[Corner(t, i)];
    std::int64_t pairs = 0;
    for (const auto& [point, count] : corners)
        pairs += count * count;
    if (pairs > NavMesh::kMaxCornerPairs)
        throw std::runtime_error("navigation mesh pairs " + std::to_string(pairs) +
                                 " corners at shared positions (at most " + std::to_string(NavMesh::kMaxCornerPairs) +
                                 "): triangles stacked on one edge or fanned around one point");
}

// Same result as the quadratic pass: for each triangle, every other triangle with at least
// two equal corner pairs, in file order. Corners at one position form a group; counting the
// group members of s's three corners gives the same pair counts.
void ComputeAdjacencyFast(std::vector<NavTriangle>& triangles)
{
    const std::size_t n = triangles.size();
    std::unordered_map<NavPoint, std::uint32_t, PointHash, PointEqual> groupOf;
    groupOf.reserve(n * 2);
    std::vector<std::vector<std::uint32_t>> groups; // triangle index per corner occurrence
    std::vector<std::uint32_t> cornerGroup(n * 3);
    for (std::size_t s = 0; s < n; ++s) {
        for (int i = 0; i < 3; ++i) {
            auto [it, inserted] = groupOf.try_emplace(Corner(triangles[s], i), static_cast<std::uint32_t>(groups.size()));
            if (inserted)
                groups.emplace_back();
            groups[it->second].push_back(static_cast<std::uint32_t>(s));
            cornerGroup[s * 3 + i] = it->second;
        }
    }

    std::vector<int> counts(n, 0);
    std::vector<std::uint32_t> touched;
    for (std::size_t s = 0; s < n; ++s) {
        touched.clear();
        for (int i = 0; i < 3; ++i) {
            for (std::uint32_t t : groups[cornerGroup[s * 3 + i]]) {
                if (counts[t]++ == 0)
                    touched.push_back(t);
            }
        }
        std::sort(touched.begin(), touched.end());
        for (std::uint32_t t : touched) {
            if (t != s && counts[t] >= 2)
                triangles[s].neighbours.push_back(triangles[t].id);
            counts[t] = 0;
        }
    }
}

// ---- Grid ---------------------------------------------------------------------------------

// Whether the cell centre (cx, cz) lies in the triangle in the x-z plane; edges count as inside.
bool ContainsCentre(const NavTriangle& t, float cx, float cz)
{
    const NavPoint& a = t.corner0;
    const NavPoint& b = t.corner1;
    const NavPoint& c = t.corner2;
    float d1 = (cx - b.x) * (a.z - b.z) - (cz - b.z) * (a.x - b.x);
    float d2 = (cx - c.x) * (b.z - c.z) - (cz - c.z) * (b.x - c.x);
    float d3 = (cx - a.x) * (c.z - a.z) - (cz - a.z) * (c.x - a.x);
    bool hasNegative = d1 < 0 || d2 < 0 || d3 < 0;
    bool hasPositive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(hasNegative && hasPositive);
}

// The cells a triangle may mark: rows i0..i1, columns j0..j1 (empty when i0 > i1 or j0 > j1).
struct CellWindow {
    std::int32_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
    bool Holds(std::int32_t i, std::int32_t j) const { return i0 <= i && i <= i1 && j0 <= j && j <= j1; }
};

// The cells whose centres lie within the triangle's bounds widened by one cell (50 units).
// Rounding only ever calls a centre near the triangle "inside", except for a thin or collinear
// triangle, whose float test may accept centres along its whole line: the window bounds both.
CellWindow WindowOf(const NavGrid& grid, const NavTriangle& t)
{
    const double margin = 50;
    auto clampIndex = [](double v, std::int32_t count) {
        return static_cast<std::int32_t>(std::clamp(v, -1.0, double(count)));
    };
    double x0 = std::min({t.corner0.x, t.corner1.x, t.corner2.x}) - margin;
    double x1 = std::max({t.corner0.x, t.corner1.x, t.corner2.x}) + margin;
    double z0 = std::min({t.corner0.z, t.corner1.z, t.corner2.z}) - margin;
    double z1 = std::max({t.corner0.z, t.corner1.z, t.corner2.z}) + margin;
    // centre x = minX + 50 j + 25, centre z = maxZ - 50 i - 25
    CellWindow w;
    w.j0 = std::max(0, clampIndex(std::ceil((x0 - grid.minX - 25) / 50), grid.columns));
    w.j1 = std::min(grid.columns - 1, clampIndex(std::floor((x1 - grid.minX - 25) / 50), grid.columns));
    w.i0 = std::max(0, clampIndex(std::ceil((grid.maxZ - 25 - z1) / 50), grid.rows));
    w.i1 = std::min(grid.rows - 1, clampIndex(std::floor((grid.maxZ - 25 - z0) / 50), grid.rows));
    return w;
}

void MarkWalkableQuadratic(NavGrid& grid, const std::vector<NavTriangle>& triangles)
{
    std::vector<CellWindow> windows;
    windows.reserve(triangles.size());
    for (const NavTriangle& t : triangles)
        windows.push_back(WindowOf(grid, t));
    for (std::int32_t i = 0; i < grid.rows; ++i) {
        for (std::int32_t j = 0; j < grid.columns; ++j) {
            NavNode& node = grid.cells[std::size_t(i) * grid.columns + j];
            for (std::size_t k = 0; k < triangles.size() && !node.walkable; ++k)
                node.walkable = windows[k].Holds(i, j) && ContainsCentre(triangles[k], node.x + 25, node.z - 25);
        }
    }
}

// Each triangle tests only the cells of its window: the work follows the triangles' bounds,
// not the grid's size.
void MarkWalkableFast(NavGrid& grid, const std::vector<NavTriangle>& triangles)
{
    for (const NavTriangle& t : triangles) {
        const CellWindow w = WindowOf(grid, t);
        for (std::int32_t i = w.i0; i <= w.i1; ++i) {
            for (std::int32_t j = w.j0; j <= w.j1; ++j) {
                NavNode& node = grid.cells[std::size_t(i) * grid.columns + j];
                if (!node.walkable && ContainsCentre(t, node.x + 25, node.z - 25))
                    node.walkable = true;
            }
        }
    }
}

// A grid size for error text: whole numbers as such, huge or infinite ones as "2e+19" / "inf".
std::string SizeText(double count)
{
    if (count <= 1e15)
        return std::to_string(static_cast<std::int64_t>(count));
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", count);
    return text;
}

} // namespace

std::int32_t PeekNextTriangleId()
{
    return static_cast<std::int32_t>(gNextTriangleId);
}

// ---- NavMesh ------------------------------------------------------------------------------

void NavMesh::Load(const std::list<std::string>& lines, NavBuild build)
{
    triangles_.clear();
    std::vector<NavPoint> vertices;
    std::vector<NavTriangle> triangles;
    std::size_t lineNumber = 0;
    for (const std::string& line : lines) {
        ++lineNumber;
        std::vector<std::string> tokens = SplitAtSpaces(line);
        const bool isVertex = tokens[0] == "v";
        if (!isVertex && tokens[0] != "f")
            continue;
        if (tokens.size() < 4)
            throw std::runtime_error(LineName(lineNumber) + ": \"" + tokens[0] + "\" needs three numbers");
        if (isVertex) {
            NavPoint p{StringToFloat(tokens[1]), StringToFloat(tokens[2]), StringToFloat(tokens[3])};
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                throw std::runtime_error(LineName(lineNumber) + ": vertex coordinates must be finite");
            vertices.push_back(p);
            continue;
        }
        int index[3] = {StringToInt(tokens[1]), StringToInt(tokens[2]), StringToInt(tokens[3])};
        for (int k : index) {
            if (k < 0 || std::size_t(k) >= vertices.size())
                throw std::runtime_error(LineName(lineNumber) + ": face names vertex <" + std::to_string(k) +
                                         "> but " + std::to_string(vertices.size()) + " are defined before it");
        }
        triangles.push_back(MakeTriangle(vertices[index[0]], vertices[index[1]], vertices[index[2]]));
    }
    CheckCornerPairs(triangles);
    if (build == NavBuild::Fast)
        ComputeAdjacencyFast(triangles);
    else
        ComputeAdjacencyQuadratic(triangles);
    triangles_ = std::move(triangles);
}

// ---- NavGrid ------------------------------------------------------------------------------

std::optional<std::int32_t> NavGrid::FindCell(float x, float z) const
{
    if (!(x >= minX) || !(z <= maxZ))
        return std::nullopt;
    double j = std::floor((double(x) - minX) / 50);
    double i = std::floor((double(maxZ) - z) / 50);
    if (j >= columns || i >= rows)
        return std::nullopt;
    return static_cast<std::int32_t>(i) * columns + static_cast<std::int32_t>(j);
}

NavPoint NavGrid::CellCentre(std::int32_t index) const
{
    const NavNode& node = cells.at(std::size_t(index));
    return {node.x + 25, 0, node.z - 25};
}

NavGrid BuildNavGrid(const NavMesh& mesh, NavBuild build)
{
    NavGrid grid;
    const std::vector<NavTriangle>& triangles = mesh.Triangles();
    if (triangles.empty())
        return grid;

    float minX = 100000, maxX = -100000, minZ = 100000, maxZ = -100000;
    for (const NavTriangle& t : triangles) {
        for (int i = 0; i < 3; ++i) {
            const NavPoint& p = Corner(t, i);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
    }
    const float width = maxX - minX, depth = minZ - maxZ;
    // Columns and rows bounded in double before any conversion or allocation: the file is
    // untrusted, and a float width may be up to infinity.
    const double columns = std::floor(double(width) / 50), rows = std::floor(double(-depth) / 50);
    const double side = double(NavGrid::kMaxGridSide), all = double(NavGrid::kMaxGridCells);
    if (!(columns <= side && rows <= side && columns * rows <= all))
        throw std::runtime_error("navigation grid of " + SizeText(columns) + " x " + SizeText(rows) +
                                 " cells is too large (at most " + std::to_string(NavGrid::kMaxGridSide) +
                                 " a side and " + std::to_string(NavGrid::kMaxGridCells) + " in all)");
    grid.width = static_cast<std::int32_t>(width);
    grid.depth = static_cast<std::int32_t>(depth);
    grid.columns = std::max(0, grid.width / 50);
    grid.rows = std::abs(grid.depth / 50);
    if (grid.columns == 0)
        grid.rows = 0;
    grid.minX = minX;
    grid.maxZ = maxZ;

    grid.cells.resize(std::size_t(grid.columns) * std::size_t(grid.rows));
    for (std::int32_t i = 0; i < grid.rows; ++i) {
        for (std::int32_t j = 0; j < grid.columns; ++j) {
            NavNode& node = grid.cells[std::size_t(i) * grid.columns + j];
            node.x = float(j * 50) + minX;
            node.z = float(i * -50) + maxZ;
            if (j > 0)
                node.neighbours.push_back(i * grid.columns + j - 1);
            if (i > 0)
                node.neighbours.push_back((i - 1) * grid.columns + j);
            if (i + 1 < grid.rows)
                node.neighbours.push_back((i + 1) * grid.columns + j);
            if (j + 1 < grid.columns)
                node.neighbours.push_back(i * grid.columns + j + 1);
        }
    }
    if (build == NavBuild::Fast)
        MarkWalkableFast(grid, triangles);
    else
        MarkWalkableQuadratic(grid, triangles);
    return grid;
}

} // namespace Dravo

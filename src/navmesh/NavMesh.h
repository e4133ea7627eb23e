// The navigation mesh of the map: triangles read from ".nvm" text with their edge
// neighbours, and the 50-unit grid of walkable cells rasterised from them.
// Limits: finite coordinates only; at most kMaxCornerPairs corner pairs; a grid of at most
// kMaxGridSide cells a side and kMaxGridCells cells in all.
#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace Dravo {

struct NavPoint {
    float x = 0, y = 0, z = 0;
};

struct NavTriangle {
    std::int32_t id = 0;           // from the program-wide triangle counter
    NavPoint centroid;             // (corner0 + corner1 + corner2) / 3
    NavPoint corner0, corner1, corner2;
    std::vector<std::int32_t> neighbours; // ids of triangles sharing an edge, in file order
};

// How adjacency and walkable cells are found. Both give the same result: Fast looks up shared
// corners in a hash of corner positions and visits only the cells of each triangle's window
// (see BuildNavGrid); Quadratic compares every pair (kept to check the fast one against).
enum class NavBuild { Fast, Quadratic };

// Next id the triangle counter hands out. The counter is process-wide and never reset, so the
// ids of a second load continue after those of the first.
std::int32_t PeekNextTriangleId();

class NavMesh {
public:
    // Finding adjacency pairs up the triangle corners at each position: n triangles stacked on
    // one edge, or fanned around one point, cost n * n. A ground has a few triangles at a
    // corner (the game's map: 45,628 pairs in all, at most 6 corners at a position).
    static constexpr std::int64_t kMaxCornerPairs = 4'000'000;

    // Replaces the triangles with those of `lines` ("v x y z" and "f a b c"; other first
    // fields are ignored), then computes adjacency. Throws std::invalid_argument "invalid stof
    // argument" / "invalid stoi argument" and std::out_of_range "stof argument out of range" /
    // "stoi argument out of range" for numbers that do not convert, and std::runtime_error
    // naming the line for a short line, a face naming an undefined vertex or a non-finite
    // coordinate, or "navigation mesh pairs <n> corners at shared positions (at most 4000000)"
    // beyond kMaxCornerPairs. On a throw the mesh is left empty.
    void Load(const std::list<std::string>& lines, NavBuild build = NavBuild::Fast);

    const std::vector<NavTriangle>& Triangles() const { return triangles_; }

private:
    std::vector<NavTriangle> triangles_; // file order
};

// The indices of the cells beside one cell, at most four, held in the cell itself: a grid of
// 250,000 cells is one allocation, not one a cell. Reads like a vector.
class NavNeighbours {
public:
    using value_type = std::int32_t;
    using size_type = std::size_t;
    using const_iterator = const std::int32_t*;
    using iterator = const_iterator;

    // Appends a neighbour; a cell has at most four.
    void push_back(std::int32_t index)
    {
        assert(count_ < indices_.size());
        indices_[count_++] = index;
    }
    const_iterator begin() const { return indices_.data(); }
    const_iterator end() const { return indices_.data() + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::int32_t operator[](std::size_t i) const { return indices_[i]; }

private:
    std::array<std::int32_t, 4> indices_{};
    std::uint8_t count_ = 0;
};

struct NavNode {
    float x = 0, z = 0;   // the cell's corner (smallest x, largest z)
    bool walkable = false;
    bool open = true;     // always true; kept for those who walk the grid
    NavNeighbours neighbours; // left, previous row, next row, right (when inside)
};

// Cells of 50 units; row i covers z from maxZ - 50 i down to maxZ - 50 (i + 1), column j
// covers x from minX + 50 j to minX + 50 (j + 1). Cell (i, j) is cells[i * columns + j].
struct NavGrid {
    // What a map can be: 1000 cells (50,000 units) a side and 250,000 cells in all, against
    // the game's 120 x 120 (6,000 units a side), so that any file builds in milliseconds.
    static constexpr std::int64_t kMaxGridSide = 1'000;
    static constexpr std::int64_t kMaxGridCells = 250'000;

    std::int32_t width = 0;   // (int)(maxX - minX)
    std::int32_t depth = 0;   // (int)(minZ - maxZ), zero or negative
    std::int32_t originOffsetX = 0, originOffsetZ = 0;
    std::int32_t cellSizeX = 50, cellSizeZ = -50;
    std::int32_t columns = 0; // width / 50
    std::int32_t rows = 0;    // |depth / 50|
    float minX = 0, maxZ = 0; // grid origin: the corner of cell (0, 0)
    std::vector<NavNode> cells;

    // Index of the cell holding world point (x, z), or nullopt outside the grid.
    std::optional<std::int32_t> FindCell(float x, float z) const;
    // Centre of cell `index` in world units (x, z).
    NavPoint CellCentre(std::int32_t index) const;
};

// Rasterises `mesh` into a grid: a cell is walkable when its centre lies in a triangle (edges
// included) and within that triangle's window, its bounds widened by one cell; the window keeps
// a thin or collinear triangle, which rounding may call "containing" its whole line, to its
// own area. An empty mesh gives an empty grid. Throws std::runtime_error "navigation grid of
// <c> x <r> cells is too large (at most 1000 a side and 250000 in all)" beyond the limits.
NavGrid BuildNavGrid(const NavMesh& mesh, NavBuild build = NavBuild::Fast);

} // namespace Dravo

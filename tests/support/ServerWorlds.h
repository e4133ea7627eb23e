// Small worlds for the server tests: ground built from rectangles as ".nvm" lines (an open
// map, a U, columns with a gap), and the server's pathfinder over it.
#pragma once
#include <array>
#include <list>
#include <string>
#include <vector>

#include "Pathfinder.h"
#include "navmesh/NavMesh.h"

namespace Dravo::Testing {

// Axis-aligned rectangles as two triangles each, on separate vertices.
inline std::list<std::string> RectangleLines(const std::vector<std::array<float, 4>>& rects)
{
    std::list<std::string> lines;
    int base = 0;
    for (const auto& r : rects) { // x0, z0, x1, z1 with x0 < x1, z0 < z1
        lines.push_back("v " + std::to_string(r[0]) + " 0 " + std::to_string(r[1]));
        lines.push_back("v " + std::to_string(r[2]) + " 0 " + std::to_string(r[1]));
        lines.push_back("v " + std::to_string(r[0]) + " 0 " + std::to_string(r[3]));
        lines.push_back("v " + std::to_string(r[2]) + " 0 " + std::to_string(r[3]));
        lines.push_back("f " + std::to_string(base) + " " + std::to_string(base + 1) + " " + std::to_string(base + 2));
        lines.push_back("f " + std::to_string(base + 1) + " " + std::to_string(base + 3) + " " + std::to_string(base + 2));
        base += 4;
    }
    return lines;
}

inline Server::Pathfinder MakePathfinder(const std::vector<std::array<float, 4>>& rects)
{
    NavMesh mesh;
    mesh.Load(RectangleLines(rects));
    return Server::Pathfinder(BuildNavGrid(mesh));
}

// The whole 6000 × 6000 map walkable, as the game's own mesh is.
inline Server::Pathfinder OpenMap()
{
    return MakePathfinder({{0, -6000, 6000, 0}});
}

} // namespace Dravo::Testing

// A generated ".nvm" text for comparing the fast and quadratic navigation builds: a jittered
// grid of quads sharing their corners, with holes, thin slivers, a collinear triangle, a
// duplicated triangle and corners at -0 next to +0.
#pragma once
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

namespace Dravo::Testing {

// About 2 × quads × quads triangles over [0, quads × 100] × [-quads × 100, 0].
inline std::list<std::string> GenerateNavMeshLines(int quads, std::uint32_t seed = 12345)
{
    std::list<std::string> lines;
    lines.push_back("# generated");
    std::uint32_t state = seed;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) & 0xFFFF;
    };
    char text[96];
    const int side = quads + 1;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            bool inner = r > 0 && c > 0 && r < quads && c < quads;
            double x = c * 100.0 + (inner ? double(next() % 61) - 30 : 0);
            double z = -r * 100.0 + (inner ? double(next() % 61) - 30 : 0);
            // The first row's z is written as -0 on every other vertex: equal to 0 under ==.
            std::snprintf(text, sizeof text, r == 0 && c % 2 ? "v %.3f 0 -0" : "v %.3f 0 %.3f", x, z);
            lines.push_back(text);
        }
    }
    int vertexCount = side * side;
    for (int r = 0; r < quads; ++r) {
        for (int c = 0; c < quads; ++c) {
            if (next() % 50 == 0)
                continue; // a hole
            int a = r * side + c, b = a + 1, d = a + side, e = d + 1;
            std::snprintf(text, sizeof text, "f %d %d %d", a, b, e);
            lines.push_back(text);
            std::snprintf(text, sizeof text, "f %d %d %d", a, e, d);
            lines.push_back(text);
            if (next() % 97 == 0)
                lines.push_back(text); // the same triangle twice
        }
    }
    // Slivers and a collinear triangle over new vertices along the grid's edges.
    auto addVertex = [&](double x, double z) {
        std::snprintf(text, sizeof text, "v %.3f 0 %.3f", x, z);
        lines.push_back(text);
        return vertexCount++;
    };
    for (int k = 0; k < 8; ++k) {
        double x = 130.0 + k * 350, z = -70.0 - k * 290;
        int a = addVertex(x, z), b = addVertex(x + 900, z - 3), c = addVertex(x + 1800, z + 1);
        std::snprintf(text, sizeof text, "f %d %d %d", a, b, c);
        lines.push_back(text);
    }
    int a = addVertex(1025, -1025), b = addVertex(1525, -1525), c = addVertex(2025, -2025);
    std::snprintf(text, sizeof text, "f %d %d %d", a, b, c);
    lines.push_back(text);
    return lines;
}

} // namespace Dravo::Testing

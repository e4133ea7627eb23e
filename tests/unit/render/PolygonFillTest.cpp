// Even-odd polygon filling: the triangles cover exactly the polygon's inside.
#include "render/PolygonFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Dravo {
namespace {

// Judges the triangle lists of TriangulateEvenOdd in two independent ways. Area adds up the
// triangles' sizes, so overlaps show as excess, while InTriangles is compared point by point with
// Inside, which applies the even-odd rule to the polygon itself. Neither is enough alone: a right
// total could cover the wrong place, and point samples do not notice a spot covered twice. The
// lists are flat, three points to a triangle.
double Area(const std::vector<Point2>& triangles)
{
    double area = 0.0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Point2 &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
        // The absolute value makes winding irrelevant; signed areas of opposite windings would
        // cancel out.
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    return area;
}

// Even-odd inside test at a point (ray to the right).
bool Inside(const std::vector<Point2>& polygon, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point2 &a = polygon[i], &b = polygon[j];
        // Counting one end of an edge and not the other makes a ray through a shared corner cross
        // once, not twice. It also skips horizontal edges before the division by b.y - a.y.
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

bool InTriangles(const std::vector<Point2>& triangles, double x, double y)
{
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Point2 &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
        // Three equal points would make all the side tests below 0, and the triangle would seem to
        // cover the whole plane.
        if ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) == 0)
            continue; // no area, covers no point
        const double d1 = (x - b.x) * (a.y - b.y) - (a.x - b.x) * (y - b.y);
        const double d2 = (x - c.x) * (b.y - c.y) - (b.x - c.x) * (y - c.y);
        const double d3 = (x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y);
        const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
        const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
        // Either winding is accepted, and a point on an edge counts as covered because a 0 is
        // neither sign.
        if (!(negative && positive))
            return true;
    }
    return false;
}

TEST(RenderPolygonFill, CoversTheEvenOddInsideExactly)
{
    struct Case {
        const char* name;
        std::vector<Point2> polygon;
        double area;
    };
    // Areas by hand: the arrow is 50 less a notch of 20, the U is 100 less a gap of 4 x 7, and the
    // bow tie is two triangles of 25. The square's path runs out to (5, 5) and back along the same
    // line, which adds nothing.
    const Case cases[] = {
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 50},
        {"concave arrow", {{0, 0}, {10, 5}, {0, 10}, {4, 5}}, 30},
        {"U shape", {{0, 0}, {3, 0}, {3, 7}, {7, 7}, {7, 0}, {10, 0}, {10, 10}, {0, 10}}, 72},
        // Pentagram: the even-odd rule leaves the inner pentagon empty.
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 50},
        {"square with repeated and collinear points",
         {{5, 5}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}},
         100},
        {"two points", {{0, 0}, {10, 10}}, 0},
        {"collinear", {{0, 0}, {5, 5}, {10, 10}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Point2> triangles;
        TriangulateEvenOdd(c.polygon, triangles);
        EXPECT_NEAR(Area(triangles), c.area, 1e-4) << c.name;
        if (c.polygon.size() < 3)
            continue;
        // Sample points off every edge, where both tests must agree.
        for (double y = -0.637; y < 11; y += 0.5)
            for (double x = -0.713; x < 11; x += 0.5)
                EXPECT_EQ(InTriangles(triangles, x, y), Inside(c.polygon, x, y)) << c.name << " at " << x << "," << y;
    }
}

TEST(RenderPolygonFill, PentagramLeavesItsCentreEmpty)
{
    std::vector<Point2> star;
    for (int i = 0; i < 5; ++i) {
        // Each step is 144 degrees, two fifths of a turn, so the edges skip a corner and cross
        // each other.
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back({static_cast<float>(50 + 40 * std::cos(angle)), static_cast<float>(50 + 40 * std::sin(angle))});
    }
    std::vector<Point2> triangles;
    TriangulateEvenOdd(star, triangles);
    // A ray from the centre crosses two edges, an even number, so the centre is outside.
    EXPECT_FALSE(InTriangles(triangles, 50, 50));
    for (double y = 5.0137; y < 95; y += 1.25)
        for (double x = 5.0291; x < 95; x += 1.25)
            EXPECT_EQ(InTriangles(triangles, x, y), Inside(star, x, y)) << x << "," << y;
}

TEST(RenderPolygonFill, NonFiniteCoordinatesDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Point2> triangles;
    // One bad coordinate discards the whole polygon, though its other points are finite.
    TriangulateEvenOdd(std::vector<Point2>{{0, 0}, {nan, 5}, {10, 10}}, triangles);
    TriangulateEvenOdd(std::vector<Point2>{{0, 0}, {5, inf}, {10, 0}}, triangles);
    EXPECT_TRUE(triangles.empty());
}

} // namespace
} // namespace Dravo

/*
 * Fills a polygon by the even-odd rule, self-crossing outlines included, and appends the result as
 * loose triangles. The heights of all vertices and of the edge crossings found cut the plane into
 * horizontal slabs, inside which those edges neither start, end nor cross. Each slab's edges are
 * sorted from left to right and paired, and each pair bounds one trapezoid. Input with fewer than
 * three points or a non-finite coordinate adds nothing.
 */
#include "render/PolygonFill.h"

#include <algorithm>
#include <cmath>

namespace Dravo {

namespace {

// Edge crossings are searched pairwise, so only up to this many edges; larger polygons are
// taken as simple.
constexpr size_t kMaxCrossingEdges = 256;

struct Edge {
    double x0, y0, x1, y1; // y0 < y1
    // Relies on y0 < y1 to avoid dividing by zero, which is why horizontal edges are left out.
    double XAt(double y) const { return x0 + (y - y0) * (x1 - x0) / (y1 - y0); }
};

// The height at which two edges cross inside both, if they do.
bool CrossingY(const Edge& a, const Edge& b, double& y)
{
    if (a.y1 <= b.y0 || b.y1 <= a.y0)
        return false;
    const double dax = a.x1 - a.x0, day = a.y1 - a.y0;
    const double dbx = b.x1 - b.x0, dby = b.y1 - b.y0;
    const double denom = dax * dby - day * dbx;
    if (denom == 0.0)
        return false;
    const double ox = b.x0 - a.x0, oy = b.y0 - a.y0;
    const double t = (ox * dby - oy * dbx) / denom;
    const double u = (ox * day - oy * dax) / denom;
    // Strict bounds skip edges that merely touch at an end; that height is a vertex's and is
    // already listed.
    if (t <= 0.0 || t >= 1.0 || u <= 0.0 || u >= 1.0)
        return false;
    y = a.y0 + t * day;
    return true;
}

} // namespace

void TriangulateEvenOdd(std::span<const Point2> polygon, std::vector<Point2>& triangles)
{
    const size_t n = polygon.size();
    if (n < 3)
        return;
    for (const Point2& p : polygon)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;

    std::vector<Edge> edges;
    std::vector<double> heights;
    edges.reserve(n);
    heights.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const Point2& a = polygon[i];
        // The index wraps, so the last point joins the first and callers need not repeat it.
        const Point2& b = polygon[(i + 1) % n];
        heights.push_back(a.y);
        if (a.y == b.y)
            continue; // horizontal edges bound slabs but never cross one
        if (a.y < b.y)
            edges.push_back({a.x, a.y, b.x, b.y});
        else
            edges.push_back({b.x, b.y, a.x, a.y});
    }
    if (edges.size() <= kMaxCrossingEdges) {
        for (size_t i = 0; i < edges.size(); ++i)
            for (size_t j = i + 1; j < edges.size(); ++j) {
                double y = 0.0;
                if (CrossingY(edges[i], edges[j], y))
                    heights.push_back(y);
            }
    }
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());

    std::vector<std::pair<double, const Edge*>> crossing;
    for (size_t k = 0; k + 1 < heights.size(); ++k) {
        const double ya = heights[k];
        const double yb = heights[k + 1];
        // Sampling halfway up avoids the slab's borders, where edges meet and their order would be
        // ambiguous.
        const double ym = 0.5 * (ya + yb);
        crossing.clear();
        for (const Edge& e : edges)
            if (e.y0 < ym && ym < e.y1)
                crossing.emplace_back(e.XAt(ym), &e);
        std::sort(crossing.begin(), crossing.end(),
                  [](const auto& l, const auto& r) { return l.first < r.first; });
        // Crossings 0 and 1 bound a filled span, 1 and 2 a hole, 2 and 3 the next filled span.
        for (size_t c = 0; c + 1 < crossing.size(); c += 2) {
            const Edge& l = *crossing[c].second;
            const Edge& r = *crossing[c + 1].second;
            // Both slab edges of a side come from the same formula, so neighbouring slabs
            // meet without gaps or overlaps.
            const Point2 tl{static_cast<float>(l.XAt(ya)), static_cast<float>(ya)};
            const Point2 tr{static_cast<float>(r.XAt(ya)), static_cast<float>(ya)};
            const Point2 br{static_cast<float>(r.XAt(yb)), static_cast<float>(yb)};
            const Point2 bl{static_cast<float>(l.XAt(yb)), static_cast<float>(yb)};
            // Where the two edges meet at a slab border, one of these triangles has no area; it is
            // still added, so each pair gives six points.
            triangles.insert(triangles.end(), {tl, tr, br, tl, br, bl});
        }
    }
}

} // namespace Dravo

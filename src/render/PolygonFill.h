// Turns a polygon into triangles that cover exactly its inside under the alternate
// (even-odd) rule; concave and self-crossing polygons included.
#pragma once
#include "render/RenderTypes.h"

#include <span>
#include <vector>

namespace Dravo {

// Appends the triangles (three points each) to `triangles`. The polygon is cut into
// trapezoids between the heights of its vertices and of its edge crossings; inside each
// slab the crossing edges pair up left to right. Fewer than 3 points, or any coordinate
// that is not a finite number, adds nothing.
void TriangulateEvenOdd(std::span<const Point2> polygon, std::vector<Point2>& triangles);

} // namespace Dravo

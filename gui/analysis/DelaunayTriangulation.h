#pragma once

#include <optional>
#include <vector>

#include "gui/analysis/CancellationCheck.h"

namespace dorvane {

// One sample handed to the triangulation; only x and y place it.
struct TriangulationPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A triangle with its circumcircle, vertices counter-clockwise.
struct CircumTriangle {
    int a = 0;
    int b = 0;
    int c = 0;
    double cx = 0.0;
    double cy = 0.0;
    double r2 = 0.0;  // squared radius
};

// The triangle of points a, b and c, reordered counter-clockwise; nothing for
// an index outside points, a degenerate (near collinear) triangle or a
// circumcircle that is not finite.
std::optional<CircumTriangle> makeCircumTriangle(const std::vector<TriangulationPoint>& points, int a, int b, int c);

// Delaunay triangulation of points by Bowyer-Watson insertion inside a
// super-triangle; triangles index into points. The points are triangulated
// in units of their extent D (the larger side of their box) around the
// box's centre, where makeCircumTriangle's tolerances and the in-circle one
// apply: a point within 1e-12 max(r2, D^2) of a circumcircle's squared
// radius lies on it, whatever the unit of the positions. A point on a
// circumcircle does not break its triangle, and ties between cocircular
// points go as if the points were inserted in index order, so the result
// does not depend on the internal insertion order. A point at the position
// of an earlier one stays out. Empty for fewer than three points, points
// without extent, or when cancelled.
std::vector<CircumTriangle> delaunayTriangulate(const std::vector<TriangulationPoint>& points,
                                                const CancellationCheck& cancelled = {});

}  // namespace dorvane

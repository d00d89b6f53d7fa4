/*
 * Checks delaunayTriangulate, makeCircumTriangle and buildDelaunayLinear against a plain
 * Bowyer-Watson insertion kept here as a reference, and against the empty-circumcircle rule
 * checked triangle by triangle. Generated point sets cover random, duplicated, lattice, collinear,
 * wobbling and grid layouts, each run through both the property check and the reference
 * comparison. Further tests pin single cases: the stored orientation and circumcentre, rejection
 * of degenerate or out-of-range triangles, cancellation through the polled callback, the merging
 * of equal positions, and splits that stay the same whatever the unit, rotation or distance from
 * the origin.
 */
#include "gui/analysis/DelaunayTriangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "gui/analysis/ScatteredGridding.h"

using namespace dorvane;

namespace {

using Points = std::vector<TriangulationPoint>;

// Plain Bowyer-Watson in index order, every triangle tested for every point,
// in units of the points' extent around the centre of their box: the rules
// the fast triangulation must reproduce triangle for triangle.
std::vector<CircumTriangle> insertInIndexOrder(const Points& points) {
    // Fewer than three points cannot make a triangle, so the reference gives nothing, as
    // delaunayTriangulate is expected to.
    const int m = static_cast<int>(points.size());
    if (m < 3) return {};
    double xmin = points[0].x, xmax = xmin, ymin = points[0].y, ymax = ymin;
    for (const auto& p : points) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const double d = std::max(xmax - xmin, ymax - ymin);
    // Written as a negation so a NaN extent also returns empty; all points at one position give d
    // = 0 and end here.
    if (!(d > 0)) return {};
    const double mx = 0.5 * (xmin + xmax), my = 0.5 * (ymin + ymax);
    Points work;
    // After this shift and scale every point lies within [-0.5, 0.5] on both axes.
    for (const auto& p : points) work.push_back({(p.x - mx) / d, (p.y - my) / d, p.z});
    // The three added vertices take indices m, m+1 and m+2 and form a triangle far larger than the
    // half-unit box, so every scaled point starts strictly inside one circumcircle.
    work.push_back({-20, -1, 0});
    work.push_back({0, 20, 0});
    work.push_back({20, -1, 0});
    std::vector<CircumTriangle> list{*makeCircumTriangle(work, m, m + 1, m + 2)};
    for (int p = 0; p < m; ++p) {
        std::vector<CircumTriangle> kept;
        std::vector<std::pair<int, int>> edgeOrder;
        std::map<std::pair<int, int>, int> edgeCount;
        for (const auto& t : list) {
            const double dx = work[p].x - t.cx, dy = work[p].y - t.cy;
            // The tolerance grows with the circle, 1e-12 of r2 with a floor of 1e-14; for r2 = 400
            // it is 4e-10.
            const double tol = std::max(1e-12 * std::max(t.r2, 1.0), 1e-14);
            // A point on a circumcircle within the tolerance keeps that triangle, so cocircular
            // points do not reopen triangles already made.
            if (!(t.r2 - tol > dx * dx + dy * dy)) {
                kept.push_back(t);
                continue;
            }
            for (auto [u, v] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}}) {
                const auto key = std::minmax(u, v);
                // Each edge of a removed triangle is counted; edgeOrder keeps the order of first
                // sight, so the new triangles come out in a fixed order.
                if (edgeCount[key]++ == 0) edgeOrder.push_back(key);
            }
        }
        // A point inside no circumcircle removes nothing and is left out of every triangle.
        if (kept.size() == list.size()) continue;
        for (const auto& edge : edgeOrder) {
            // An edge seen once bounds the cavity; an edge seen twice lay between two removed
            // triangles and is dropped.
            if (edgeCount[edge] != 1) continue;
            // Edges collinear with the new point give no triangle and are skipped.
            if (auto made = makeCircumTriangle(work, edge.first, edge.second, p)) kept.push_back(*made);
        }
        list = std::move(kept);
    }
    std::vector<CircumTriangle> result;
    for (const auto& t : list) {
        // Only triangles with no corner on the added vertices remain.
        if (t.a < m && t.b < m && t.c < m) result.push_back(t);
    }
    return result;
}

// Triangles as counter-clockwise triples starting at their smallest index.
std::set<std::array<int, 3>> canonical(const std::vector<CircumTriangle>& triangles) {
    std::set<std::array<int, 3>> result;
    for (const auto& t : triangles) {
        std::array<int, 3> v{t.a, t.b, t.c};
        // Rotating, not sorting, keeps the turn: {5, 2, 9} becomes {2, 9, 5}. The set makes the
        // comparison blind to the order of the list.
        std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
        result.insert(v);
    }
    return result;
}

double orientation(const Points& p, int a, int b, int c) {
    // Twice the signed area of a, b, c: positive when c lies left of a to b, that is
    // counter-clockwise.
    return (p[b].x - p[a].x) * (p[c].y - p[a].y) - (p[b].y - p[a].y) * (p[c].x - p[a].x);
}

// The larger side of the points' box.
double extentOf(const Points& points) {
    double xmin = points[0].x, xmax = xmin, ymin = points[0].y, ymax = ymin;
    for (const auto& p : points) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    return std::max(xmax - xmin, ymax - ymin);
}

// Every triangle counter-clockwise, no directed edge twice (no overlap), and
// no point strictly inside any triangle's circumcircle, beyond a share of the
// points' extent and what the rounding of the positions, up to `rounding`
// each, leaves open.
void expectDelaunay(const Points& points, const std::vector<CircumTriangle>& triangles, double rounding = 0.0) {
    // The squared extent sets a tolerance floor for triangles much smaller than the whole set.
    const double d2 = extentOf(points) * extentOf(points);
    std::set<std::pair<int, int>> directedEdges;
    for (const auto& t : triangles) {
        EXPECT_GT(orientation(points, t.a, t.b, t.c), 0.0);
        for (auto edge : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}}) {
            // Two counter-clockwise triangles holding the same directed edge lie on one side of
            // it, so they overlap.
            EXPECT_TRUE(directedEdges.insert(edge).second) << "edge " << edge.first << "-" << edge.second << " twice";
        }
        // With rounding = 0 only the relative part remains; a shift of up to rounding per position
        // moves a squared distance by about a few times rounding times the radius, which the
        // second term allows.
        const double tol = 1e-12 * std::max(t.r2, d2) + 4.0 * rounding * std::sqrt(t.r2);
        for (int k = 0; k < static_cast<int>(points.size()); ++k) {
            // A triangle's own corners lie on its circle and are not tested.
            if (k == t.a || k == t.b || k == t.c) continue;
            const double dx = points[k].x - t.cx, dy = points[k].y - t.cy;
            EXPECT_FALSE(t.r2 - tol > dx * dx + dy * dy)
                << "point " << k << " inside the circumcircle of " << t.a << " " << t.b << " " << t.c;
        }
    }
}

Points randomPoints(std::mt19937& rng, int count) {
    // Coordinates uniform in [-3, 5).
    std::uniform_real_distribution<double> uniform(-3.0, 5.0);
    Points points;
    for (int i = 0; i < count; ++i) points.push_back({uniform(rng), uniform(rng), 0.0});
    return points;
}

Points gridPoints(int cols, int rows, double step) {
    Points points;
    for (int i = 0; i < cols; ++i) {
        // Column by column: the point of column i and row j gets index i * rows + j.
        for (int j = 0; j < rows; ++j) points.push_back({i * step, j * step, 0.0});
    }
    return points;
}

struct PointSet {
    const char* name;
    Points points;
};

std::vector<PointSet> testSets() {
    std::vector<PointSet> sets;
    // Each seed adds five sets, so fifteen random sets are checked besides the three grids.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        sets.push_back({"uniform", randomPoints(rng, 300)});

        Points withDuplicates = randomPoints(rng, 150);
        // 7 and 150 share no factor, so the 60 indices (i * 7) % 150, starting 0, 7, 14, are all
        // different: 60 positions appear twice.
        for (int i = 0; i < 60; ++i) withDuplicates.push_back(withDuplicates[(i * 7) % 150]);
        std::shuffle(withDuplicates.begin(), withDuplicates.end(), rng);
        sets.push_back({"duplicates", withDuplicates});

        // Random points on a coarse lattice: duplicates, long collinear runs
        // and many cocircular quadruples.
        std::uniform_int_distribution<int> lattice(0, 9);
        Points snapped;
        // Only 100 lattice positions exist for 200 draws, so repeats are certain.
        for (int i = 0; i < 200; ++i) snapped.push_back({lattice(rng) * 0.1, lattice(rng) * 0.3, 0.0});
        sets.push_back({"lattice", snapped});

        Points lines;
        // A line of slope 0.5; its point at i = 12, (3.0, 2.5), also lies on the vertical line at
        // x = 3 below (i = 20), so the runs share a position.
        for (int i = 0; i < 40; ++i) lines.push_back({i * 0.25, 0.5 * i * 0.25 + 1.0, 0.0});
        for (int i = 0; i < 40; ++i) lines.push_back({3.0, i * 0.125, 0.0});
        for (const auto& p : randomPoints(rng, 10)) lines.push_back(p);
        std::shuffle(lines.begin(), lines.end(), rng);
        sets.push_back({"collinear runs", lines});

        // Rows of a scan whose positions wobble by a thousandth of the pitch:
        // thin triangles with large circumcircles.
        Points wobbling;
        // x is a whole number from 0 to 9; y is a multiple of 0.5 shifted up by 0, 1e-3 or 2e-3.
        for (int i = 0; i < 250; ++i) wobbling.push_back({double(lattice(rng)), (lattice(rng) % 3) * 1e-3 + lattice(rng) * 0.5, 0.0});
        sets.push_back({"wobbling rows", wobbling});
    }
    sets.push_back({"square grid", gridPoints(15, 15, 1.0)});
    sets.push_back({"decimal grid", gridPoints(12, 9, 0.1)});
    Points sortedGrid = gridPoints(10, 10, 0.3);
    // Reversing feeds the grid from its last point back to its first.
    std::reverse(sortedGrid.begin(), sortedGrid.end());
    sets.push_back({"reversed grid", sortedGrid});
    return sets;
}

}  // namespace

TEST(DelaunayTriangulation, EmptyCircumcirclesOnRandomDegenerateAndGridSets) {
    for (const auto& set : testSets()) {
        SCOPED_TRACE(set.name);
        const auto triangles = delaunayTriangulate(set.points);
        // Asserted first so a set that yields nothing fails here and not through the empty loop of
        // the check.
        ASSERT_FALSE(triangles.empty());
        expectDelaunay(set.points, triangles);
    }
}

TEST(DelaunayTriangulation, SameTrianglesAsInsertionInIndexOrder) {
    for (const auto& set : testSets()) {
        SCOPED_TRACE(set.name);
        // Set equality demands the same triangles, each with the same indices, in any order of the
        // list.
        EXPECT_EQ(canonical(delaunayTriangulate(set.points)), canonical(insertInIndexOrder(set.points)));
    }
}

TEST(MakeCircumTriangle, SmallTriangleFarFromTheOriginHasItsVerticesOnTheCircle) {
    // Stage positions lie far from the origin compared with their pitch; the
    // circumcentre's rounding must stay below the in-circle tolerance there,
    // or cocircular decisions turn arbitrary and cavities break.
    for (double offset : {0.0, 100.0, 10000.0}) {
        // A triangle of side about 0.1 whose r2 is about 0.003, so the tolerance below is its
        // floor of 1e-12.
        const Points points{{offset, offset, 0}, {offset + 0.1, offset, 0}, {offset + 0.05, offset + 0.08, 0}};
        const auto t = makeCircumTriangle(points, 0, 1, 2);
        ASSERT_TRUE(t);
        for (const auto& p : points) {
            const double dx = p.x - t->cx, dy = p.y - t->cy;
            EXPECT_NEAR(dx * dx + dy * dy, t->r2, 1e-12 * std::max(t->r2, 1.0)) << "offset " << offset;
        }
    }
}

TEST(DelaunayTriangulation, RepeatedPositionStaysOut) {
    // Index 3 repeats index 1's position, so exactly one triangle is expected and index 3 must be
    // in none.
    const Points points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const auto triangles = delaunayTriangulate(points);
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(canonical(triangles), (std::set<std::array<int, 3>>{{0, 1, 2}}));
}

TEST(DelaunayTriangulation, TooFewOrCoincidentPointsGiveNothing) {
    EXPECT_TRUE(delaunayTriangulate({{0, 0, 0}, {1, 1, 0}}).empty());
    // Three points at one position span no area.
    EXPECT_TRUE(delaunayTriangulate({{2, 2, 0}, {2, 2, 0}, {2, 2, 0}}).empty());
}

TEST(DelaunayTriangulation, CancellationEndsTheInsertionEarly) {
    std::mt19937 rng(7);
    const Points points = randomPoints(rng, 5000);
    int polls = 0;
    // The callback says cancel only from the 1001st poll on; a result is still expected, and more
    // than one poll shows it is asked during the insertion.
    EXPECT_FALSE(delaunayTriangulate(points, [&] { return ++polls > 1000; }).empty());
    EXPECT_GT(polls, 1) << "asked only once for 5000 points";

    polls = 0;
    // Cancel from the second poll: the result is empty and no third poll follows.
    EXPECT_TRUE(delaunayTriangulate(points, [&] { return ++polls >= 2; }).empty());
    EXPECT_EQ(polls, 2) << "went on after the check answered true";
}

TEST(MakeCircumTriangle, StoresCounterClockwiseAndRejectsDegenerate) {
    const Points points{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {4, 0, 0}};
    // Given clockwise as 0, 2, 1, the triangle is stored in counter-clockwise order 0, 1, 2.
    const auto clockwise = makeCircumTriangle(points, 0, 2, 1);
    ASSERT_TRUE(clockwise);
    EXPECT_EQ((std::array<int, 3>{clockwise->a, clockwise->b, clockwise->c}), (std::array<int, 3>{0, 1, 2}));
    EXPECT_DOUBLE_EQ(clockwise->cx, 1.0);
    EXPECT_DOUBLE_EQ(clockwise->cy, 1.0);
    // The centre (1, 1) is a squared distance of 1 + 1 = 2 from each corner.
    EXPECT_DOUBLE_EQ(clockwise->r2, 2.0);
    // Points 0, 1 and 3 all lie on the x axis.
    EXPECT_FALSE(makeCircumTriangle(points, 0, 1, 3)) << "collinear";
    EXPECT_FALSE(makeCircumTriangle(points, 0, 1, 4)) << "index past the points";
    EXPECT_FALSE(makeCircumTriangle(points, -1, 1, 2));
}

namespace {

bool hasEdge(const HeatTriangulation& t, double x0, double y0, double x1, double y1) {
    const auto& X = *t.x;
    const auto& Y = *t.y;
    const auto& T = *t.triangles;
    // Matched by exact coordinates, since the returned vertices are re-indexed after sorting.
    auto at = [&](int v, double x, double y) { return X[v] == x && Y[v] == y; };
    for (std::size_t k = 0; k < T.size(); k += 3) {
        for (int e = 0; e < 3; ++e) {
            const int u = T[k + e], v = T[k + (e + 1) % 3];
            // An edge counts in either direction.
            if ((at(u, x0, y0) && at(v, x1, y1)) || (at(u, x1, y1) && at(v, x0, y0))) return true;
        }
    }
    return false;
}

}  // namespace

TEST(BuildDelaunayLinear, RectangleSplitsAlongTheFallingDiagonal) {
    // The four corners are cocircular, so either diagonal is Delaunay; the one from (2, 3) to (5,
    // 1) is expected.
    const auto t = buildDelaunayLinear({2, 5, 2, 5}, {1, 1, 3, 3}, {1, 2, 3, 4});
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.triangles->size(), 6u);
    EXPECT_TRUE(hasEdge(t, 2, 3, 5, 1));
    EXPECT_FALSE(hasEdge(t, 2, 1, 5, 3));
    // Vertices sorted by x, then y.
    EXPECT_EQ(*t.x, (std::vector<double>{2, 2, 5, 5}));
    EXPECT_EQ(*t.y, (std::vector<double>{1, 3, 1, 3}));
    // The values follow their positions through the sort: (2, 3) keeps its 3 and (5, 1) its 2.
    EXPECT_EQ(*t.z, (std::vector<double>{1, 3, 2, 4}));
}

TEST(BuildDelaunayLinear, RegularGridSplitsEveryCellTheSameWay) {
    std::vector<double> x, y, z;
    for (int j = 0; j < 20; ++j) {
        for (int i = 0; i < 20; ++i) {
            x.push_back(0.5 * i);
            y.push_back(0.25 * j);
            z.push_back(i + j);
        }
    }
    const auto t = buildDelaunayLinear(x, y, z);
    ASSERT_TRUE(t.ok);
    // 19 by 19 cells, two triangles each, three indices per triangle: 2166 entries.
    EXPECT_EQ(t.triangles->size(), 19u * 19u * 2u * 3u);
    for (int j = 0; j < 19; ++j) {
        for (int i = 0; i < 19; ++i) {
            // In every cell the diagonal runs from upper left (i, j+1) to lower right (i+1, j).
            EXPECT_TRUE(hasEdge(t, 0.5 * i, 0.25 * (j + 1), 0.5 * (i + 1), 0.25 * j)) << "cell " << i << "," << j;
        }
    }
}

TEST(BuildDelaunayLinear, EqualPositionsMergeToTheirMeanValue) {
    const auto t = buildDelaunayLinear({0, 1, 1, 0}, {0, 0, 0, 1}, {5, 1, 3, 7});
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.x->size(), 3u);
    // Indices 1 and 2 share (1, 0) and merge to (1 + 3) / 2 = 2; sorted by x, then y, the vertices
    // are (0, 0), (0, 1), (1, 0).
    EXPECT_EQ(*t.z, (std::vector<double>{5, 7, 2}));
    EXPECT_EQ(t.zmin, 1.0) << "range of the samples before merging";
    EXPECT_EQ(t.zmax, 7.0);
}

TEST(BuildDelaunayLinear, FailsWithoutAnArea) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<double> x, y, z;
    };
    const std::vector<Case> cases{
        {"three collinear", {0, 1, 2}, {0, 1, 2}, {1, 2, 3}},
        {"one position", {1, 1, 1, 1}, {2, 2, 2, 2}, {1, 2, 3, 4}},
        {"two usable", {0, 1, 0}, {0, 0, 1}, {1, 2, nan}},
        {"all values missing", {0, 1, 0}, {0, 0, 1}, {nan, nan, nan}},
        {"lengths differ", {0, 1, 0}, {0, 0, 1}, {1, 2}},
        {"empty", {}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_FALSE(buildDelaunayLinear(c.x, c.y, c.z).ok) << c.name;
}

TEST(BuildDelaunayLinear, ConstantValueGetsANonEmptyRange) {
    const auto t = buildDelaunayLinear({0, 1, 0}, {0, 0, 1}, {4, 4, 4});
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.zmin, 4.0);
    // A constant map has its top raised by 1e-9, so the range is not empty.
    EXPECT_EQ(t.zmax, 4.0 + 1e-9);
}

namespace {

// A scan of `columns` x `rows` points 0.5 x 0.25 apart, turned by `degrees`
// about its first point, which lies `offset` from the origin on both axes;
// `unit` is the length of one.
Points scanGrid(int columns, int rows, double unit, double offset, double degrees) {
    // Degrees to radians, with acos(-1) as pi.
    const double angle = degrees * std::acos(-1.0) / 180.0;
    Points points;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const double u = 0.5 * i, v = 0.25 * j;
            // The offset is scaled by unit as well, so a scan is the same shape in every unit.
            points.push_back({(offset + u * std::cos(angle) - v * std::sin(angle)) * unit,
                              (offset + u * std::sin(angle) + v * std::cos(angle)) * unit, 0.0});
        }
    }
    return points;
}

// Twice the area the triangles cover.
double coveredArea(const Points& points, const std::vector<CircumTriangle>& triangles) {
    double area = 0.0;
    // The triangles are counter-clockwise, so each orientation adds twice its area.
    for (const auto& t : triangles) area += orientation(points, t.a, t.b, t.c);
    return area;
}

}  // namespace

// The triangles of a map do not depend on the unit of its positions: a scan
// of half micrometres is split as the same scan in millimetres or metres,
// turned or not, at the origin or away from it.
TEST(DelaunayTriangulation, AScanIsSplitAlikeInEveryUnit) {
    for (const double degrees : {0.0, 33.0}) {
        for (const double offset : {0.0, -37.0, 1000.0}) {
            const auto inOnes = canonical(delaunayTriangulate(scanGrid(6, 6, 1.0, offset, degrees)));
            // A 6 by 6 scan has 25 cells and so 50 triangles, taken in unit 1 as the split every
            // other unit must give.
            ASSERT_EQ(inOnes.size(), 50u) << degrees << " degrees, offset " << offset;
            for (const double unit : {1e-7, 1e-6, 1e-3, 1e3}) {
                SCOPED_TRACE(testing::Message() << degrees << " degrees, offset " << offset << ", unit " << unit);
                const Points points = scanGrid(6, 6, unit, offset, degrees);
                const auto triangles = delaunayTriangulate(points);
                EXPECT_EQ(canonical(triangles), inOnes);
                expectDelaunay(points, triangles);
                EXPECT_EQ(canonical(triangles), canonical(insertInIndexOrder(points)));
            }
        }
    }
}

// Stage positions a metre from the origin and micrometres apart, as a scan
// named "G_1.00001e+06_X_1e+06_Y" lies: every cell of the scan is covered
// once, whatever its pitch.
TEST(DelaunayTriangulation, ScansFarFromTheOriginAreCoveredWhole) {
    struct Scan {
        int columns;
        int rows;
        double pitch;  // metres, along x; rows lie half as far apart
    };
    for (const Scan& scan : {Scan{10, 2, 2e-5}, Scan{3, 3, 2e-4}, Scan{6, 6, 1e-6}, Scan{20, 20, 2e-6}}) {
        SCOPED_TRACE(testing::Message() << scan.columns << " x " << scan.rows << " at " << scan.pitch << " m");
        // With unit 2 * pitch the columns lie pitch apart and the rows pitch / 2, and the corner
        // sits at 0.5 / pitch * 2 * pitch = 1 metre on both axes.
        const Points points = scanGrid(scan.columns, scan.rows, 2.0 * scan.pitch, 0.5 / scan.pitch, 0.0);
        const auto triangles = delaunayTriangulate(points);
        // Two triangles per cell; the 10 by 2 scan gives 18.
        EXPECT_EQ(triangles.size(), 2u * (scan.columns - 1) * (scan.rows - 1));
        // Cells times their size: for 10 by 2 at 2e-5 m, 9 * 2e-5 * 1 * 1e-5 = 1.8e-9 square
        // metres.
        const double area = (scan.columns - 1) * scan.pitch * (scan.rows - 1) * scan.pitch / 2.0;
        EXPECT_NEAR(coveredArea(points, triangles), 2.0 * area, 1e-6 * area);
        // A position of about a metre is written to a few 1e-16 m: cells of a
        // micrometre are squares only that far.
        expectDelaunay(points, triangles, 4.0 * std::numeric_limits<double>::epsilon());
    }
}

TEST(BuildDelaunayLinear, AMicrometreMapIsTriangulatedAsAMillimetreOneIs) {
    for (const double unit : {1e-6, 1e-3}) {
        SCOPED_TRACE(unit);
        std::vector<double> x, y, z;
        for (const auto& p : scanGrid(6, 6, unit, 0.0, 0.0)) {
            x.push_back(p.x);
            y.push_back(p.y);
            // Values 1 to 36 in scan order, so each point's value is unique.
            z.push_back(static_cast<double>(x.size()));
        }
        const auto t = buildDelaunayLinear(x, y, z);
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.triangles->size(), 50u * 3u);
        for (int j = 0; j < 5; ++j) {
            for (int i = 0; i < 5; ++i) {
                // The grid is row-major, so i + 6 * (j + 1) is a cell's upper left and i + 1 + 6 *
                // j its lower right.
                EXPECT_TRUE(hasEdge(t, x[i + 6 * (j + 1)], y[i + 6 * (j + 1)], x[i + 1 + 6 * j], y[i + 1 + 6 * j]))
                    << "cell " << i << "," << j;
            }
        }
    }
    // Three points on one line stay a line, however small.
    EXPECT_FALSE(buildDelaunayLinear({0, 1e-7, 2e-7}, {0, 1e-7, 2e-7}, {1, 2, 3}).ok);
    // A middle point off the line by 1e-20, a ten-trillionth of the spacing, still counts as
    // collinear.
    EXPECT_FALSE(buildDelaunayLinear({0, 1e-7, 2e-7}, {0, 1e-7 + 1e-20, 2e-7}, {1, 2, 3}).ok);
}

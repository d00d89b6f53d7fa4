#include "gui/analysis/DelaunayTriangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

namespace dorvane {

std::optional<CircumTriangle> makeCircumTriangle(const std::vector<TriangulationPoint>& points, int a, int b, int c) {
    const int count = static_cast<int>(points.size());
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) return std::nullopt;
    const double cross = (points[c].y - points[a].y) * (points[b].x - points[a].x) -
                         (points[b].y - points[a].y) * (points[c].x - points[a].x);
    if (cross < 0) std::swap(b, c);

    const double x0 = points[a].x, y0 = points[a].y;
    const double x1 = points[b].x, y1 = points[b].y;
    const double x2 = points[c].x, y2 = points[c].y;
    const double d = 2.0 * (x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1));
    const double scale = std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2), 1.0});
    if (scale * scale * 1e-14 >= std::abs(d)) return std::nullopt;

    // The centre is found relative to the first vertex: squares of absolute
    // coordinates would lose the digits that decide the in-circle test
    // wherever the samples lie far from the origin compared with their
    // spacing, and break cavities on near-cocircular points.
    const double ax = x1 - x0, ay = y1 - y0, bx = x2 - x0, by = y2 - y0;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
    const double dr = 2.0 * (ax * by - ay * bx);
    const double ux = (by * a2 - ay * b2) / dr;
    const double uy = (ax * b2 - bx * a2) / dr;
    const double cx = x0 + ux;
    const double cy = y0 + uy;
    const double r2 = ux * ux + uy * uy;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r2)) return std::nullopt;
    return CircumTriangle{a, b, c, cx, cy, r2};
}

namespace {

// Twice the signed area of (a, b, c): positive when counter-clockwise.
double orientation(const TriangulationPoint& a, const TriangulationPoint& b, const TriangulationPoint& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Position along a Hilbert curve of 2^16 x 2^16 cells; neighbours along the
// curve are neighbours in the plane, which keeps every point location short.
std::uint64_t hilbertIndex(std::uint32_t x, std::uint32_t y) {
    std::uint64_t index = 0;
    for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
        const std::uint32_t rx = (x & s) ? 1 : 0;
        const std::uint32_t ry = (y & s) ? 1 : 0;
        index += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - (x & (s - 1)) + (x & ~(s - 1));
                y = s - 1 - (y & (s - 1)) + (y & ~(s - 1));
            }
            std::swap(x, y);
        }
    }
    return index;
}

std::uint32_t hilbertCoordinate(double value, double low, double extent) {
    const double scaled = (value - low) / extent * 65535.0;
    if (!(scaled > 0.0)) return 0;
    return static_cast<std::uint32_t>(std::min(scaled, 65535.0));
}

// Bowyer-Watson insertion over a triangulation with neighbour links: each
// point is located by walking from the previous insertion and its cavity is
// grown from the triangle that holds it, so an insertion costs about as much
// as the cavity it replaces. Cocircular ties are decided by a symbolic
// perturbation in which a point of higher index lies farther outside; a
// point inserted after every vertex of a triangle thus never breaks it on a
// tie, the rule of plain insertion in index order.
class Triangulator {
public:
    Triangulator(std::vector<TriangulationPoint> points, int inputCount)
        : m_points(std::move(points)), m_inputCount(inputCount) {}

    bool start() {
        // The m points and the super-triangle's three make at most 2 (m + 3)
        // triangles, and a cavity's slots are reused before new ones are
        // taken: reserving that many avoids every reallocation.
        const std::size_t capacity = 2 * static_cast<std::size_t>(m_inputCount + 3);
        m_triangles.reserve(capacity);
        m_visited.reserve(capacity);
        m_bad.reserve(capacity);
        const auto super = makeCircumTriangle(m_points, m_inputCount, m_inputCount + 1, m_inputCount + 2);
        if (!super) return false;
        m_last = allocate(*super);
        return true;
    }

    void insert(int p) {
        ++m_stamp;
        m_cavity.clear();
        m_boundary.clear();

        const int holder = locate(p);
        if (holder >= 0 && isBad(holder, p)) {
            addToCavity(holder, true);
        } else {
            // A point on a vertex breaks no circumcircle; skip the scan below.
            if (holder >= 0 && isVertexPosition(holder, p)) return;
            // Only a point within rounding of a vertex (or a damaged
            // neighbourhood) gets here: search every triangle.
            for (int t = 0; t < static_cast<int>(m_triangles.size()); ++t) {
                if (m_triangles[t].alive && isBad(t, p)) addToCavity(t, true);
            }
            if (m_cavity.empty()) return;
        }
        growCavity(p);
        retriangulateCavity(p);
    }

    std::vector<CircumTriangle> inputTriangles() const {
        std::vector<CircumTriangle> result;
        result.reserve(m_triangles.size());
        for (const auto& t : m_triangles) {
            if (!t.alive || t.v[0] >= m_inputCount || t.v[1] >= m_inputCount || t.v[2] >= m_inputCount) continue;
            result.push_back(CircumTriangle{t.v[0], t.v[1], t.v[2], t.cx, t.cy, t.r2});
        }
        return result;
    }

private:
    struct Triangle {
        int v[3];
        int neighbour[3];  // across the edge opposite v[i]; -1 for none
        double cx, cy, r2;
        bool alive;
    };
    struct BoundaryEdge {
        int from, to, outside;
    };
    struct OpenEdge {
        int vertex, triangle, side;
    };

    int allocate(const CircumTriangle& made) {
        const Triangle t{{made.a, made.b, made.c}, {-1, -1, -1}, made.cx, made.cy, made.r2, true};
        if (!m_freeSlots.empty()) {
            const int slot = m_freeSlots.back();
            m_freeSlots.pop_back();
            m_triangles[slot] = t;
            return slot;
        }
        m_triangles.push_back(t);
        m_visited.push_back(0);
        m_bad.push_back(0);
        return static_cast<int>(m_triangles.size()) - 1;
    }

    // Input points rank by index; the super-triangle's vertices below all.
    int rank(int vertex) const { return vertex < m_inputCount ? vertex : vertex - m_inputCount - 3; }

    bool isBad(int triangle, int p) const {
        const Triangle& t = m_triangles[triangle];
        const double dx = m_points[p].x - t.cx;
        const double dy = m_points[p].y - t.cy;
        const double distance2 = dx * dx + dy * dy;
        // In units of the map's extent, as every position here.
        const double tolerance = std::max(1e-12 * std::max(t.r2, 1.0), 1e-14);
        if (t.r2 - tolerance > distance2) return true;
        if (distance2 > t.r2 + tolerance) return false;
        return insideOnTie(t, p);
    }

    // Lifting a point of higher rank by a larger infinitesimal decides the
    // in-circle test of four cocircular points: the highest-ranked point
    // whose coefficient is not zero gives the sign. For a vertex v of the
    // triangle that coefficient is p's barycentric weight of v; for p itself
    // it is minus the triangle's orientation, so p then lies outside.
    bool insideOnTie(const Triangle& t, int p) const {
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int i, int j) { return rank(t.v[i]) > rank(t.v[j]); });
        for (int k : order) {
            if (rank(t.v[k]) < rank(p)) return false;
            const double weight = orientation(m_points[t.v[(k + 1) % 3]], m_points[t.v[(k + 2) % 3]], m_points[p]);
            if (weight > 0) return true;
            if (weight < 0) return false;
        }
        return false;
    }

    bool isVertexPosition(int triangle, int p) const {
        for (int vertex : m_triangles[triangle].v) {
            if (m_points[vertex].x == m_points[p].x && m_points[vertex].y == m_points[p].y) return true;
        }
        return false;
    }

    // Walks towards p, crossing an edge that p lies beyond; the edge tried
    // first varies so that the walk cannot circle. -1 when the walk leaves
    // the triangulation or takes too long.
    int locate(int p) {
        int t = m_last;
        if (t < 0 || !m_triangles[t].alive) {
            // The previous insertion left no triangle of its own: start anywhere.
            const auto alive = std::find_if(m_triangles.begin(), m_triangles.end(), [](const Triangle& x) { return x.alive; });
            if (alive == m_triangles.end()) return -1;
            t = static_cast<int>(alive - m_triangles.begin());
        }
        const std::size_t limit = m_triangles.size() + 64;
        for (std::size_t steps = 0; steps < limit; ++steps) {
            const Triangle& current = m_triangles[t];
            m_walkSeed = m_walkSeed * 1103515245u + 12345u;
            const int first = static_cast<int>((m_walkSeed >> 16) % 3);
            int next = -2;
            for (int k = 0; k < 3; ++k) {
                const int side = (first + k) % 3;
                const auto& from = m_points[current.v[(side + 1) % 3]];
                const auto& to = m_points[current.v[(side + 2) % 3]];
                if (orientation(from, to, m_points[p]) < 0) {
                    next = current.neighbour[side];
                    break;
                }
            }
            if (next == -2) return t;
            if (next < 0) return -1;
            t = next;
        }
        return -1;
    }

    void addToCavity(int triangle, bool bad) {
        m_visited[triangle] = m_stamp;
        m_bad[triangle] = bad ? 1 : 0;
        if (bad) m_cavity.push_back(triangle);
    }

    // The triangles whose circumcircle holds p form a connected region
    // around it; collect it and the edges that bound it.
    void growCavity(int p) {
        for (std::size_t i = 0; i < m_cavity.size(); ++i) {
            const int t = m_cavity[i];
            for (int side = 0; side < 3; ++side) {
                const int next = m_triangles[t].neighbour[side];
                if (next >= 0 && m_visited[next] != m_stamp) addToCavity(next, isBad(next, p));
                if (next < 0 || !m_bad[next]) {
                    m_boundary.push_back({m_triangles[t].v[(side + 1) % 3], m_triangles[t].v[(side + 2) % 3], next});
                }
            }
        }
    }

    void retriangulateCavity(int p) {
        for (int t : m_cavity) {
            m_triangles[t].alive = false;
            m_freeSlots.push_back(t);
        }
        m_openEdges.clear();
        for (const auto& edge : m_boundary) {
            const auto made = makeCircumTriangle(m_points, std::min(edge.from, edge.to), std::max(edge.from, edge.to), p);
            if (!made) {
                if (edge.outside >= 0) link(edge.outside, edge.from, edge.to, -1);
                continue;
            }
            const int slot = allocate(*made);
            Triangle& t = m_triangles[slot];
            for (int side = 0; side < 3; ++side) {
                const int opposite = t.v[side];
                if (opposite == p) {
                    t.neighbour[side] = edge.outside;
                    if (edge.outside >= 0) link(edge.outside, edge.from, edge.to, slot);
                    continue;
                }
                // The edge from p to the third vertex is shared with the
                // new triangle on the cavity boundary's next edge.
                const int third = t.v[(side + 1) % 3] == p ? t.v[(side + 2) % 3] : t.v[(side + 1) % 3];
                auto match = std::find_if(m_openEdges.begin(), m_openEdges.end(),
                                          [&](const OpenEdge& open) { return open.vertex == third; });
                if (match == m_openEdges.end()) {
                    m_openEdges.push_back({third, slot, side});
                } else {
                    t.neighbour[side] = match->triangle;
                    m_triangles[match->triangle].neighbour[match->side] = slot;
                    *match = m_openEdges.back();
                    m_openEdges.pop_back();
                }
            }
            m_last = slot;
        }
    }

    void link(int triangle, int from, int to, int neighbour) {
        Triangle& t = m_triangles[triangle];
        for (int side = 0; side < 3; ++side) {
            const int a = t.v[(side + 1) % 3];
            const int b = t.v[(side + 2) % 3];
            if ((a == from && b == to) || (a == to && b == from)) {
                t.neighbour[side] = neighbour;
                return;
            }
        }
    }

    std::vector<TriangulationPoint> m_points;
    int m_inputCount;
    std::vector<Triangle> m_triangles;
    std::vector<int> m_freeSlots;
    std::vector<unsigned> m_visited;
    std::vector<char> m_bad;
    unsigned m_stamp = 0;
    std::vector<int> m_cavity;
    std::vector<BoundaryEdge> m_boundary;
    std::vector<OpenEdge> m_openEdges;
    int m_last = -1;
    std::uint32_t m_walkSeed = 1;
};

}  // namespace

std::vector<CircumTriangle> delaunayTriangulate(const std::vector<TriangulationPoint>& points,
                                                const CancellationCheck& cancelled) {
    const int count = static_cast<int>(points.size());
    if (count < 3) return {};
    double xmin = points[0].x, xmax = points[0].x, ymin = points[0].y, ymax = points[0].y;
    for (const auto& point : points) {
        xmin = std::min(xmin, point.x);
        xmax = std::max(xmax, point.x);
        ymin = std::min(ymin, point.y);
        ymax = std::max(ymax, point.y);
    }
    const double extent = std::max(xmax - xmin, ymax - ymin);
    if (!(extent > 0)) return {};

    // The points are triangulated in units of their extent around the
    // centre of their box: every tolerance of the in-circle and degeneracy
    // tests is then a share of the map's own size, so a map of micrometres
    // is triangulated as the same map in metres is, and positions far from
    // the origin keep the digits that tell their spacing.
    const double mx = 0.5 * (xmin + xmax);
    const double my = 0.5 * (ymin + ymax);
    std::vector<TriangulationPoint> work;
    work.reserve(points.size() + 3);
    for (const auto& point : points) work.push_back({(point.x - mx) / extent, (point.y - my) / extent, point.z});
    work.push_back({-20.0, -1.0, 0.0});
    work.push_back({0.0, 20.0, 0.0});
    work.push_back({20.0, -1.0, 0.0});

    std::vector<std::uint64_t> curve(count);
    for (int i = 0; i < count; ++i) {
        curve[i] = hilbertIndex(hilbertCoordinate(points[i].x, xmin, extent), hilbertCoordinate(points[i].y, ymin, extent));
    }
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return curve[a] != curve[b] ? curve[a] < curve[b] : a < b; });

    Triangulator triangulator(std::move(work), count);
    if (!triangulator.start()) return {};
    for (int i = 0; i < count; ++i) {
        if (i % 1024 == 0 && isCancelled(cancelled)) return {};
        triangulator.insert(order[i]);
    }
    std::vector<CircumTriangle> triangles = triangulator.inputTriangles();
    for (CircumTriangle& triangle : triangles) {
        triangle.cx = mx + triangle.cx * extent;
        triangle.cy = my + triangle.cy * extent;
        triangle.r2 *= extent * extent;
    }
    return triangles;
}

}  // namespace dorvane

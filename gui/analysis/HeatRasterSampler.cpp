/*
 * Answers point queries for one heat map. The constructor stores the shared arrays and derives the
 * grid spacing. In triangle mode it also builds an index: the non-flat triangles with their boxes
 * and determinants, listed per bucket of a K x K grid. value() then goes to triangleLookup, which
 * tries the remembered triangle, the buckets around the point, then every record. Otherwise it
 * goes to gridLookup, which turns the point into a fractional column and row and applies the
 * mode's kernel. Every kernel that meets a non-finite cell falls back to nearestFiniteValue, which
 * searches growing squares by bisection over lazily built counts of finite cells.
 */
#include "gui/analysis/HeatRasterSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/analysis/HeatInterpolation.h"
#include "gui/analysis/RelativeTolerance.h"

namespace dorvane {
namespace {

// The value for "no value here": returned for non-finite queries, missing cells and points no
// triangle holds.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Tolerances of the triangle lookup: barycentric weights are shares of a
// triangle and need no unit; positions and determinants are taken in units
// of the triangulated points' extent, so a map of micrometres is looked up
// as the same map in metres is.
constexpr double kTriangleTolerance = 1e-12;
constexpr double kFlatTriangle = 1e-20;

// Floor of a position scaled to count buckets, clamped to [0, count - 1].
int bucketIndex(double scaled, int count) {
    const double whole = std::floor(scaled);
    // The negated test also sends a NaN position to bucket 0, together with negative ones.
    if (!(whole > 0)) return 0;
    // A position on the upper edge maps to the last bucket: scaled 12.0 with count 12 floors to 12
    // and clamps to 11.
    return static_cast<int>(std::min(whole, static_cast<double>(count - 1)));
}

// std::round takes halves away from zero, so t = 2.5 picks column 3.
int roundedIndex(double position) { return static_cast<int>(std::round(position)); }

// The parabola through (0, f0), (1, f1), (2, f2) at u.
double parabola(double u, double f0, double f1, double f2) {
    // u = 1 gives f0 + (2f1 - 1.5f0 - 0.5f2) + (0.5f0 - f1 + 0.5f2) = f1, and u = 2 gives f2 in
    // the same way.
    return f0 + (2.0 * f1 - 1.5 * f0 - 0.5 * f2) * u + (0.5 * f0 - f1 + 0.5 * f2) * u * u;
}

}  // namespace

double catmullRom(double s, double p0, double p1, double p2, double p3) {
    // The tangents at p1 and p2 are (p2 - p0)/2 and (p3 - p1)/2. s = 1 collapses to 0.5 * 2 p2 =
    // p2.
    return 0.5 * (2.0 * p1 + (p2 - p0) * s + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * s * s +
                  (-p0 + 3.0 * p1 - 3.0 * p2 + p3) * s * s * s);
}

HeatRasterSampler::HeatRasterSampler(SharedDoubles values, int cols, int rows, double xmin, double xmax, double ymin,
                                     double ymax, int mode, SharedDoubles x, SharedDoubles y, SharedDoubles z,
                                     SharedInts triangles)
    : m_values(std::move(values)),
      m_cols(cols),
      m_rows(rows),
      m_xmin(xmin),
      m_xmax(xmax),
      m_ymin(ymin),
      m_ymax(ymax),
      m_mode(mode),
      m_x(std::move(x)),
      m_y(std::move(y)),
      m_z(std::move(z)),
      m_triangles(std::move(triangles)) {
    // The spacing is set only when there are two or more nodes. With a single column m_dx stays 0,
    // and gridLookup puts every x at column 0. Example: 5 columns over 0..8 give dx = 2.
    if (cols >= 2) m_dx = (xmax - xmin) / (cols - 1);
    if (rows >= 2) m_dy = (ymax - ymin) / (rows - 1);
    // In any other mode m_trianglesUsable stays false and value() always takes the grid path.
    if (mode == static_cast<int>(HeatInterpolation::DelaunayLinear)) buildTriangleIndex();
}

void HeatRasterSampler::buildTriangleIndex() {
    // Any missing array or mismatched length leaves the index unusable. value() then takes the
    // grid path, where the triangle mode falls to the default case, the nearest finite cell.
    if (!m_x || !m_y || !m_z || !m_triangles) return;
    const std::size_t n = m_x->size();
    if (m_y->size() != n || m_z->size() != n || m_triangles->size() % 3 != 0) return;
    const auto& X = *m_x;
    const auto& Y = *m_y;
    const auto& indices = *m_triangles;
    // Only finite points widen the bounds. With none of them, xlow stays above xhigh and m_extent
    // keeps 0.
    double xlow = std::numeric_limits<double>::infinity(), xhigh = -xlow, ylow = xlow, yhigh = -xlow;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(X[i]) || !std::isfinite(Y[i])) continue;
        xlow = std::min(xlow, X[i]);
        xhigh = std::max(xhigh, X[i]);
        ylow = std::min(ylow, Y[i]);
        yhigh = std::max(yhigh, Y[i]);
    }
    if (xlow <= xhigh) m_extent = mapExtent(xlow, xhigh, ylow, yhigh);
    // A determinant is twice a triangle's area: against the extent times a
    // length that counts as none at it.
    const double flat = toleranceAt(m_extent, kFlatTriangle) * m_extent;
    for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
        const int a = indices[k], b = indices[k + 1], c = indices[k + 2];
        const auto inRange = [n](int i) { return i >= 0 && static_cast<std::size_t>(i) < n; };
        if (!inRange(a) || !inRange(b) || !inRange(c)) continue;
        // For a = (0,0), b = (1,0), c = (0,1): det = (0 - 1)(0 - 0) + (0 - 1)(0 - 1) = 1, twice
        // the area. Its sign follows the vertex order.
        const double det = (Y[b] - Y[c]) * (X[a] - X[c]) + (Y[a] - Y[c]) * (X[c] - X[b]);
        // The negated comparison also drops NaN determinants, which come from non-finite vertices.
        if (!(std::abs(det) > flat)) continue;
        m_records.push_back({a, b, c, std::min({X[a], X[b], X[c]}), std::max({X[a], X[b], X[c]}),
                             std::min({Y[a], Y[b], Y[c]}), std::max({Y[a], Y[b], Y[c]}), det});
    }
    // Without a single usable triangle the sampler keeps to the grid.
    if (m_records.empty()) return;

    m_bxmin = m_records[0].minX;
    m_bxmax = m_records[0].maxX;
    m_bymin = m_records[0].minY;
    m_bymax = m_records[0].maxY;
    for (const auto& r : m_records) {
        m_bxmin = std::min(m_bxmin, r.minX);
        m_bxmax = std::max(m_bxmax, r.maxX);
        m_bymin = std::min(m_bymin, r.minY);
        m_bymax = std::max(m_bymax, r.maxY);
    }
    // A box with no width or height would divide by zero in the bucket scaling below.
    if (!(m_bxmin < m_bxmax) || !(m_bymin < m_bymax)) return;

    // About one bucket per sqrt(n) records, kept within 12..96 per side. 400 records give 21, 10
    // give 4 and then 12, 20000 give 142 and then 96.
    const int k = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(m_records.size()))) + 1, 12, 96);
    m_bucketCols = k;
    m_bucketRows = k;
    const double width = m_bxmax - m_bxmin;
    const double height = m_bymax - m_bymin;
    struct Span {
        int c0, c1, r0, r1;
    };
    std::vector<Span> spans(m_records.size());
    // Counts go to slot b + 1, so the prefix sum below turns slot b into the start of bucket b.
    m_bucketStart.assign(static_cast<std::size_t>(k) * k + 1, 0);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const auto& r = m_records[i];
        // A record is listed in every bucket its box overlaps, so one triangle may sit in several
        // buckets.
        spans[i] = {bucketIndex((r.minX - m_bxmin) / width * k, k), bucketIndex((r.maxX - m_bxmin) / width * k, k),
                    bucketIndex((r.minY - m_bymin) / height * k, k), bucketIndex((r.maxY - m_bymin) / height * k, k)};
        for (int row = spans[i].r0; row <= spans[i].r1; ++row) {
            for (int col = spans[i].c0; col <= spans[i].c1; ++col) ++m_bucketStart[col + k * row + 1];
        }
    }
    // After this, m_bucketStart[b] is bucket b's first slot and the last entry is the total number
    // of listings.
    for (std::size_t b = 1; b < m_bucketStart.size(); ++b) m_bucketStart[b] += m_bucketStart[b - 1];
    m_bucketMembers.resize(m_bucketStart.back());
    // One write cursor per bucket, starting at that bucket's first slot.
    std::vector<int> fill(m_bucketStart.begin(), m_bucketStart.end() - 1);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        for (int row = spans[i].r0; row <= spans[i].r1; ++row) {
            // The same spans as in the counting pass, so each bucket's slots are filled exactly.
            for (int col = spans[i].c0; col <= spans[i].c1; ++col) m_bucketMembers[fill[col + k * row]++] = static_cast<int>(i);
        }
    }
    // Set last, so value() uses the index only once it is complete.
    m_trianglesUsable = true;
}

double HeatRasterSampler::value(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return kNaN;
    return m_trianglesUsable ? triangleLookup(x, y) : gridLookup(x, y);
}

double HeatRasterSampler::triangleValue(int record, double x, double y) const {
    if (record < 0 || static_cast<std::size_t>(record) >= m_records.size()) return kNaN;
    const RasterTriangle& r = m_records[record];
    // The position tolerance: the box test admits points this far outside a triangle's box.
    const double margin = toleranceAt(m_extent, kTriangleTolerance);
    if (x < r.minX - margin || x > r.maxX + margin || y < r.minY - margin || y > r.maxY + margin) {
        return kNaN;
    }
    const auto& X = *m_x;
    const auto& Y = *m_y;
    const auto& Z = *m_z;
    // The barycentric weights of a and b. For the triangle (0,0), (1,0), (0,1) and the point
    // (0.25, 0.25): l0 = ((0 - 1)(0.25 - 1) + (0 - 1)(0.25 - 0))/1 = 0.5, l1 = 0.25, and l2 = 0.25
    // below.
    const double l0 = ((X[r.c] - X[r.b]) * (y - Y[r.c]) + (Y[r.b] - Y[r.c]) * (x - X[r.c])) / r.det;
    const double l1 = ((X[r.a] - X[r.c]) * (y - Y[r.c]) + (Y[r.c] - Y[r.a]) * (x - X[r.c])) / r.det;
    const double l2 = 1.0 - l0 - l1;
    // A point on an edge survives rounding here. A point on a shared edge is answered by whichever
    // triangle is tried first.
    if (l0 < -kTriangleTolerance || l1 < -kTriangleTolerance || l2 < -kTriangleTolerance) return kNaN;
    return l0 * Z[r.a] + l1 * Z[r.b] + l2 * Z[r.c];
}

double HeatRasterSampler::triangleLookup(double x, double y) const {
    // The memo moves only on success. The initial -1 fails at once in triangleValue.
    auto answerBy = [&](int record, double& answer) {
        answer = triangleValue(record, x, y);
        if (std::isnan(answer)) return false;
        m_lastTriangle = record;
        return true;
    };
    double answer = kNaN;
    if (answerBy(m_lastTriangle, answer)) return answer;

    // A point outside the records' box skips the buckets but still reaches the full scan below.
    if (x >= m_bxmin && x <= m_bxmax && y >= m_bymin && y <= m_bymax) {
        // The same scaling as in buildTriangleIndex, so the point lands in the bucket its records
        // were listed under.
        const int col = bucketIndex(m_bucketCols * (x - m_bxmin) / (m_bxmax - m_bxmin), m_bucketCols);
        const int row = bucketIndex(m_bucketRows * (y - m_bymin) / (m_bymax - m_bymin), m_bucketRows);
        // The point's own bucket first, then the ring around it.
        const int around[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto& step : around) {
            const int c = col + step[0];
            const int r = row + step[1];
            if (c < 0 || c >= m_bucketCols || r < 0 || r >= m_bucketRows) continue;
            const int bucket = c + m_bucketCols * r;
            for (int k = m_bucketStart[bucket]; k < m_bucketStart[bucket + 1]; ++k) {
                if (answerBy(m_bucketMembers[k], answer)) return answer;
            }
        }
    }
    // The last resort. A point that no triangle holds costs a pass over every record before the
    // NaN.
    for (int record = 0; record < static_cast<int>(m_records.size()); ++record) {
        if (answerBy(record, answer)) return answer;
    }
    return kNaN;
}

double HeatRasterSampler::cell(int col, int row) const {
    // The product is taken in long long, so large grids do not overflow int. A negative or
    // past-the-end index gives NaN.
    const long long index = col + static_cast<long long>(m_cols) * row;
    if (index < 0 || index >= static_cast<long long>(m_values->size())) return kNaN;
    return (*m_values)[index];
}

double HeatRasterSampler::gridLookup(double x, double y) const {
    // An empty, missing or zero-sized grid, or a box with no width or height, has no value
    // anywhere.
    if (!m_values || m_values->empty() || m_cols <= 0 || m_rows <= 0 || !(m_xmin < m_xmax) || !(m_ymin < m_ymax)) {
        return kNaN;
    }
    // The fractional column, clamped so that points outside the box take the edge cells. Example:
    // xmin 0, dx 2 and x 5 give t = 2.5.
    const double t = std::clamp(m_cols > 1 && m_dx > 0 ? (x - m_xmin) / m_dx : 0.0, 0.0, m_cols - 1.0);
    const double r = std::clamp(m_rows > 1 && m_dy > 0 ? (y - m_ymin) / m_dy : 0.0, 0.0, m_rows - 1.0);

    switch (static_cast<HeatInterpolation>(m_mode)) {
        case HeatInterpolation::None: {
            const double v = cell(roundedIndex(t), roundedIndex(r));
            return std::isfinite(v) ? v : kNaN;
        }
        case HeatInterpolation::Linear:
        case HeatInterpolation::Upsampling: {
            // At the last column i1 clamps to i0 and ft is 0, so no cell past the edge is read.
            const int i0 = static_cast<int>(std::floor(t));
            const int j0 = static_cast<int>(std::floor(r));
            const int i1 = std::min(i0 + 1, m_cols - 1);
            const int j1 = std::min(j0 + 1, m_rows - 1);
            const double ft = t - i0;
            const double fr = r - j0;
            const double q00 = cell(i0, j0), q10 = cell(i1, j0), q01 = cell(i0, j1), q11 = cell(i1, j1);
            if (!std::isfinite(q00) || !std::isfinite(q10) || !std::isfinite(q01) || !std::isfinite(q11)) {
                // A single non-finite corner sends the whole pixel to the nearest finite cell
                // instead of spreading NaN.
                return nearestFiniteValue(t, r);
            }
            return (q10 * ft + q00 * (1 - ft)) * (1 - fr) + (q11 * ft + q01 * (1 - ft)) * fr;
        }
        case HeatInterpolation::Quadratic:
            return quadratic(t, r);
        case HeatInterpolation::Cubic:
            return cubic(t, r);
        default:
            return nearestFiniteValue(t, r);
    }
}

double HeatRasterSampler::quadratic(double t, double r) const {
    if (m_cols <= 2 || m_rows <= 2) return nearestFiniteValue(t, r);
    // The three-column window starts one before floor(t) and is clamped inside the grid. t = 0.3
    // gives i0 = 0 and u = 0.3; at t = cols - 1, i0 = cols - 3 and u = 2.
    const int i0 = std::clamp(static_cast<int>(std::floor(t)) - 1, 0, m_cols - 3);
    const int j0 = std::clamp(static_cast<int>(std::floor(r)) - 1, 0, m_rows - 3);
    double rowResult[3];
    for (int k = 0; k < 3; ++k) {
        const double f0 = cell(i0, j0 + k), f1 = cell(i0 + 1, j0 + k), f2 = cell(i0 + 2, j0 + k);
        if (!std::isfinite(f0) || !std::isfinite(f1) || !std::isfinite(f2)) return nearestFiniteValue(t, r);
        // Three parabolas along x, one per window row; their results are then joined by one
        // parabola along y.
        rowResult[k] = parabola(t - i0, f0, f1, f2);
    }
    return parabola(r - j0, rowResult[0], rowResult[1], rowResult[2]);
}

double HeatRasterSampler::cubic(double t, double r) const {
    if (m_cols <= 3 || m_rows <= 3) return nearestFiniteValue(t, r);
    // The four-column window starts one before floor(t). In the interior s = t - i0 - 1 lies in
    // [0, 1); at the edges the clamped window gives s outside it. For example, t = 0.5 gives i0 =
    // 0 and s = -0.5.
    const int i0 = std::clamp(static_cast<int>(std::floor(t)) - 1, 0, m_cols - 4);
    const int j0 = std::clamp(static_cast<int>(std::floor(r)) - 1, 0, m_rows - 4);
    double rowResult[4];
    for (int k = 0; k < 4; ++k) {
        double p[4];
        for (int i = 0; i < 4; ++i) {
            p[i] = cell(i0 + i, j0 + k);
            if (!std::isfinite(p[i])) return nearestFiniteValue(t, r);
        }
        rowResult[k] = catmullRom(t - i0 - 1, p[0], p[1], p[2], p[3]);
    }
    return catmullRom(r - j0 - 1, rowResult[0], rowResult[1], rowResult[2], rowResult[3]);
}

void HeatRasterSampler::buildGapIndex() const {
    m_gapIndexBuilt = true;
    const std::size_t stride = static_cast<std::size_t>(m_cols) + 1;
    // One extra zero row and column, so that finiteCellsIn needs no edge cases. Entry (i + 1, j +
    // 1) counts the finite cells in columns 0..i of rows 0..j.
    m_finiteBefore.assign(stride * (static_cast<std::size_t>(m_rows) + 1), 0);
    m_nextFinite.assign(static_cast<std::size_t>(m_cols) * m_rows, m_cols);
    for (int j = 0; j < m_rows; ++j) {
        int inRow = 0;
        for (int i = 0; i < m_cols; ++i) {
            if (std::isfinite(cell(i, j))) ++inRow;
            // The count in the row above plus the running count of this row up to column i.
            m_finiteBefore[(i + 1) + stride * (j + 1)] = m_finiteBefore[(i + 1) + stride * j] + inRow;
        }
        int next = m_cols;
        // The sweep runs right to left, so each cell inherits the nearest finite column at or
        // after it.
        for (int i = m_cols - 1; i >= 0; --i) {
            if (std::isfinite(cell(i, j))) next = i;
            m_nextFinite[i + static_cast<std::size_t>(m_cols) * j] = next;
        }
    }
}

int HeatRasterSampler::finiteCellsIn(int c0, int c1, int r0, int r1) const {
    const std::size_t stride = static_cast<std::size_t>(m_cols) + 1;
    // Inclusion-exclusion over the four corners of the prefix sums.
    return m_finiteBefore[(c1 + 1) + stride * (r1 + 1)] - m_finiteBefore[c0 + stride * (r1 + 1)] -
           m_finiteBefore[(c1 + 1) + stride * r0] + m_finiteBefore[c0 + stride * r0];
}

double HeatRasterSampler::nearestFiniteValue(double t, double r) const {
    // NaN positions are caught here, because std::clamp would keep them as NaN.
    if (!m_values || m_cols <= 0 || m_rows <= 0 || std::isnan(t) || std::isnan(r)) return kNaN;
    const int col = roundedIndex(std::clamp(t, 0.0, m_cols - 1.0));
    const int row = roundedIndex(std::clamp(r, 0.0, m_rows - 1.0));
    const double centre = cell(col, row);
    if (std::isfinite(centre)) return centre;
    // The index is built only once a centre cell is non-finite, so fully finite grids never pay
    // for it.
    if (!m_gapIndexBuilt) buildGapIndex();
    // This also guarantees that the bisection below ends on a square that holds a finite cell.
    if (finiteCellsIn(0, m_cols - 1, 0, m_rows - 1) == 0) return kNaN;

    // The smallest square around the cell that holds a finite cell: its inner
    // squares hold none, so the first finite cell by row, then column, is
    // the one the growing squares meet first.
    auto square = [&](int d, int& c0, int& c1, int& r0, int& r1) {
        c0 = std::max(col - d, 0);
        c1 = std::min(col + d, m_cols - 1);
        r0 = std::max(row - d, 0);
        r1 = std::min(row + d, m_rows - 1);
    };
    int c0, c1, r0, r1;
    // d = 0 is the centre, already known to be non-finite. A radius of max(cols, rows) - 1 covers
    // the whole grid from any cell, and the count grows with d, which makes the bisection valid.
    int low = 1, high = std::max(m_cols, m_rows) - 1;
    while (low < high) {
        const int d = low + (high - low) / 2;
        square(d, c0, c1, r0, r1);
        if (finiteCellsIn(c0, c1, r0, r1) > 0) {
            high = d;
        } else {
            low = d + 1;
        }
    }
    square(low, c0, c1, r0, r1);
    // A second bisection finds the first row of that square whose columns c0..c1 hold a finite
    // cell.
    int firstRow = r0, lastRow = r1;
    while (firstRow < lastRow) {
        const int j = firstRow + (lastRow - firstRow) / 2;
        if (finiteCellsIn(c0, c1, r0, j) > 0) {
            lastRow = j;
        } else {
            firstRow = j + 1;
        }
    }
    // That row holds a finite cell in c0..c1, so the first finite column at or after c0 lies
    // within the square. Example: for a blank cell (5,5) with finite cells (7,5) and (4,3), both
    // are in the square d = 2, and row 3 makes (4,3) the answer.
    return cell(m_nextFinite[c0 + static_cast<std::size_t>(m_cols) * firstRow], firstRow);
}

}  // namespace dorvane

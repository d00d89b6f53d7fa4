#include "gui/analysis/ScatteredGridding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <numeric>

#include "gui/analysis/DelaunayTriangulation.h"
#include "gui/analysis/RelativeTolerance.h"

namespace dorvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Sample loops ask the cancellation check once per this many samples.
constexpr std::size_t kSamplesPerPoll = 4096;

bool usable(double x, double y, double z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

bool sameLength(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z) {
    return x.size() == y.size() && x.size() == z.size();
}

void widenEmptyRange(double& zmin, double& zmax) {
    if (zmax <= zmin) zmax = zmin + 1e-9;
}

// A whole number clamped to [0, count - 1] before the conversion, so that
// far-off positions cannot overflow the integer; NaN gives 0.
int clampedIndex(double whole, int count) {
    if (!(whole > 0)) return 0;
    return static_cast<int>(std::min(whole, static_cast<double>(count - 1)));
}

// Index of a cell along one axis; samples outside the box land in the
// border cells.
int cellIndex(double position, double low, double high, int n) {
    return clampedIndex(std::floor((position - low) / (high - low) * n), n);
}

struct UsableSamples {
    std::vector<double> x, y, z;
    double zmin = std::numeric_limits<double>::infinity();
    double zmax = -std::numeric_limits<double>::infinity();
};

UsableSamples collectUsable(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z) {
    UsableSamples samples;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!usable(x[i], y[i], z[i])) continue;
        samples.x.push_back(x[i]);
        samples.y.push_back(y[i]);
        samples.z.push_back(z[i]);
        samples.zmin = std::min(samples.zmin, z[i]);
        samples.zmax = std::max(samples.zmax, z[i]);
    }
    return samples;
}

double gridNode(double low, double high, int index, int n) {
    return n < 2 ? low : low + index * (high - low) / (n - 1);
}

HeatGrid finishedGrid(std::vector<double> values, int n, double zmin, double zmax) {
    widenEmptyRange(zmin, zmax);
    HeatGrid grid;
    grid.values = std::make_shared<const std::vector<double>>(std::move(values));
    grid.rows = n;
    grid.cols = n;
    grid.zmin = zmin;
    grid.zmax = zmax;
    grid.ok = true;
    return grid;
}

// Buckets of samples over their bounding box, searched ring by ring around
// a node, so that the nearest sample of every node costs a few buckets
// instead of a pass over all samples.
class NearestSampleIndex {
public:
    explicit NearestSampleIndex(const UsableSamples& samples) : m_samples(samples) {
        const auto count = samples.x.size();
        m_xmin = *std::min_element(samples.x.begin(), samples.x.end());
        m_ymin = *std::min_element(samples.y.begin(), samples.y.end());
        const double xmax = *std::max_element(samples.x.begin(), samples.x.end());
        const double ymax = *std::max_element(samples.y.begin(), samples.y.end());
        m_side = std::clamp(static_cast<int>(std::sqrt(count / 2.0)), 1, 1024);
        m_width = (xmax - m_xmin) / m_side;
        m_height = (ymax - m_ymin) / m_side;
        // Samples on one row or column get buckets as wide as the other side's.
        const double extent = mapExtent(m_xmin, xmax, m_ymin, ymax) / m_side;
        const double fallback = extent > 0.0 ? extent : 1.0;
        if (!(m_width > 0)) m_width = fallback;
        if (!(m_height > 0)) m_height = fallback;

        std::vector<int> bucketOf(count);
        m_start.assign(static_cast<std::size_t>(m_side) * m_side + 1, 0);
        for (std::size_t i = 0; i < count; ++i) {
            bucketOf[i] = bucket(column(samples.x[i]), row(samples.y[i]));
            ++m_start[bucketOf[i] + 1];
        }
        std::partial_sum(m_start.begin(), m_start.end(), m_start.begin());
        m_members.resize(count);
        std::vector<int> fill(m_start.begin(), m_start.end() - 1);
        for (std::size_t i = 0; i < count; ++i) m_members[fill[bucketOf[i]]++] = static_cast<int>(i);
    }

    // Index of the nearest sample; of equally near ones the lowest index.
    int nearest(double x, double y) const {
        const int c = column(x);
        const int r = row(y);
        int best = -1;
        double bestDistance2 = std::numeric_limits<double>::infinity();
        for (int ring = 0;; ++ring) {
            for (int j = r - ring; j <= r + ring; ++j) {
                if (j < 0 || j >= m_side) continue;
                const bool edgeRow = j == r - ring || j == r + ring;
                for (int i = c - ring; i <= c + ring; i += edgeRow ? 1 : 2 * std::max(ring, 1)) {
                    if (i < 0 || i >= m_side) continue;
                    const int b = bucket(i, j);
                    for (int k = m_start[b]; k < m_start[b + 1]; ++k) {
                        const int s = m_members[k];
                        const double dx = m_samples.x[s] - x;
                        const double dy = m_samples.y[s] - y;
                        const double d2 = dx * dx + dy * dy;
                        if (d2 < bestDistance2 || (d2 == bestDistance2 && s < best)) {
                            bestDistance2 = d2;
                            best = s;
                        }
                    }
                }
            }
            // Smallest distance from (x, y) to any bucket outside the rings
            // searched so far; sides at the grid's border have none beyond.
            double reach = std::numeric_limits<double>::infinity();
            if (c - ring > 0) reach = std::min(reach, x - (m_xmin + (c - ring) * m_width));
            if (c + ring < m_side - 1) reach = std::min(reach, m_xmin + (c + ring + 1) * m_width - x);
            if (r - ring > 0) reach = std::min(reach, y - (m_ymin + (r - ring) * m_height));
            if (r + ring < m_side - 1) reach = std::min(reach, m_ymin + (r + ring + 1) * m_height - y);
            if (std::isinf(reach)) return best;
            // A margin covers the rounding of the bucket assignment.
            reach = std::max(reach - 1e-9 * std::max(m_width, m_height), 0.0);
            if (best >= 0 && reach * reach > bestDistance2) return best;
        }
    }

private:
    int column(double x) const { return clampedIndex(std::floor((x - m_xmin) / m_width), m_side); }
    int row(double y) const { return clampedIndex(std::floor((y - m_ymin) / m_height), m_side); }
    int bucket(int c, int r) const { return c + m_side * r; }

    const UsableSamples& m_samples;
    double m_xmin = 0, m_ymin = 0, m_width = 1, m_height = 1;
    int m_side = 1;
    std::vector<int> m_start;
    std::vector<int> m_members;
};

// Positions spanning more than about 1e154 square to infinity, and then no
// sample is nearer than another. A power of two brings every position and
// bound below 1 in magnitude without reordering the distances; ordinary maps
// keep the factor 1 and so their exact node positions.
double overflowSafeScale(const UsableSamples& samples, double xmin, double xmax, double ymin, double ymax) {
    double largest = std::max({std::abs(xmin), std::abs(xmax), std::abs(ymin), std::abs(ymax)});
    for (std::size_t i = 0; i < samples.x.size(); ++i) {
        largest = std::max({largest, std::abs(samples.x[i]), std::abs(samples.y[i])});
    }
    if (largest < 1e150) return 1.0;
    int exponent = 0;
    std::frexp(largest, &exponent);
    return std::ldexp(1.0, -exponent);
}

// The length inverse-distance weighting measures distances in: the extent
// of the map's box, or of its samples when the box has none. Samples and
// nodes all at one position have no length to measure; any unit then gives
// every sample the same weight.
double idwLengthUnit(const UsableSamples& samples, double xmin, double xmax, double ymin, double ymax) {
    const auto [xlow, xhigh] = std::minmax_element(samples.x.begin(), samples.x.end());
    const auto [ylow, yhigh] = std::minmax_element(samples.y.begin(), samples.y.end());
    const double extent =
        std::max(mapExtent(xmin, xmax, ymin, ymax), mapExtent(*xlow, *xhigh, *ylow, *yhigh));
    return extent > 0.0 && std::isfinite(extent) ? extent : 1.0;
}

// Shares of a map's extent: two positions nearer than the first are one,
// and points nearer than the second to the line through two others lie on
// it.
constexpr double kSamePositionShare = 1e-8;
constexpr double kOffLineShare = 1e-12;

// The squared distance, in units of the map's extent, added to every
// sample's: a sample that meets a node then weighs 1e6 (with power 1) where
// one the extent away weighs about 1.
constexpr double kIdwSoftening = 1e-12;

}  // namespace

HeatGrid gridByCellAverage(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                           double xmin, double xmax, double ymin, double ymax, int n, int passes, bool fillHoles,
                           const CancellationCheck& cancelled) {
    if (x.empty() || !sameLength(x, y, z) || n <= 1 || !(xmax - xmin > 0) || !(ymax - ymin > 0)) return {};
    double zmin = std::numeric_limits<double>::infinity();
    double zmax = -std::numeric_limits<double>::infinity();
    for (double value : z) {
        if (!std::isfinite(value)) continue;
        zmin = std::min(zmin, value);
        zmax = std::max(zmax, value);
    }
    if (!(zmin <= zmax)) return {};

    const std::size_t cells = static_cast<std::size_t>(n) * n;
    std::vector<double> sums(cells, 0.0);
    std::vector<int> counts(cells, 0);
    bool anyUsable = false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i % kSamplesPerPoll == 0 && isCancelled(cancelled)) return {};
        if (!usable(x[i], y[i], z[i])) continue;
        const std::size_t cell = cellIndex(x[i], xmin, xmax, n) + static_cast<std::size_t>(n) * cellIndex(y[i], ymin, ymax, n);
        sums[cell] += z[i];
        ++counts[cell];
        anyUsable = true;
    }
    if (!anyUsable) return {};

    std::vector<double> values(cells, kNaN);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        if (counts[cell] > 0) values[cell] = sums[cell] / counts[cell];
    }
    if (passes > 0) fillGridByNeighbourMean(values, n, n, passes);
    if (fillHoles && std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) {
        fillGridHoles(values, n, n);
    }
    if (isCancelled(cancelled)) return {};
    return finishedGrid(std::move(values), n, zmin, zmax);
}

void fillGridByNeighbourMean(std::vector<double>& values, int rows, int cols, int passes) {
    if (rows <= 0 || cols <= 0 || values.size() != static_cast<std::size_t>(rows) * cols) return;
    if (std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) return;

    std::vector<char> filled(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) filled[i] = std::isfinite(values[i]) ? 1 : 0;
    std::vector<double> sums(values.size());
    std::vector<int> counts(values.size());
    for (int pass = 0; pass < std::max(passes, 1); ++pass) {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) {
                const std::size_t cell = col + static_cast<std::size_t>(cols) * row;
                if (!filled[cell]) continue;
                for (int j = std::max(row - 1, 0); j <= std::min(row + 1, rows - 1); ++j) {
                    for (int i = std::max(col - 1, 0); i <= std::min(col + 1, cols - 1); ++i) {
                        if (i == col && j == row) continue;
                        const std::size_t neighbour = i + static_cast<std::size_t>(cols) * j;
                        sums[neighbour] += values[cell];
                        ++counts[neighbour];
                    }
                }
            }
        }
        bool filledAny = false;
        for (std::size_t cell = 0; cell < values.size(); ++cell) {
            if (filled[cell] || counts[cell] == 0) continue;
            values[cell] = sums[cell] / counts[cell];
            filled[cell] = 1;
            filledAny = true;
        }
        if (!filledAny) break;
    }
}

void fillGridHoles(std::vector<double>& values, int rows, int cols) {
    if (rows <= 0 || cols <= 0 || values.size() != static_cast<std::size_t>(rows) * cols) return;
    std::vector<char> filled(values.size(), 0);
    std::deque<std::size_t> wave;
    for (std::size_t cell = 0; cell < values.size(); ++cell) {
        if (!std::isfinite(values[cell])) continue;
        filled[cell] = 1;
        wave.push_back(cell);
    }
    while (!wave.empty()) {
        const std::size_t cell = wave.front();
        wave.pop_front();
        const int row = static_cast<int>(cell / cols);
        const int col = static_cast<int>(cell % cols);
        const int steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};  // up, down, left, right as (column, row) steps
        for (const auto& step : steps) {
            const int i = col + step[0];
            const int j = row + step[1];
            if (i < 0 || i >= cols || j < 0 || j >= rows) continue;
            const std::size_t neighbour = i + static_cast<std::size_t>(cols) * j;
            if (filled[neighbour]) continue;
            values[neighbour] = values[cell];
            filled[neighbour] = 1;
            wave.push_back(neighbour);
        }
    }
}

HeatGrid gridByNearestSample(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                             double xmin, double xmax, double ymin, double ymax, int n,
                             const CancellationCheck& cancelled) {
    if (x.empty() || !sameLength(x, y, z) || n <= 1 || !(xmax - xmin > 0) || !(ymax - ymin > 0)) return {};
    UsableSamples samples = collectUsable(x, y, z);
    if (samples.x.empty()) return {};

    const double scale = overflowSafeScale(samples, xmin, xmax, ymin, ymax);
    if (scale != 1.0) {
        for (double& position : samples.x) position *= scale;
        for (double& position : samples.y) position *= scale;
    }
    const NearestSampleIndex index(samples);
    std::vector<double> values(static_cast<std::size_t>(n) * n, kNaN);
    for (int j = 0; j < n; ++j) {
        if (isCancelled(cancelled)) return {};
        const double yj = gridNode(ymin * scale, ymax * scale, j, n);
        for (int k = 0; k < n; ++k) {
            const double xk = gridNode(xmin * scale, xmax * scale, k, n);
            values[k + static_cast<std::size_t>(n) * j] = samples.z[index.nearest(xk, yj)];
        }
    }
    return finishedGrid(std::move(values), n, samples.zmin, samples.zmax);
}

HeatGrid gridByInverseDistance(const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<double>& z, double xmin, double xmax, double ymin, double ymax,
                               int n, double power, const CancellationCheck& cancelled) {
    if (n < 1 || !sameLength(x, y, z)) return {};
    const UsableSamples samples = collectUsable(x, y, z);
    if (samples.x.empty()) return {};

    // Weights reach 1e6, so values beyond about 1e300 would overflow the
    // weighted sum and turn the mean into infinity or NaN: such values are
    // averaged scaled by a power of two, which the mean undoes exactly.
    const double largestValue = std::max(std::abs(samples.zmin), std::abs(samples.zmax));
    int valueExponent = 0;
    std::vector<double> scaledZ = samples.z;
    if (largestValue > 1e290) {
        std::frexp(largestValue, &valueExponent);
        for (double& value : scaledZ) value = std::ldexp(value, -valueExponent);
    }
    const std::size_t count = samples.x.size();
    // Distances in units of the map's extent, so that the softening keeps a
    // sample that meets a node at 1e6 times the weight of one the whole
    // extent away, on a map of micrometres as on one of metres: softened by
    // an absolute 1e-12 m^2, every sample of a micrometre map weighed alike
    // and the map showed one colour.
    const double unit = idwLengthUnit(samples, xmin, xmax, ymin, ymax);
    std::vector<double> sampleX = samples.x;
    std::vector<double> sampleY = samples.y;
    for (double& position : sampleX) position /= unit;
    for (double& position : sampleY) position /= unit;
    const bool squareRootWeight = power == 1.0;
    std::vector<double> dy2(count);
    std::vector<double> values(static_cast<std::size_t>(n) * n, kNaN);
    for (int j = 0; j < n; ++j) {
        if (isCancelled(cancelled)) return {};
        const double yj = gridNode(ymin, ymax, j, n) / unit;
        for (std::size_t s = 0; s < count; ++s) dy2[s] = (yj - sampleY[s]) * (yj - sampleY[s]);
        for (int k = 0; k < n; ++k) {
            const double xk = gridNode(xmin, xmax, k, n) / unit;
            double weighted = 0.0;
            double weights = 0.0;
            for (std::size_t s = 0; s < count; ++s) {
                const double d2 = (xk - sampleX[s]) * (xk - sampleX[s]) + dy2[s] + kIdwSoftening;
                const double w = squareRootWeight ? 1.0 / std::sqrt(d2) : std::pow(d2, -0.5 * power);
                weighted += w * scaledZ[s];
                weights += w;
            }
            if (weights > 0) values[k + static_cast<std::size_t>(n) * j] = std::ldexp(weighted / weights, valueExponent);
        }
    }
    return finishedGrid(std::move(values), n, samples.zmin, samples.zmax);
}

HeatTriangulation buildDelaunayLinear(const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<double>& z, const CancellationCheck& cancelled) {
    if (x.empty() || !sameLength(x, y, z)) return {};
    const UsableSamples samples = collectUsable(x, y, z);
    if (samples.x.size() < 3 || !std::isfinite(samples.zmin) || !std::isfinite(samples.zmax)) return {};

    const std::size_t count = samples.x.size();
    const auto [xlow, xhigh] = std::minmax_element(samples.x.begin(), samples.x.end());
    const auto [ylow, yhigh] = std::minmax_element(samples.y.begin(), samples.y.end());
    // The map's own extent, whatever its unit: a floor in metres would take
    // every map of a few micrometres for points on one line.
    const double scale = mapExtent(*xlow, *xhigh, *ylow, *yhigh);

    // Equal positions (the same bit patterns) merge into one point with the
    // mean value; sorting by position, then bits, then input order brings
    // them together and keeps the merged points sorted by x, then y.
    auto bits = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (samples.x[a] != samples.x[b]) return samples.x[a] < samples.x[b];
        if (samples.y[a] != samples.y[b]) return samples.y[a] < samples.y[b];
        if (bits(samples.x[a]) != bits(samples.x[b])) return bits(samples.x[a]) < bits(samples.x[b]);
        if (bits(samples.y[a]) != bits(samples.y[b])) return bits(samples.y[a]) < bits(samples.y[b]);
        return a < b;
    });
    std::vector<TriangulationPoint> points;
    for (std::size_t first = 0; first < count;) {
        const std::size_t a = order[first];
        std::size_t last = first;
        double zsum = 0.0;
        while (last < count && bits(samples.x[order[last]]) == bits(samples.x[a]) &&
               bits(samples.y[order[last]]) == bits(samples.y[a])) {
            zsum += samples.z[order[last]];
            ++last;
        }
        points.push_back({samples.x[a], samples.y[a], zsum / static_cast<double>(last - first)});
        first = last;
    }

    // Coincident or collinear positions have no triangle.
    const std::size_t merged = points.size();
    if (merged <= 2) return {};
    std::size_t base = merged, other = merged;
    for (std::size_t i = 0; i < merged && base == merged; ++i) {
        for (std::size_t j = i + 1; j < merged; ++j) {
            const double dx = points[j].x - points[i].x;
            const double dy = points[j].y - points[i].y;
            if (std::hypot(dx, dy) > toleranceAt(scale, kSamePositionShare)) {
                base = i;
                other = j;
                break;
            }
        }
    }
    if (base == merged) return {};
    const auto& pi = points[base];
    const auto& pj = points[other];
    // Twice the area of the triangle (i, j, k) against the extent times a
    // length that counts as none at it.
    const double noArea = toleranceAt(scale, kOffLineShare) * scale;
    const bool spansArea = std::any_of(points.begin(), points.end(), [&](const TriangulationPoint& pk) {
        return std::abs((pk.y - pi.y) * (pj.x - pi.x) - (pj.y - pi.y) * (pk.x - pi.x)) > noArea;
    });
    if (!spansArea) return {};

    const auto triangles = delaunayTriangulate(points, cancelled);
    if (triangles.empty()) return {};

    std::vector<double> vx(merged), vy(merged), vz(merged);
    for (std::size_t i = 0; i < merged; ++i) {
        vx[i] = points[i].x;
        vy[i] = points[i].y;
        vz[i] = points[i].z;
    }
    std::vector<int> indices;
    indices.reserve(triangles.size() * 3);
    for (const auto& t : triangles) {
        indices.push_back(t.a);
        indices.push_back(t.b);
        indices.push_back(t.c);
    }
    HeatTriangulation result;
    result.x = std::make_shared<const std::vector<double>>(std::move(vx));
    result.y = std::make_shared<const std::vector<double>>(std::move(vy));
    result.z = std::make_shared<const std::vector<double>>(std::move(vz));
    result.triangles = std::make_shared<const std::vector<int>>(std::move(indices));
    result.zmin = samples.zmin;
    result.zmax = samples.zmax;
    widenEmptyRange(result.zmin, result.zmax);
    result.ok = true;
    return result;
}

}  // namespace dorvane

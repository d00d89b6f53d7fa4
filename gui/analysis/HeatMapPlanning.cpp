#include "gui/analysis/HeatMapPlanning.h"

#include "gui/analysis/ViewGeometry.h"
#include "gui/settings/SettingsText.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

HeatInterpolation interpolationModeFromKey(const std::string& text) {
    std::string key = text;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (key == "none" || key == "nearest") return HeatInterpolation::None;
    if (key == "quadratic") return HeatInterpolation::Quadratic;
    if (key == "cubic") return HeatInterpolation::Cubic;
    if (key == "idw") return HeatInterpolation::IDW;
    if (key == "upsampling") return HeatInterpolation::Upsampling;
    if (key == "delaunaylinear" || key == "tricontourf") return HeatInterpolation::DelaunayLinear;
    return HeatInterpolation::Linear;
}

std::string interpolationModeName(HeatInterpolation mode) {
    switch (mode) {
        case HeatInterpolation::None: return "None";
        case HeatInterpolation::Linear: return "Linear";
        case HeatInterpolation::Quadratic: return "Quadratic";
        case HeatInterpolation::Cubic: return "Cubic";
        case HeatInterpolation::IDW: return "IDW";
        case HeatInterpolation::Upsampling: return "Upsampling";
        case HeatInterpolation::DelaunayLinear: return "DelaunayLinear";
    }
    return "Linear";
}

std::string heatmapCacheKey(const std::string& quantity, int depthStep, double depth, HeatInterpolation mode,
                            int gridSize) {
    return quantity + "|" + std::to_string(depthStep) + "|" + std::to_string(std::llround(depth * 1000.0)) + "|" +
           interpolationModeName(mode) + "|" + std::to_string(gridSize);
}

int heatmapGridSize(HeatInterpolation mode, std::size_t sampleCount, int gridSizePreference) {
    const bool idw = mode == HeatInterpolation::IDW;
    const bool delaunay = mode == HeatInterpolation::DelaunayLinear;
    if (!idw && !delaunay) {
        return std::clamp(2 * static_cast<int>(std::sqrt(static_cast<double>(sampleCount))), 120, 400);
    }
    if (gridSizePreference >= 1) return std::clamp(gridSizePreference, 16, 128);
    if (delaunay) return sampleCount > 1500 ? 128 : sampleCount > 700 ? 112 : sampleCount > 300 ? 96 : 80;
    return sampleCount > 1200 ? 96 : sampleCount > 500 ? 80 : sampleCount > 200 ? 72 : 64;
}

namespace {

// How far a position may lie from the line of the others, as a share of
// their extent, and still count as on it: far more than rounding moves a
// position, far less than a pixel of any map. Across a spread this thin a
// map could only make up values that no point has.
constexpr double kOffLineShare = 1e-6;

// A line must pass this far inside every box, as a share of the positions'
// extent, to pass through it: boxes that only touch (a grid written at its
// own pitch, where each point would have to sit exactly on the edge of its
// box) make no line. The margin lies far below kOffLineShare; positions far
// from the origin compared with their extent widen it by their own rounding
// (kRoundingUlps of their largest coordinate), so that the rounding of a
// position never makes touching boxes overlap.
constexpr double kInsideShare = 1e-9;
constexpr double kRoundingUlps = 8.0;

// Positions whose spread across their main direction is at least this share
// of their spread along it cover an area, however coarsely they are written:
// no writing makes a square or a fat triangle of points a line.
constexpr double kComparableSpread = 0.25;

// Offsets within this many of the largest half-width of the positions'
// boxes from the line through the first position and the one farthest from
// it can still be on a line that meets every box: a position lies within
// sqrt(2) such half-widths of such a line, and the line through two of them
// strays from it by at most (1 + 2 sqrt(2)) times that over the extent,
// (2 + 2 sqrt(2)) sqrt(2) < 7 in all. Farther off, no line meets them all;
// no search is needed.
constexpr double kOffLineBound = 7.0;

// Steps of the search for the slope of a line that meets every box: each
// keeps 0.618 of the slopes left, so that 80 narrow [0, 1] below the
// resolution of a double.
constexpr int kSlopeSearchSteps = 80;

// The least of a function that is convex over [low, high], by golden
// section; the ends count too, as the least may lie on either.
template <typename Convex>
double convexMinimum(const Convex& function, double low, double high) {
    const double shrink = (std::sqrt(5.0) - 1.0) / 2.0;
    double lower = high - shrink * (high - low);
    double upper = low + shrink * (high - low);
    double atLower = function(lower);
    double atUpper = function(upper);
    for (int step = 0; step < kSlopeSearchSteps; ++step) {
        if (atLower <= atUpper) {
            high = upper;
            upper = lower;
            atUpper = atLower;
            lower = high - shrink * (high - low);
            atLower = function(lower);
        } else {
            low = lower;
            lower = upper;
            atLower = atUpper;
            upper = low + shrink * (high - low);
            atUpper = function(upper);
        }
    }
    return std::min({atLower, atUpper, function(low), function(high)});
}

// A position as offsets from the first one, with the half-widths of its box
// along each axis, all in units of the farthest offset.
struct OffsetBox {
    double x = 0.0;
    double y = 0.0;
    double halfX = 0.0;
    double halfY = 0.0;
};

// Whether one line v = a u + b with |a| <= 1 passes through every box, at
// least `inside` within its edges, where u is x (or y, `alongY`) and v the
// other axis. Such a line passes through the box of point i, of half-widths
// hu and hv, when |v_i - a u_i - b| < hv_i + |a| hu_i - inside, so some b
// serves every point when the highest of v_i - a u_i - hv_i - |a| hu_i lies
// more than 2 inside below the lowest of v_i - a u_i + hv_i + |a| hu_i. On
// either side of a = 0 each of those is linear in a: the highest less the
// lowest is convex there, and the least of each side tells.
bool shallowLineCrossesEveryBox(const std::vector<OffsetBox>& boxes, bool alongY, double inside) {
    const auto excess = [&](double slope) {
        const double steepness = std::abs(slope);
        double highestLow = -std::numeric_limits<double>::infinity();
        double lowestHigh = std::numeric_limits<double>::infinity();
        for (const OffsetBox& box : boxes) {
            const double u = alongY ? box.y : box.x;
            const double v = alongY ? box.x : box.y;
            const double reach = (alongY ? box.halfX : box.halfY) + steepness * (alongY ? box.halfY : box.halfX);
            const double offset = v - slope * u;
            highestLow = std::max(highestLow, offset - reach);
            lowestHigh = std::min(lowestHigh, offset + reach);
        }
        return highestLow - lowestHigh;
    };
    const double needed = -2.0 * inside;
    return convexMinimum(excess, 0.0, 1.0) < needed || convexMinimum(excess, -1.0, 0.0) < needed;
}

// Whether the spread of the offsets across their main direction is
// comparable to the spread along it: the smaller eigenvalue of their
// covariance against the larger, as standard deviations.
bool spreadAcrossIsComparable(const std::vector<OffsetBox>& boxes) {
    double meanX = 0.0;
    double meanY = 0.0;
    for (const OffsetBox& box : boxes) {
        meanX += box.x;
        meanY += box.y;
    }
    meanX /= static_cast<double>(boxes.size());
    meanY /= static_cast<double>(boxes.size());
    double xx = 0.0;
    double yy = 0.0;
    double xy = 0.0;
    for (const OffsetBox& box : boxes) {
        const double dx = box.x - meanX;
        const double dy = box.y - meanY;
        xx += dx * dx;
        yy += dy * dy;
        xy += dx * dy;
    }
    const double half = (xx + yy) / 2.0;
    const double root = std::hypot((xx - yy) / 2.0, xy);
    const double along = half + root;
    const double across = half - root;
    return across >= kComparableSpread * kComparableSpread * along;
}

// Half the resolution an axis is written in: nothing where it is none that
// a position can have.
double halfOf(double resolution) { return std::isfinite(resolution) && resolution > 0.0 ? resolution / 2.0 : 0.0; }

// Whether the finite positions, the first of them at index `first`, lie on
// one line: their spread across it is not comparable to their spread along
// it, and one line passes through the box around every position that
// reaches half its own resolution from it in x and in y, each axis its own,
// and at least a millionth of the positions' extent. Only offsets from the
// first position are looked at, scaled by the largest of them, so the test
// holds at any scale and at any distance from the origin. The line from the
// first position to the one farthest from it, at least a third of the
// positions' extent away, rules out at once positions that lie well off any
// line.
bool finitePositionsOnOneLine(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<PositionResolution>& resolution, std::size_t first) {
    const std::size_t count = std::min(x.size(), y.size());
    const auto finite = [&](std::size_t i) { return std::isfinite(x[i]) && std::isfinite(y[i]); };
    double farX = 0.0;
    double farY = 0.0;
    double farthest = 0.0;
    for (std::size_t i = first; i < count; ++i) {
        if (!finite(i)) continue;
        const double dx = x[i] - x[first];
        const double dy = y[i] - y[first];
        // The larger offset, never squared: positions near the largest
        // doubles do not overflow.
        const double distance = std::max(std::abs(dx), std::abs(dy));
        if (distance > farthest) {
            farthest = distance;
            farX = dx;
            farY = dy;
        }
    }
    if (farthest == 0.0) return true;
    farX /= farthest;
    farY /= farthest;
    const double length = std::hypot(farX, farY);
    const double least = kOffLineShare * length;
    // Offsets in units of the farthest one: none exceeds 1.
    std::vector<OffsetBox> boxes;
    double widest = 0.0;
    double largestCoordinate = 0.0;
    for (std::size_t i = first; i < count; ++i) {
        if (!finite(i)) continue;
        largestCoordinate = std::max({largestCoordinate, std::abs(x[i]), std::abs(y[i])});
        const PositionResolution written = i < resolution.size() ? resolution[i] : PositionResolution{};
        OffsetBox box{(x[i] - x[first]) / farthest, (y[i] - y[first]) / farthest,
                      std::max(halfOf(written.x) / farthest, least), std::max(halfOf(written.y) / farthest, least)};
        widest = std::max({widest, box.halfX, box.halfY});
        boxes.push_back(box);
    }
    if (spreadAcrossIsComparable(boxes)) return false;
    const double alongX = farX / length;
    const double alongY = farY / length;
    for (const OffsetBox& box : boxes) {
        if (std::abs(alongX * box.y - alongY * box.x) > kOffLineBound * widest) return false;
    }
    const double rounding = kRoundingUlps * std::numeric_limits<double>::epsilon() * (largestCoordinate / farthest);
    const double inside = kInsideShare * length + rounding;
    return shallowLineCrossesEveryBox(boxes, false, inside) || shallowLineCrossesEveryBox(boxes, true, inside);
}

}  // namespace

FinitePositionBox finitePositionBox(const std::vector<double>& x, const std::vector<double>& y,
                                    const std::vector<PositionResolution>& resolution) {
    FinitePositionBox box;
    std::size_t first = 0;
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        if (box.count == 0) first = i;
        box.xmin = std::min(box.xmin, x[i]);
        box.xmax = std::max(box.xmax, x[i]);
        box.ymin = std::min(box.ymin, y[i]);
        box.ymax = std::max(box.ymax, y[i]);
        ++box.count;
    }
    box.onOneLine = box.count > 0 && finitePositionsOnOneLine(x, y, resolution, first);
    return box;
}

namespace {

const char* const kCannotDraw = "Cannot draw a map:\n";

bool spansNoArea(const FinitePositionBox& box) {
    return box.count > 0 && (box.xmin == box.xmax || box.ymin == box.ymax || box.onOneLine);
}

// A box without area whose points share neither one X nor one Y value.
bool onSlantedLine(const FinitePositionBox& box) { return box.xmin != box.xmax && box.ymin != box.ymax; }

// "Y = 3000 µm" or "X = 2000 µm": the coordinate that the points of a box
// without area share, in the map's unit.
std::string sharedLine(const FinitePositionBox& box, const PositionUnit& unit) {
    const bool sharedY = box.ymin == box.ymax;
    return (sharedY ? "Y = " : "X = ") + positionText(sharedY ? box.ymin : box.xmin, unit);
}

// Short lines: the map may be half the view wide.
std::string withoutAreaOfValuesNotice(const FinitePositionBox& values, const PositionUnit& unit) {
    if (!spansNoArea(values)) return {};
    const std::string lead = kCannotDraw;
    if (values.count == 1) return lead + "only one sample point has a value";
    if (values.xmin == values.xmax && values.ymin == values.ymax) {
        return lead + "the points with values\nall lie at one position";
    }
    if (onSlantedLine(values)) return lead + "the points with values\nall lie on one line";
    return lead + "the points with values\nall lie at " + sharedLine(values, unit);
}

}  // namespace

PositionUnit mapPositionUnit(const FinitePositionBox& box, bool lengths) {
    const auto bounds = pointMapBounds({{box.xmin, box.ymin}, {box.xmax, box.ymax}});
    if (!bounds) return positionUnit(lengths, 0.0);
    const double right = bounds->left + bounds->width;
    const double top = bounds->top + bounds->height;
    return positionUnit(lengths, std::max({std::abs(bounds->left), std::abs(right), std::abs(bounds->top), std::abs(top)}));
}

std::string undrawableMapNotice(const FinitePositionBox& box, const PositionUnit& unit) {
    if (!spansNoArea(box)) return {};
    const std::string lead = kCannotDraw;
    if (box.count == 1) return lead + "there is only one sample point";
    if (box.xmin == box.xmax && box.ymin == box.ymax) return lead + "all sample points lie at one position";
    if (onSlantedLine(box)) return lead + "all sample points lie on one line";
    return lead + "all sample points lie at " + sharedLine(box, unit);
}

std::optional<FixedQuantity> fixedQuantity(const std::string& quantity, const std::vector<ParameterEntry>& parameters,
                                           const std::vector<ParameterConstraint>& constraints) {
    for (const ParameterConstraint& constraint : constraints) {
        const auto& linked = constraint.parameters;
        if (std::find(linked.begin(), linked.end(), quantity) != linked.end()) return std::nullopt;
    }
    std::optional<FixedQuantity> fixed;
    for (const ParameterEntry& entry : parameters) {
        if (entry.name != quantity) continue;
        if (isFreeStatus(entry.status)) return std::nullopt;
        fixed = FixedQuantity{quantity, entry.value};
    }
    return fixed;
}

std::string mapNotice(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                      const std::vector<PositionResolution>& resolution, const FinitePositionBox& listed,
                      const PositionUnit& unit, const std::optional<FixedQuantity>& fixed) {
    const std::size_t count = std::min({x.size(), y.size(), z.size()});
    std::vector<double> valuedX;
    std::vector<double> valuedY;
    std::vector<PositionResolution> valuedResolution;
    bool placed = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        placed = true;
        if (!std::isfinite(z[i])) continue;
        valuedX.push_back(x[i]);
        valuedY.push_back(y[i]);
        valuedResolution.push_back(i < resolution.size() ? resolution[i] : PositionResolution{});
    }
    if (placed && valuedX.empty()) {
        if (!fixed) return "No sample point has a value";
        // Written as the parameter table writes it, every digit the value
        // holds, so the map and the table never seem to disagree.
        return fixed->name + " is fixed at " + shortestNumberText(fixed->value) + " for every sample point";
    }
    if (std::string notice = undrawableMapNotice(listed, unit); !notice.empty()) return notice;
    return withoutAreaOfValuesNotice(finitePositionBox(valuedX, valuedY, valuedResolution), unit);
}

FinitePositionBox mapAxesBox(const FinitePositionBox& values, const FinitePositionBox& listed) {
    const auto empty = [](const FinitePositionBox& box) { return !(box.xmin <= box.xmax && box.ymin <= box.ymax); };
    if (empty(listed)) return values;
    if (empty(values)) return listed;
    FinitePositionBox box;
    box.xmin = std::min(values.xmin, listed.xmin);
    box.xmax = std::max(values.xmax, listed.xmax);
    box.ymin = std::min(values.ymin, listed.ymin);
    box.ymax = std::max(values.ymax, listed.ymax);
    box.count = listed.count;
    return box;
}

std::string mapsWithoutValuesNotice(const ListedPointCounts& counts) {
    if (counts.listed == 0) return "The sample list is empty";
    if (counts.shown == 0) return "Every sample point is excluded";
    if (counts.withResult == 0) return "No fit result yet";
    if (counts.placed == 0) return "No sample point has a position";
    return {};
}

std::vector<std::string> framesWithoutValues(const std::vector<std::string>& mapTitles, const std::string& quantity) {
    if (mapTitles.empty()) return {quantity};
    return mapTitles;
}

std::string missingElementNotice(const std::string& element, const std::string& mode) {
    // Short lines: the map may be half the view wide.
    return "Cannot draw a map:\nno " + element + " in the project;\npick \"" + mode + "\" again";
}

std::string noElementNotice(const std::string& mode, bool chosen) {
    // Short lines: the map may be half the view wide.
    if (chosen) return "Cannot draw a map:\nno element chosen;\npick \"" + mode + "\" again";
    return "Cannot draw a map:\nno element in the project";
}

void thinSamples(std::size_t cap, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z) {
    const std::size_t count = x.size();
    if (cap == 0 || count <= cap || y.size() != count || z.size() != count) return;
    const std::size_t step = (count + cap - 1) / cap;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; i += step, ++kept) {
        x[kept] = x[i];
        y[kept] = y[i];
        z[kept] = z[i];
    }
    x.resize(kept);
    y.resize(kept);
    z.resize(kept);
}

}  // namespace dorvane

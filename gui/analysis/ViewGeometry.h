#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace dorvane {

// Placement rules shared by the result views, free of widgets.

struct PlotPoint {
    double x = 0.0;
    double y = 0.0;
};

// Index of the point nearest to (x, y) by squared distance; the first of
// equally near points wins. A point whose x or y is not finite lies nowhere
// and is never the nearest: its distance is not a number, and a point listed
// before the others would otherwise win every comparison. Nothing for a list
// without a finite point.
std::optional<std::size_t> nearestPointIndex(const std::vector<PlotPoint>& points, double x, double y);

struct DataRect {
    double left = 0.0;
    double top = 0.0;  // smaller y
    double width = 0.0;
    double height = 0.0;
};

// The data rectangle of a map of sample points (the Fit Status map, a heat
// map that has too few positions to draw): the points' extent with 5 % room
// on each side. An axis on which every point has the same value is given the
// other axis' extent, or, when that is smaller, the decade of the largest
// coordinate (0.001 for points at a few mm, 1 for points at the origin), so
// that the points lie in the middle of axes whose labels read their
// coordinates. Points that are not finite lie nowhere and are left out.
// Nothing without a finite point.
std::optional<DataRect> pointMapBounds(const std::vector<PlotPoint>& points);

// One axis of a view rectangle that starts at 0 (or at the log floor) and
// ends at the largest plotted value (1 when there is none above 0; at least
// ten times the floor on a log axis).
std::pair<double, double> viewAxisRange(double largestValue, bool logAxis, double logFloor);

// A value as a log axis can show it: values not finite or not above 0 move to
// the floor. Linear axes take every value unchanged.
double logSafe(double value, bool logAxis, double floor);

// Most points a spectrum curve gets: a curve of a million points holds the
// window for about a second at every redraw.
constexpr std::size_t kMaxSpectrumCurvePoints = 262144;

// Channel-indexed curve of a spectrum (x = 0, 1, 2, ...) with both log
// substitutions applied. A spectrum of more than kMaxSpectrumCurvePoints
// channels is drawn by its envelope: the channels fall into
// kMaxSpectrumCurvePoints / 2 runs of neighbours, and each run gives its
// lowest and its highest point, in channel order, so that every peak and
// dip stays visible.
void spectrumCurvePoints(const std::vector<double>& counts, bool logX, bool logY, double floor,
                         std::vector<double>& x, std::vector<double>& y);

// True when every value is finite: a spectrum with a NaN came from a failed
// simulation and is not drawn.
bool allFinite(const std::vector<double>& values);

}  // namespace dorvane

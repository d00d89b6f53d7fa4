#include "gui/analysis/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

std::optional<std::size_t> nearestPointIndex(const std::vector<PlotPoint>& points, double x, double y) {
    std::optional<std::size_t> best;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - x;
        const double dy = points[i].y - y;
        const double distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<DataRect> fitStatusBounds(const std::vector<PlotPoint>& points) {
    if (points.empty()) return std::nullopt;
    double minX = points.front().x;
    double maxX = minX;
    double minY = points.front().y;
    double maxY = minY;
    for (const PlotPoint& point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    double width = maxX - minX;
    double height = maxY - minY;
    if (width <= 0.0) width = 1.0;
    if (height <= 0.0) height = 1.0;
    return DataRect{minX - 0.05 * width, minY - 0.05 * height, 1.1 * width, 1.1 * height};
}

std::pair<double, double> viewAxisRange(double largestValue, bool logAxis, double logFloor) {
    double upper = largestValue > 0.0 ? largestValue : 1.0;
    if (!logAxis) return {0.0, upper};
    upper = std::max(upper, 10.0 * logFloor);
    return {logFloor, upper};
}

double logSafe(double value, bool logAxis, double floor) {
    if (logAxis && (!std::isfinite(value) || !(value > 0.0))) return floor;
    return value;
}

void spectrumCurvePoints(const std::vector<double>& counts, bool logX, bool logY, double floor,
                         std::vector<double>& x, std::vector<double>& y) {
    x.resize(counts.size());
    y.resize(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        x[i] = logSafe(static_cast<double>(i), logX, floor);
        y[i] = logSafe(counts[i], logY, floor);
    }
}

bool allFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

}  // namespace dorvane

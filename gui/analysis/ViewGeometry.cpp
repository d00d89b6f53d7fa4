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
    const std::size_t channels = counts.size();
    const bool envelope = channels > kMaxSpectrumCurvePoints;
    x.clear();
    y.clear();
    x.reserve(envelope ? kMaxSpectrumCurvePoints : channels);
    y.reserve(envelope ? kMaxSpectrumCurvePoints : channels);
    const auto countAt = [&](std::size_t channel) { return logSafe(counts[channel], logY, floor); };
    const auto add = [&](std::size_t channel) {
        x.push_back(logSafe(static_cast<double>(channel), logX, floor));
        y.push_back(countAt(channel));
    };
    if (!envelope) {
        for (std::size_t channel = 0; channel < channels; ++channel) add(channel);
        return;
    }
    const std::size_t runs = kMaxSpectrumCurvePoints / 2;
    for (std::size_t run = 0; run < runs; ++run) {
        const std::size_t begin = run * channels / runs;
        const std::size_t end = (run + 1) * channels / runs;
        std::size_t lowest = begin;
        std::size_t highest = begin;
        double low = countAt(begin);
        double high = low;
        for (std::size_t channel = begin + 1; channel < end; ++channel) {
            const double count = countAt(channel);
            if (count < low || std::isnan(low)) {
                low = count;
                lowest = channel;
            }
            if (count > high || std::isnan(high)) {
                high = count;
                highest = channel;
            }
        }
        add(std::min(lowest, highest));
        if (lowest != highest) add(std::max(lowest, highest));
    }
}

bool allFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

}  // namespace dorvane

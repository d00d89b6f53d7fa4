/*
 * Widget-free geometry for the result views: nearest-point search, padded bounds of a point map,
 * axis ranges, log-axis clamping, and cutting long spectra down to an envelope. Non-finite values
 * are skipped or replaced, so NaN and infinity neither win comparisons nor reach a log axis.
 */
#include "gui/analysis/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

std::optional<std::size_t> nearestPointIndex(const std::vector<PlotPoint>& points, double x, double y) {
    std::optional<std::size_t> best;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) continue;
        const double dx = points[i].x - x;
        const double dy = points[i].y - y;
        const double distance = dx * dx + dy * dy;
        // The first finite point always sets best, so the starting 0 of bestDistance is never
        // compared. Strict < keeps the earlier of equally near points.
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<DataRect> pointMapBounds(const std::vector<PlotPoint>& points) {
    bool found = false;
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    for (const PlotPoint& point : points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
        // The first finite point sets all four extremes; later points only widen them.
        minX = found ? std::min(minX, point.x) : point.x;
        maxX = found ? std::max(maxX, point.x) : point.x;
        minY = found ? std::min(minY, point.y) : point.y;
        maxY = found ? std::max(maxY, point.y) : point.y;
        found = true;
    }
    if (!found) return std::nullopt;
    double width = maxX - minX;
    double height = maxY - minY;
    const double largest = std::max({std::abs(minX), std::abs(maxX), std::abs(minY), std::abs(maxY)});
    // This is the power of ten at or below the largest magnitude: 0.0042 gives floor(log10) = -3,
    // so 0.001.
    const double decade = largest > 0.0 ? std::pow(10.0, std::floor(std::log10(largest))) : 1.0;
    // Width is settled first. For a single point both spans become the decade: width = max(0,
    // 0.001), then height = max(0.001, 0.001).
    if (width <= 0.0) width = std::max(height, decade);
    if (height <= 0.0) height = std::max(width, decade);
    // The shared value stays in the middle of the span it was given.
    const double left = minX - (width - (maxX - minX)) / 2.0;
    const double top = minY - (height - (maxY - minY)) / 2.0;
    // 5 % of the final span is added on each side, 110 % in total.
    return DataRect{left - 0.05 * width, top - 0.05 * height, 1.1 * width, 1.1 * height};
}

std::pair<double, double> viewAxisRange(double largestValue, bool logAxis, double logFloor) {
    double upper = largestValue > 0.0 ? largestValue : 1.0;
    if (!logAxis) return {0.0, upper};
    // On a log axis the range covers at least one decade: floor 0.1 and largest 0.5 give (0.1, 1).
    upper = std::max(upper, 10.0 * logFloor);
    return {logFloor, upper};
}

double logSafe(double value, bool logAxis, double floor) {
    // !(value > 0.0) also catches NaN; linear axes skip the check entirely.
    if (logAxis && (!std::isfinite(value) || !(value > 0.0))) return floor;
    return value;
}

void spectrumCurvePoints(const std::vector<double>& counts, bool logX, bool logY, double floor,
                         std::vector<double>& x, std::vector<double>& y) {
    const std::size_t channels = counts.size();
    // At or below the cap, each channel gives exactly one point.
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
        // Integer scaling splits the channels evenly, and each channel falls in exactly one run.
        // For example, 300000 channels over 131072 runs gives runs of 2 or 3 channels.
        const std::size_t begin = run * channels / runs;
        const std::size_t end = (run + 1) * channels / runs;
        std::size_t lowest = begin;
        std::size_t highest = begin;
        double low = countAt(begin);
        double high = low;
        for (std::size_t channel = begin + 1; channel < end; ++channel) {
            const double count = countAt(channel);
            // The isnan test lets a later count replace a NaN from the run's first channel. A NaN
            // later in the run fails both comparisons and is passed over.
            if (count < low || std::isnan(low)) {
                low = count;
                lowest = channel;
            }
            if (count > high || std::isnan(high)) {
                high = count;
                highest = channel;
            }
        }
        // The two extremes are added in channel order so that x keeps rising. A run whose low and
        // high are the same channel adds one point, so the curve never exceeds the cap.
        add(std::min(lowest, highest));
        if (lowest != highest) add(std::max(lowest, highest));
    }
}

// True for an empty vector.
bool allFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

}  // namespace dorvane

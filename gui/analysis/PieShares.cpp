/*
 * Computes the numbers behind the stoichiometry pie: means over the shown samples, mass-weighted
 * shares, one share's percentage, and the legend's column count and height. Nothing here keeps
 * state between calls.
 */
#include "gui/analysis/PieShares.h"

#include "gui/analysis/ShownSamples.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

std::optional<double> samplesMean(const std::vector<double>& values, const std::vector<std::string>& samples,
                                  const ShownSamples& shown) {
    double sum = 0.0;
    std::size_t count = 0;
    // Values and samples pair by index; entries beyond the shorter list are ignored.
    for (std::size_t i = 0; i < values.size() && i < samples.size(); ++i) {
        if (!shown.contains(samples[i])) continue;
        if (!std::isfinite(values[i])) continue;
        sum += values[i];
        ++count;
    }
    if (count == 0 || !(sum > 0.0)) return std::nullopt;
    return sum / static_cast<double>(count);
}

std::vector<PieShare> weightShares(const std::vector<PieShare>& atomic,
                                   const std::function<double(const std::string&)>& molarMass) {
    std::vector<double> masses;
    double total = 0.0;
    for (const PieShare& share : atomic) {
        const double mass = molarMass(share.label);
        masses.push_back(mass);
        if (std::isfinite(mass) && mass > 0.0) total += mass * share.value;
    }
    if (!(total > 0.0)) return atomic;
    std::vector<PieShare> weighted;
    for (std::size_t i = 0; i < atomic.size(); ++i) {
        if (!std::isfinite(masses[i]) || !(masses[i] > 0.0)) continue;
        PieShare share = atomic[i];
        // For example, atomic shares 0.5 and 0.5 with masses 1 and 3 give a total of 2 and shares
        // of 0.25 and 0.75.
        share.value = masses[i] * atomic[i].value / total;
        if (share.value > 0.0) weighted.push_back(share);
    }
    return weighted;
}

double sharePercent(double value, double sum) { return sum > 0.0 ? value / sum * 100.0 : 0.0; }

int pieLegendColumns(double legendWidth, double widestEntry) {
    // Room between an entry and the square of the next.
    constexpr double kGap = 8.0;
    // For example, a 400-pixel legend takes two columns for entries up to 192 pixels wide.
    return widestEntry + kGap <= legendWidth / 2.0 ? 2 : 1;
}

int pieLegendHeight(std::size_t sliceCount, int columns) {
    const auto perRow = static_cast<std::size_t>(std::max(columns, 1));
    // Rows are rounded up: 5 slices in 2 columns make 3 rows, 3 × 18 + 8 = 62 pixels.
    return static_cast<int>((sliceCount + perRow - 1) / perRow) * 18 + 8;
}

}  // namespace dorvane

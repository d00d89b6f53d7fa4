#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorvane {

class ShownSamples;

// The numbers behind the stoichiometry pie: per-element means over the
// samples, atomic to weight shares, and the pie's legend layout.

struct PieShare {
    std::string label;
    double value = 0.0;           // any positive scale; the pie shows shares of the sum
    std::size_t colourIndex = 0;  // position of the element in the element list
};

// Mean of the finite values of the shown samples; nothing when none counts
// or the sum is not above 0.
std::optional<double> samplesMean(const std::vector<double>& values, const std::vector<std::string>& samples,
                                  const ShownSamples& shown);

// Atomic to weight shares: every value times its molar mass, rescaled to sum
// to 1. Shares without a usable mass are dropped; when no share has one, the
// shares stay atomic.
std::vector<PieShare> weightShares(const std::vector<PieShare>& atomic,
                                   const std::function<double(const std::string&)>& molarMass);

// Percentage of one share, as the legend prints it (two decimals).
double sharePercent(double value, double sum);

// Columns of the legend below the pie, over legendWidth pixels: two when
// its widest entry (colour square and text) fits half of them with room to
// spare, else one, so that no entry runs into the next.
int pieLegendColumns(double legendWidth, double widestEntry);

// Height of the legend below the pie: `columns` entries per row, 18 pixels a
// row.
int pieLegendHeight(std::size_t sliceCount, int columns);

// Slices narrower than this many degrees carry no label on the pie.
constexpr double kPieLabelMinimumDegrees = 8.0;

}  // namespace dorvane

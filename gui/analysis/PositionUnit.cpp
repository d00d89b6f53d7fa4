#include "gui/analysis/PositionUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace dorvane {

namespace {

// Coordinates below this many units keep labels of at most five digits.
constexpr double kMostUnits = 1e4;
// Most decimals a tick label gets: steps finer than this are not labelled.
constexpr int kMostDecimals = 12;

struct LengthUnit {
    const char* symbol;
    double size;
};

constexpr LengthUnit kLengthUnits[] = {{"\u00b5m", 1e-6}, {"mm", 1e-3}, {"m", 1.0}};

// A number with "." as decimal point whatever the process's locale.
std::string classicText(double value, int precision, bool fixed) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    if (fixed) text << std::fixed;
    text.precision(precision);
    text << value;
    return text.str();
}

// The fewest decimals that write `step` exactly, up to the last digits a
// double keeps of it. A step measured between ticks far from 0 (1 um apart
// at 1e6 m) carries the rounding of those ticks, a few units in the last
// place of `magnitude`, which is no digit of the step.
int decimalsOf(double step, double magnitude) {
    const double measuringError = 4.0 * std::numeric_limits<double>::epsilon() * (std::abs(magnitude) + step);
    for (int decimals = 0; decimals < kMostDecimals; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        const double scaled = step * scale;
        if (std::abs(scaled - std::round(scaled)) <= 1e-6 * scaled + measuringError * scale) return decimals;
    }
    return kMostDecimals;
}

}  // namespace

PositionUnit positionUnit(bool lengths, double largestCoordinate) {
    if (!lengths) return {};
    const double largest = std::isfinite(largestCoordinate) ? std::abs(largestCoordinate) : 0.0;
    for (const LengthUnit& unit : kLengthUnits) {
        if (largest < kMostUnits * unit.size) return {unit.symbol, unit.size};
    }
    const LengthUnit& largestUnit = kLengthUnits[sizeof kLengthUnits / sizeof kLengthUnits[0] - 1];
    return {largestUnit.symbol, largestUnit.size};
}

std::string positionText(double position, const PositionUnit& unit) {
    const double value = position / unit.size;
    // A rounding that leaves -0 reads as 0.
    const std::string number = classicText(value == 0.0 ? 0.0 : value, 10, false);
    return unit.symbol.empty() ? number : number + " " + unit.symbol;
}

std::string positionTickLabel(double position, double step, const PositionUnit& unit) {
    const double stepInUnit = step / unit.size;
    if (!(stepInUnit > 0.0) || !std::isfinite(stepInUnit)) return positionText(position, PositionUnit{{}, unit.size});
    double value = position / unit.size;
    // A tick computed a rounding away from 0 is 0.
    if (std::abs(value) < 1e-6 * stepInUnit) value = 0.0;
    return classicText(value, decimalsOf(stepInUnit, value), true);
}

std::string positionAxisTitle(const std::string& name, const PositionUnit& unit) {
    return unit.symbol.empty() ? name : name + " (" + unit.symbol + ")";
}

}  // namespace dorvane

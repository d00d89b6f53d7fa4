/*
 * Judges a depth profile by its judged values at its judged depths, and words any finding for a
 * report. negativeProfile makes three passes in a fixed order: first a non-finite value, then the
 * depth where the rounding swamps every value, then the least value below its own rounding. The
 * methods of NegativeProfile turn the found depth and fault into message phrases.
 */
#include "core/NegativeProfile.h"

#include "config/CLocaleNumber.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>
#include <vector>

namespace dorvane {

namespace {

// Significant digits of a depth in a message, and the most any double
// needs.
constexpr int kDepthDigits = 6;
constexpr int kMostDigits = 17;

// The depth in `digits` significant digits, with a decimal point whatever
// the process's locale.
std::string depthText(double depth, int digits) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(digits) << depth;
    return text.str();
}

}  // namespace

std::string NegativeProfile::where() const {
    // Only an exact 0 or 1 is named as an edge; every other depth is given as a number.
    if (depth == 0.0) return "at the top of the layer";
    if (depth == 1.0) return "at the bottom of the layer";
    std::string text = depthText(depth, kDepthDigits);
    // Six significant digits can print a depth just short of an edge as that edge. Digits are
    // added until the text reads back strictly between 0 and 1, up to 17, which are enough for any
    // double.
    for (int digits = kDepthDigits + 1; digits <= kMostDigits; ++digits) {
        const std::optional<double> read = wholeNumber(text);
        if (read && *read > 0.0 && *read < 1.0) break;
        text = depthText(depth, digits);
    }
    return "at " + text + " of the layer's depth";
}

std::string NegativeProfile::described() const {
    switch (fault) {
    case Fault::NotFinite:
        return "would be no finite number " + where();
    case Fault::Unknown:
        return "would be known to no digit " + where();
    case Fault::Negative:
        break;
    }
    return "would be " + cLocaleNumberText(value) + " " + where();
}

std::string NegativeProfile::rule() const {
    switch (fault) {
    case Fault::NotFinite:
        return "a concentration must be a finite number anywhere in its layer";
    case Fault::Unknown:
        return "its terms cancel there beyond what a double holds, their rounding, " + cLocaleNumberText(rounding) +
               ", being no smaller than the largest size of its values in the layer, " + cLocaleNumberText(largest) +
               "; a concentration must be known to at least one digit anywhere in its layer";
    case Fault::Negative:
        break;
    }
    return "a concentration must not be negative anywhere in its layer";
}

std::optional<NegativeProfile> negativeProfile(const ParameterizationBase& profile) {
    using Fault = NegativeProfile::Fault;
    const std::vector<double> depths = profile.judgedDepths();
    const std::vector<ParameterizationBase::JudgedValue> values = profile.judgedValuesAt(depths);
    // largest starts at 0, so a profile whose values are all 0 never counts as unknown, because
    // the test below requires largest > 0.
    double largest = 0.0;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const double value = values[k].value;
        if (!std::isfinite(value)) return NegativeProfile{depths[k], value, Fault::NotFinite};
        largest = std::max(largest, std::fabs(value));
    }
    std::optional<NegativeProfile> unknown;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const double rounding = values[k].rounding;
        // The strict > keeps the first depth among those of equal rounding.
        if (largest > 0.0 && rounding >= largest && (!unknown || rounding > unknown->rounding)) {
            unknown = NegativeProfile{depths[k], values[k].value, Fault::Unknown, rounding, largest};
        }
    }
    if (unknown) return unknown;
    std::optional<NegativeProfile> least;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const ParameterizationBase::JudgedValue& judged = values[k];
        // A value within its own rounding of 0, e.g. -1e-17 with rounding 2e-17, is no negative.
        // The strict < below keeps the first of equal least values.
        if (!(judged.value < -judged.rounding)) continue;
        if (!least || judged.value < least->value) least = NegativeProfile{depths[k], judged.value};
    }
    // Empty when no judged depth breaks any of the three rules.
    return least;
}

}  // namespace dorvane

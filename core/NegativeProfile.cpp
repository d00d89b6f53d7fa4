#include "core/NegativeProfile.h"

#include "config/CLocaleNumber.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace dorvane {

namespace {

// A value below 0 by no more than this share of the size of the terms that
// make it up is rounding, not a negative concentration: thousands of times
// what adding up a profile's terms can lose, and far below any amount a
// simulation tells apart from 0.
constexpr double kRoundingShare = 1e-12;

}  // namespace

std::string NegativeProfile::where() const {
    if (depth == 0.0) return "at the top of the layer";
    if (depth == 1.0) return "at the bottom of the layer";
    return "at " + cLocaleNumberText(depth) + " of the layer's depth";
}

std::optional<NegativeProfile> negativeProfile(const ParameterizationBase& profile) {
    const std::vector<double> depths = profile.leastValueDepths();
    const std::vector<double> values = profile.valuesAt(depths);
    std::optional<NegativeProfile> least;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const double value = values[k];
        // Only a value below 0 asks its size: most depths of most candidates are above.
        if (!(value < 0.0)) continue;
        const double size = profile.valueSize(depths[k]);
        const double rounding = std::isfinite(size) ? kRoundingShare * size : 0.0;
        if (!(value < -rounding)) continue;
        if (!least || value < least->value || (value == least->value && depths[k] < least->depth)) {
            least = NegativeProfile{depths[k], value};
        }
    }
    return least;
}

}  // namespace dorvane

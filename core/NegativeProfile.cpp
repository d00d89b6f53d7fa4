#include "core/NegativeProfile.h"

#include "config/CLocaleNumber.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dorvane {

namespace {

// Steps from the layer's top to its bottom at which every profile is judged
// besides the depths it is simulated at.
constexpr int kDepthSteps = 1024;

// A value below 0 by no more than this share of the profile's largest size
// in its layer is rounding, not a negative concentration.
constexpr double kRoundingShare = 1e-12;

}  // namespace

std::string NegativeProfile::where() const {
    if (depth == 0.0) return "at the top of the layer";
    if (depth == 1.0) return "at the bottom of the layer";
    return "at " + cLocaleNumberText(depth) + " of the layer's depth";
}

std::optional<NegativeProfile> negativeProfile(const ParameterizationBase& profile,
                                               const std::vector<double>& simulatedDepths) {
    std::vector<double> depths;
    depths.reserve(kDepthSteps + 1 + simulatedDepths.size());
    for (int step = 0; step <= kDepthSteps; ++step) depths.push_back(static_cast<double>(step) / kDepthSteps);
    depths.insert(depths.end(), simulatedDepths.begin(), simulatedDepths.end());
    const std::vector<double> values = profile.valuesAt(depths);

    NegativeProfile least;
    double largestSize = 0.0;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const double value = values[k];
        largestSize = std::max(largestSize, std::fabs(value));
        if (value < least.value || (value == least.value && value < 0.0 && depths[k] < least.depth)) {
            least = {depths[k], value};
        }
    }
    const double rounding = std::isfinite(largestSize) ? kRoundingShare * largestSize : 0.0;
    if (!(least.value < -rounding)) return std::nullopt;
    return least;
}

}  // namespace dorvane

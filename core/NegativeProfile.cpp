#include "core/NegativeProfile.h"

#include "config/CLocaleNumber.h"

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

bool NegativeProfile::finite() const { return std::isfinite(value); }

std::string NegativeProfile::where() const {
    if (depth == 0.0) return "at the top of the layer";
    if (depth == 1.0) return "at the bottom of the layer";
    std::string text = depthText(depth, kDepthDigits);
    for (int digits = kDepthDigits + 1; digits <= kMostDigits; ++digits) {
        const std::optional<double> read = wholeNumber(text);
        if (read && *read > 0.0 && *read < 1.0) break;
        text = depthText(depth, digits);
    }
    return "at " + text + " of the layer's depth";
}

std::string NegativeProfile::described() const {
    return "would be " + (finite() ? cLocaleNumberText(value) : std::string("no finite number")) + " " + where();
}

std::string NegativeProfile::rule() const {
    return finite() ? "a concentration must not be negative anywhere in its layer"
                    : "a concentration must be a finite number anywhere in its layer";
}

std::optional<NegativeProfile> negativeProfile(const ParameterizationBase& profile) {
    const std::vector<double> depths = profile.leastValueDepths();
    const std::vector<ParameterizationBase::JudgedValue> values = profile.judgedValuesAt(depths);
    std::optional<NegativeProfile> least;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const ParameterizationBase::JudgedValue& judged = values[k];
        if (!std::isfinite(judged.value)) {
            if (!least || least->finite()) least = NegativeProfile{depths[k], judged.value};
            continue;
        }
        if (!(judged.value < -judged.rounding) || (least && !least->finite())) continue;
        if (!least || judged.value < least->value || (judged.value == least->value && depths[k] < least->depth)) {
            least = NegativeProfile{depths[k], judged.value};
        }
    }
    return least;
}

}  // namespace dorvane

/*
 * Lists the quantities an exclusion search may look at, reduces one quantity's per-sample values
 * to named finite pairs, and picks the samples to leave out. findExclusionCandidates chooses a
 * single comparison from the method name and applies it to each pair in input order. It skips
 * names that are already excluded or already taken, then returns the hits sorted by value.
 */
#include "gui/analysis/ExclusionSearch.h"

#include "core/FitParameters.h"
#include "core/NaturalOrder.h"
#include "gui/analysis/RelativeTolerance.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace dorvane {

namespace {

// Spreads not above this share of the values' size are treated as "all
// values equal": no z-score stands out. A share, not an absolute number: a
// quantity of about 1e-14 spreads as one of about 1 does.
constexpr double kNoSpreadShare = 1e-12;

// Takes a copy so the caller's order is kept. For an even count it returns the upper of the two
// middle values, so {1, 2, 3, 4} gives 3. The vector must not be empty; both callers pass vectors
// of the same size as the non-empty input.
double upperMiddle(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

std::vector<std::string> exclusionQuantityNames(const std::vector<std::string>& methodNames,
                                                const std::vector<std::string>& modelParameterNames) {
    // Counted as a reader counts: Thickness_2 before Thickness_10.
    std::set<std::string, bool (*)(const std::string&, const std::string&)> names(naturalLess);
    // Without methods the setup parameters appear bare; with methods, each one appears once per
    // method, prefixed with that method's name.
    if (methodNames.empty()) {
        names.insert(setupParameterNames().begin(), setupParameterNames().end());
    } else {
        for (const auto& method : methodNames)
            for (const auto& setup : setupParameterNames()) names.insert(method + "_" + setup);
    }
    names.insert(modelParameterNames.begin(), modelParameterNames.end());
    names.insert("Chi2");
    for (const auto& method : methodNames) names.insert("Chi2-" + method);
    return {names.begin(), names.end()};
}

std::vector<std::pair<std::string, double>> searchableValues(const std::vector<std::string>& names,
                                                             const std::vector<double>& values) {
    std::vector<std::pair<std::string, double>> result;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Slots past the end of `names` are dropped instead of being read out of range.
        if (!std::isfinite(values[i]) || i >= names.size() || names[i].empty()) continue;
        result.emplace_back(names[i], values[i]);
    }
    return result;
}

std::vector<ExclusionCandidate> findExclusionCandidates(const std::vector<std::pair<std::string, double>>& values,
                                                        const std::string& method, double threshold,
                                                        const std::unordered_set<std::string>& excluded) {
    std::vector<ExclusionCandidate> hits;
    if (values.empty()) return hits;

    std::function<bool(double)> matches;
    // Any method name not handled below returns no hits.
    if (method.empty() || method == "min") {
        matches = [threshold](double v) { return v >= threshold; };
    } else if (method == "max") {
        matches = [threshold](double v) { return v <= threshold; };
    } else if (method == "mean_z" || method == "median_z") {
        std::vector<double> plain;
        for (const auto& entry : values) plain.push_back(entry.second);
        const double n = static_cast<double>(plain.size());
        double centre = 0.0;
        double spread = 0.0;
        double scale = 1.0;
        if (method == "mean_z") {
            for (double v : plain) centre += v;
            centre /= n;
            for (double v : plain) spread += (v - centre) * (v - centre);
            // Dividing by n gives the population standard deviation, not the sample one.
            spread = std::sqrt(spread / n);
        } else {
            centre = upperMiddle(plain);
            std::vector<double> deviations;
            for (double v : plain) deviations.push_back(std::fabs(v - centre));
            spread = upperMiddle(deviations);
            scale = 0.6745;  // makes the MAD comparable to a standard deviation
        }
        double size = 0.0;
        for (double v : plain) size = std::max(size, std::fabs(v));
        // The limit is relative to the largest magnitude. When every value is 5, the spread is 0
        // and nothing is flagged, which also avoids dividing by zero below.
        if (spread <= toleranceAt(size, kNoSpreadShare)) return hits;
        // Taking the absolute threshold makes -2 select exactly what 2 does.
        const double limit = std::fabs(threshold);
        matches = [centre, spread, scale, limit](double v) { return std::fabs((v - centre) * scale / spread) >= limit; };
    } else {
        return hits;
    }

    std::unordered_set<std::string> added;
    for (const auto& [name, value] : values) {
        if (excluded.count(name) || added.count(name) || !matches(value)) continue;
        added.insert(name);
        hits.push_back({name, value});
    }
    // The stable sort keeps input order among equal values.
    std::stable_sort(hits.begin(), hits.end(), [](const ExclusionCandidate& a, const ExclusionCandidate& b) { return a.value < b.value; });
    return hits;
}

}  // namespace dorvane

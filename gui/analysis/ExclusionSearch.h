#pragma once

// Finding sample points to leave out of the result maps: every point whose
// value of a quantity passes a threshold, or stands out by a z-score.

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace dorvane {

struct ExclusionCandidate {
    std::string name;
    double value = 0.0;
};

// What the exclusion search can look at: each method's setup parameters (or
// the bare names without methods), the layer model's parameters, "Chi2" and
// "Chi2-" + method; without duplicates, sorted as a reader counts
// (Thickness_2 before Thickness_10).
std::vector<std::string> exclusionQuantityNames(const std::vector<std::string>& methodNames,
                                                const std::vector<std::string>& modelParameterNames);

// Pairs of sample name and value that can be searched: non-finite values and
// nameless slots are dropped. `names` may be shorter than `values`.
std::vector<std::pair<std::string, double>> searchableValues(const std::vector<std::string>& names,
                                                             const std::vector<double>& values);

// Method "min" (or empty): value >= threshold; "max": value <= threshold;
// "mean_z": |z| >= |threshold| with the population standard deviation;
// "median_z": |0.6745 (v - median) / MAD| >= |threshold| (upper middle
// elements for even counts). Names in `excluded` and repeated names are
// returned at most once, never when already excluded. Sorted by value.
std::vector<ExclusionCandidate> findExclusionCandidates(const std::vector<std::pair<std::string, double>>& values,
                                                        const std::string& method, double threshold,
                                                        const std::unordered_set<std::string>& excluded);

}  // namespace dorvane

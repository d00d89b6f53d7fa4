/*
 * Both public functions pass their list through one scaling template, so measured sizes and stored
 * ratios come out on the same scale of 1000.
 */
#include "gui/shell/SplitterRatios.h"

#include <numeric>

namespace dorvane {

namespace {

template <typename Number>
std::vector<int> scaledTo1000(const std::vector<Number>& parts) {
    double total = std::accumulate(parts.begin(), parts.end(), 0.0);
    // An empty or all-zero list sums to 0; dividing by 1 instead gives zeros rather than NaN.
    if (total <= 0.0) total = 1.0;
    std::vector<int> sizes;
    sizes.reserve(parts.size());
    // Truncation can leave the sum under 1000: three equal parts give 333 each, 999 in all.
    for (const Number part : parts) sizes.push_back(static_cast<int>(static_cast<double>(part) / total * 1000.0));
    return sizes;
}

}  // namespace

std::vector<int> toPermilleRatios(const std::vector<int>& sizes) {
    return scaledTo1000(sizes);
}

std::vector<int> splitterSizes(const std::vector<double>& ratios, const std::vector<int>& sizeHints) {
    if (!ratios.empty() && ratios.size() == sizeHints.size()) return scaledTo1000(ratios);
    return scaledTo1000(sizeHints);
}

}  // namespace dorvane

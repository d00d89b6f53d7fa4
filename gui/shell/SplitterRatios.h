#pragma once

#include <vector>

namespace dorvane {

// Splitter sizes as ratios on a scale of 1000, truncated; an empty list or a
// total of 0 or below counts as a total of 1.
std::vector<int> toPermilleRatios(const std::vector<int>& sizes);

// The sizes handed to a new splitter of `childCount` children: the stored
// ratios when there is one per child, else the children's size hints, each
// scaled to 1000 and truncated (a total of 0 or below counts as 1).
std::vector<int> splitterSizes(const std::vector<double>& ratios, const std::vector<int>& sizeHints);

}  // namespace dorvane

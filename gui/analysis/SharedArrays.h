#pragma once

#include <memory>
#include <vector>

namespace dorvane {

// Computed maps travel from the gridding task to the GUI thread, into the map
// cache and into every raster that shows them; sharing the immutable arrays
// keeps all of those hand-overs free of copies.
using SharedDoubles = std::shared_ptr<const std::vector<double>>;
using SharedInts = std::shared_ptr<const std::vector<int>>;

}  // namespace dorvane

/*
 * Measures a map's size from the box of its positions and turns a share of a size into a
 * tolerance; input that is not finite gives 0.
 */
#include "gui/analysis/RelativeTolerance.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

double mapExtent(double xmin, double xmax, double ymin, double ymax) {
    if (!std::isfinite(xmin) || !std::isfinite(xmax) || !std::isfinite(ymin) || !std::isfinite(ymax)) return 0.0;
    const double extent = std::max(std::abs(xmax - xmin), std::abs(ymax - ymin));
    // With x from 0 to 2 and y from 0 to 5 the extent is 5; a single point at (3, -4) has no sides
    // and gives 4.
    if (extent > 0.0 && std::isfinite(extent)) return extent;
    // Sides beyond the largest double: the coordinates still tell the size.
    return std::max({std::abs(xmin), std::abs(xmax), std::abs(ymin), std::abs(ymax)});
}

double toleranceAt(double size, double share) {
    if (!std::isfinite(size) || !std::isfinite(share)) return 0.0;
    return std::abs(size) * std::abs(share);
}

}  // namespace dorvane

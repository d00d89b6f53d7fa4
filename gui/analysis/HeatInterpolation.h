#pragma once

namespace dorvane {

// How the heat maps are gridded and drawn. The values are stored in the GUI
// preferences and index the interpolation menu, so they never change.
enum class HeatInterpolation : int {
    None = 0,
    Linear = 1,
    Quadratic = 2,
    Cubic = 3,
    IDW = 4,
    Upsampling = 5,
    DelaunayLinear = 6,
};

}  // namespace dorvane

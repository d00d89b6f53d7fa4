#pragma once

namespace dorvane {

// Inclusive bounds of a number.
struct NumericRange {
    double min = 0.0;
    double max = 0.0;
};

}  // namespace dorvane

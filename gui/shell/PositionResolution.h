#pragma once

namespace dorvane {

// The resolution a sample position is written in, on each axis apart: the
// position may lie up to half of it from its written value in x, and up to
// half of the other in y. 0 on an axis whose value is exact.
struct PositionResolution {
    double x = 0.0;
    double y = 0.0;
};

}  // namespace dorvane

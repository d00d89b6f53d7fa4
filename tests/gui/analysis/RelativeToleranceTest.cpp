/*
 * Checks two helpers: mapExtent, the larger side of a coordinate box or, when it has no size, its
 * largest coordinate magnitude, and toleranceAt, a share of a size's magnitude; non-finite inputs
 * give 0 in both.
 */
#include "gui/analysis/RelativeTolerance.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dorvane;

TEST(RelativeTolerance, AMapsExtentIsItsLargerSideOrElseTheSizeOfItsCoordinates) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double xmin, xmax, ymin, ymax;
        double extent;
    };
    // For one point, 3e-3 and -4e-3 give 4e-3, the larger magnitude; the width of 2e308 is past
    // the largest double, yet the extent stays finite at 1e308.
    const Case cases[] = {
        {"a box wider than high", 0, 3e-7, 0, 1e-7, 3e-7},
        {"a box higher than wide", 1.0, 1.0001, 2.0, 2.5, 0.5},
        {"a row of points", -2e-6, 4e-6, 5e-6, 5e-6, 6e-6},
        {"one point", 3e-3, 3e-3, -4e-3, -4e-3, 4e-3},
        {"one point at the origin", 0, 0, 0, 0, 0},
        {"sides beyond the largest double", -1e308, 1e308, 0, 1, 1e308},
        {"a box that is not finite", 0, inf, 0, 1, 0},
        {"a box with a NaN", 0, 1, nan, 1, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(mapExtent(c.xmin, c.xmax, c.ymin, c.ymax), c.extent) << c.what;
}

TEST(RelativeTolerance, IsAShareOfTheSizeItBelongsTo) {
    EXPECT_DOUBLE_EQ(toleranceAt(1.0, 1e-12), 1e-12);
    EXPECT_DOUBLE_EQ(toleranceAt(1e-6, 1e-12), 1e-18);
    EXPECT_DOUBLE_EQ(toleranceAt(-2.0, 1e-9), 2e-9);
    EXPECT_EQ(toleranceAt(0.0, 1e-9), 0.0);
    // An infinite size gives 0, not an infinite tolerance.
    EXPECT_EQ(toleranceAt(std::numeric_limits<double>::infinity(), 1e-9), 0.0);
}

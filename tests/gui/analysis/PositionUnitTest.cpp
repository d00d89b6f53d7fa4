#include "gui/analysis/PositionUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace dorvane;

TEST(PositionUnit, MicrometresUpTo10MillimetresThenMillimetresThenMetres) {
    struct Case {
        double largest;  // metres
        const char* symbol;
        double size;
    };
    const Case cases[] = {
        {0.0, "\u00b5m", 1e-6},  {3e-7, "\u00b5m", 1e-6},  {0.003, "\u00b5m", 1e-6}, {0.00999, "\u00b5m", 1e-6},
        {0.01, "mm", 1e-3},      {1.0, "mm", 1e-3},        {9.99, "mm", 1e-3},       {10.0, "m", 1.0},
        {1e6, "m", 1.0},         {-0.02, "mm", 1e-3},
        {std::numeric_limits<double>::quiet_NaN(), "\u00b5m", 1e-6},
    };
    for (const Case& c : cases) {
        const PositionUnit unit = positionUnit(true, c.largest);
        EXPECT_EQ(unit.symbol, c.symbol) << c.largest;
        EXPECT_EQ(unit.size, c.size) << c.largest;
    }
    // The batch grid's indices have none.
    const PositionUnit index = positionUnit(false, 5.0);
    EXPECT_EQ(index.symbol, "");
    EXPECT_EQ(index.size, 1.0);
}

TEST(PositionUnit, APositionIsWrittenInItsUnit) {
    const PositionUnit micrometres = positionUnit(true, 0.0);
    const PositionUnit millimetres = positionUnit(true, 1.0);
    EXPECT_EQ(positionText(5.45e-4, micrometres), "545 \u00b5m");
    EXPECT_EQ(positionText(8.38670568e-4, micrometres), "838.670568 \u00b5m");
    EXPECT_EQ(positionText(-2.5e-6, micrometres), "-2.5 \u00b5m");
    EXPECT_EQ(positionText(-0.0, micrometres), "0 \u00b5m");
    EXPECT_EQ(positionText(1.0, millimetres), "1000 mm");
    EXPECT_EQ(positionText(3.0, positionUnit(false, 3.0)), "3");
}

TEST(PositionUnit, TickLabelsHaveTheDecimalsTheirStepNeeds) {
    const PositionUnit micrometres = positionUnit(true, 0.0);
    struct Case {
        double position;
        double step;
        const char* label;
    };
    const Case cases[] = {
        {0.0, 5e-8, "0.00"},        {1e-7, 5e-8, "0.10"},      {1.5e-7, 5e-8, "0.15"},
        {2e-3, 1e-3, "2000"},       {2.5e-4, 5e-5, "250"},     {1.2e-6, 2e-7, "1.2"},
        {-1e-22, 1e-7, "0.0"},      {-3e-6, 1e-6, "-3"},       {5.45e-4, 0.0, "545"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(positionTickLabel(c.position, c.step, micrometres), c.label) << c.position << " by " << c.step;
    }
    EXPECT_EQ(positionTickLabel(1.0002, 1e-4, positionUnit(true, 1.0)), "1000.2");
}

// Far from 0 the ticks of a fine step carry the rounding of their size, and
// so does the step the axis measures between them: the labels still get the
// digits of the step itself, "1000000.000002" rather than
// "1000000.0000019999". Built from an offset, a pitch and a unit whose
// labels are known by construction.
TEST(PositionUnit, TickLabelsFarFromZeroHaveTheDecimalsOfTheirStep) {
    struct Case {
        double offset;      // metres
        double pitch;       // metres
        PositionUnit unit;
        const char* first;  // label of the tick at the offset
        const char* second; // label of the tick a pitch further
    };
    const PositionUnit metres = positionUnit(true, 1e6);
    const PositionUnit millimetres = positionUnit(true, 5.0);
    const Case cases[] = {
        {1e6, 1e-6, metres, "1000000.000000", "1000000.000001"},
        {1e6, 2e-6, metres, "1000000.000000", "1000000.000002"},
        {1e6, 5e-7, metres, "1000000.0000000", "1000000.0000005"},
        {-1e6, 2e-6, metres, "-1000000.000000", "-999999.999998"},
        {1e4, 1e-9, metres, "10000.000000000", "10000.000000001"},
        {5.0, 1e-9, millimetres, "5000.000000", "5000.000001"},
        // Near 0 the ticks are exact.
        {0.0, 2e-6, metres, "0.000000", "0.000002"},
    };
    for (const Case& c : cases) {
        const double second = c.offset + c.pitch;
        const double measuredStep = second - c.offset;  // as the axis measures it
        EXPECT_EQ(positionTickLabel(c.offset, measuredStep, c.unit), c.first) << c.offset << " by " << c.pitch;
        EXPECT_EQ(positionTickLabel(second, measuredStep, c.unit), c.second) << c.offset << " by " << c.pitch;
    }
}

TEST(PositionUnit, AxisTitlesNameTheUnit) {
    EXPECT_EQ(positionAxisTitle("X position", positionUnit(true, 0.003)), "X position (\u00b5m)");
    EXPECT_EQ(positionAxisTitle("Y", positionUnit(true, 2.0)), "Y (mm)");
    EXPECT_EQ(positionAxisTitle("X position", positionUnit(false, 2.0)), "X position");
}

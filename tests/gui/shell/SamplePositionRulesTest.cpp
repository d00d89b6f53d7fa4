/*
 * Checks how a sample's name becomes a place on the map. namePlace splits the name at underscores
 * and reads the leading numbers of the fourth-last and second-last fields as x and y in
 * micrometres, returning metres together with the step each number was written to.
 * listedResolutions then revisits those steps across a whole list, and parseLeadingNumber,
 * leadingNumberStep and splitNameFields are the pieces underneath. In batch mode, samples instead
 * take grid places by list index, and the mode and sample list are read from the analysis section
 * of an InputConfig.
 */
#include "gui/shell/NumberPrefix.h"
#include "gui/shell/SamplePositionRules.h"

#include "config/InputConfig.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvane {
namespace {

// x and y are the expected coordinates in metres, so a name's 250 reads as 250e-6.
struct NameCase {
    const char* name;
    double x;
    double y;
};

class NamePositionTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamePositionTest, ReadsTheFourthAndSecondLastFields) {
    const NameCase& c = GetParam();
    const SamplePoint position = namePlace(c.name).position;
    EXPECT_DOUBLE_EQ(position.first, c.x) << c.name;
    EXPECT_DOUBLE_EQ(position.second, c.y) << c.name;
}

// W_X_250_Y_750_RBS splits into W, X, 250, Y, 750, RBS, so x comes from 250 and y from 750; an
// unreadable, missing or out-of-range field on either axis gives (0, 0) for both, as m_1e999_a_2_b
// shows.
INSTANTIATE_TEST_SUITE_P(
    Names, NamePositionTest,
    ::testing::Values(NameCase{"W_X_250_Y_750_RBS", 250e-6, 750e-6},
                      NameCase{"S_1_2", 0.0, 0.0},                   // three fields
                      NameCase{"a_b_c_d", 0.0, 0.0},                 // 4th-last field is no number
                      NameCase{"__5_x_7", 0.0, 0.0},                 // 4th-last field is empty
                      NameCase{"100_p_200_q_", 100e-6, 200e-6},      // trailing "_" adds no field
                      NameCase{"map_12.5um_a_-3e2_b", 12.5e-6, -300e-6},  // longest numeric prefix
                      NameCase{"m_ 7_a_0x10_b", 7e-6, 16e-6},        // leading blank, hexadecimal float
                      NameCase{"m_1,5_a_2_b", 1e-6, 2e-6},           // a comma ends the number
                      NameCase{"m_1e999_a_2_b", 0.0, 0.0},           // out of range
                      NameCase{"m_1_a_1e-400_b", 0.0, 0.0}));

// An infinite or NaN field makes both coordinates NaN, unlike an unreadable field, which gives (0,
// 0).
TEST(NamePosition, NonFiniteFieldsPutThePointNowhere) {
    for (const char* name : {"m_inf_a_2_b", "m_1_a_-infinity_b", "m_nan_a_2_b", "m_1_a_NAN(7)_b"}) {
        const SamplePoint position = namePlace(name).position;
        EXPECT_TRUE(std::isnan(position.first) && std::isnan(position.second)) << name;
    }
}

TEST(NamePosition, ReadsAPointAsDecimalSeparatorUnderADecimalCommaLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed; scripts/setup generates it";
    }
    // Under this locale std::stod stops at the point and reads 12, so the 12.5e-6 expected below
    // shows that namePlace reads a point whatever the locale.
    ASSERT_EQ(std::stod("12.5"), 12.0) << "the locale is expected to use a decimal comma";
    const SamplePoint position = namePlace("W_X_12.5_Y_0.75_RBS").position;
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_DOUBLE_EQ(position.first, 12.5e-6);
    EXPECT_DOUBLE_EQ(position.second, 0.75e-6);
}

// parseLeadingNumber throws what std::stod would: invalid_argument when no number starts the text,
// and out_of_range beyond the normal double range, so even 1e-310 is out of range; a bare 0x reads
// as its 0, and -0X.8 is a hexadecimal -0.5.
TEST(NumberPrefix, FailsLikeTheStandardConversion) {
    for (const char* text : {"", "abc", "+-1", ".", "-", "  x1"}) {
        EXPECT_THROW(parseLeadingNumber(text), std::invalid_argument) << text;
    }
    for (const char* text : {"1e999", "-1e999", "1e-400", "1e-310"}) {
        EXPECT_THROW(parseLeadingNumber(text), std::out_of_range) << text;
    }
    EXPECT_DOUBLE_EQ(parseLeadingNumber("0x"), 0.0);
    EXPECT_DOUBLE_EQ(parseLeadingNumber("+.5e1z"), 5.0);
    EXPECT_DOUBLE_EQ(parseLeadingNumber("-0X.8"), -0.5);
}

// A stage that writes whole micrometres places a point up to half a
// micrometre from where it was: the maps need to know how finely each name
// writes its position, on each axis apart.
TEST(NamePosition, TellsTheResolutionItsPositionIsWrittenInOnEachAxis) {
    struct Case {
        const char* name;
        double x;
        double y;
    };
    // Each resolution is the worth of the last written digit, with micrometres turned into metres:
    // 838.67 ends in hundredths, giving 1e-8 m; 84e1 steps by 10 um, giving 1e-5 m; 0x1.8p0 has
    // one hexadecimal digit after the point, giving 1/16 um; a name with no readable or finite
    // position gets 0.
    const Case cases[] = {
        {"Scan_839_X_545_Y", 1e-6, 1e-6},
        {"Scan_838.670568_X_544.639035_Y", 1e-12, 1e-12},
        {"Scan_838.67_X_545_Y", 1e-8, 1e-6},
        {"Scan_839_X_544.6_Y", 1e-6, 1e-7},
        {"Scan_838.5_X_544.25_Y", 1e-7, 1e-8},
        {"Scan_8.39e2_X_5.45e2_Y", 1e-6, 1e-6},
        {"Scan_84e1_X_0_Y", 1e-5, 1e-6},
        {"Scan_-0.5_X_.25_Y", 1e-7, 1e-8},
        {"Scan_1000._X_0_Y", 1e-6, 1e-6},  // a point without decimals
        {"G_1e+06_X_1.0001e+06_Y", 1.0, 1e-4},  // as printf's %g writes them
        {"map_12.5um_a_-3e2_b", 1e-7, 1e-4},  // only the number at the field's start counts
        {"m_0x10_a_0x1.8p0_b", 1e-6, 0.0625e-6},  // a hexadecimal 1: 2^-4 is finer
        {"m_0x1.8p8_a_0_b", 16e-6, 1e-6},         // 2^(8 - 4)
        {"W_X_250_Y_750_RBS", 1e-6, 1e-6},
        {"S_1_2", 0.0, 0.0},  // no position in the name: exactly at (0, 0)
        {"a_b_c_d", 0.0, 0.0},
        {"m_1e999_a_2_b", 0.0, 0.0},
        {"m_inf_a_2_b", 0.0, 0.0},  // nowhere
        {"m_1_a_nan_b", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const PositionResolution resolution = namePlace(c.name).resolution;
        EXPECT_DOUBLE_EQ(resolution.x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(resolution.y, c.y) << c.name;
    }
}

// A name is as precise as it is written. Only a number too coarse to tell
// its point from another listed point ("1e+06" beside "1.00001e+06" as %g
// writes a grid, "0" beside "0.5") showed fewer digits than it was written
// to: such a number is as fine as the finest one of its magnitude that a
// name of its form writes on its axis.
TEST(NamePosition, ListedNamesAreAsPreciseAsWrittenUnlessTheirWritingCannotTellTheirPointsApart) {
    // resolution holds one expected entry per name, in the names' order, after listedResolutions
    // has seen the whole list.
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<PositionResolution> resolution;  // metres
    };
    // In the first case, 1e+06 on its own is written to 1 m and so leaves +-0.5 m open; the point
    // 1.00001e+06, 10 um away, lies inside that box, so every 1e+06 takes 1e-5, the finest step of
    // that magnitude written on its axis.
    const Case cases[] = {
        {"printf's %g, a 2 x 2 grid of 10 um a metre from the origin",
         {"G_1e+06_X_1e+06_Y", "G_1.00001e+06_X_1e+06_Y", "G_1e+06_X_1.00001e+06_Y", "G_1.00001e+06_X_1.00001e+06_Y"},
         {{1e-5, 1e-5}, {1e-5, 1e-5}, {1e-5, 1e-5}, {1e-5, 1e-5}}},
        // The second name's Y, "1e+06", leaves +-0.5 m open in y but only
        // +-5 um in x: neither other point lies in that box.
        {"printf's %g, three points whose coarse numbers hold no other point but the first's",
         {"G_1e+06_X_1e+06_Y", "G_1.00001e+06_X_1e+06_Y", "G_1e+06_X_1.0001e+06_Y"},
         {{1e-5, 1e-4}, {1e-5, 1.0}, {1.0, 1e-4}}},
        {"whole micrometres beside one name with decimals stay whole",
         {"Scan_839_X_545_Y", "Scan_1677.05_X_1089.25_Y", "Scan_2516_X_1634_Y"},
         {{1e-6, 1e-6}, {1e-8, 1e-8}, {1e-6, 1e-6}}},
        {"numbers without decimals that tell their points apart",
         {"W_1.25_X_1_Y", "W_1_X_1.5_Y", "W_12_X_1_Y"},
         {{1e-8, 1e-6}, {1e-6, 1e-7}, {1e-6, 1e-6}}},
        {"a 0 beside 0.5 on one axis and 0.25 on the other, %g's 2 x 2 grid",
         {"G_0_X_0_Y", "G_0.5_X_0_Y", "G_0_X_0.25_Y", "G_0.5_X_0.25_Y"},
         {{1e-7, 1e-8}, {1e-7, 1e-8}, {1e-7, 1e-8}, {1e-7, 1e-8}}},
        {"a coarse number on the edge of its box's reach: 1 beside 1.5",
         {"E_1_X_7_Y", "E_1.5_X_7_Y"},
         {{1e-7, 1e-6}, {1e-7, 1e-6}}},
        {"another magnitude tells nothing: 1 and 0.5 um", {"G_1_X_0.5_Y", "G_0.5_X_1_Y"}, {{1e-6, 1e-7}, {1e-7, 1e-6}}},
        {"a 0 is as fine as the finest number of its form on its axis, when its box holds another point",
         {"G_0_X_0_Y", "G_0.5_X_0.25_Y", "G_20_X_0_Y"},
         {{1e-7, 1e-8}, {1e-7, 1e-8}, {1e-6, 1e-6}}},
        {"a name of another form keeps its own",
         {"Scan_1000_X_1001_Y", "Scan_1001_X_1002_Y", "Ref_1e3_X_1e3_Y", "Ref2_1e3_Y"},
         {{1e-6, 1e-6}, {1e-6, 1e-6}, {1e-3, 1e-3}, {0.0, 0.0}}},
        {"negative numbers count by their size", {"G_-1e+06_X_5_Y", "G_-1.00001e+06_X_5.5_Y"},
         {{1e-5, 1e-7}, {1e-5, 1e-7}}},
        {"hexadecimal digits change nothing", {"H_0x1p4_X_16_Y", "H_17.5_X_0x1.8p4_Y"},
         {{16e-6, 1e-6}, {1e-7, 1e-6}}},
        {"numbers that lie nowhere have none", {"N_inf_X_1_Y", "N_2.5_X_1.5_Y"}, {{0.0, 0.0}, {1e-7, 1e-7}}},
    };
    for (const Case& c : cases) {
        std::vector<SamplePlace> places;
        for (const std::string& name : c.names) places.push_back(namePlace(name));
        // listedResolutions reads names and places side by side, index for index, and returns one
        // resolution for each.
        const std::vector<PositionResolution> resolution = listedResolutions(c.names, places);
        ASSERT_EQ(resolution.size(), c.resolution.size()) << c.what;
        for (std::size_t i = 0; i < resolution.size(); ++i) {
            EXPECT_DOUBLE_EQ(resolution[i].x, c.resolution[i].x) << c.what << ": " << c.names[i];
            EXPECT_DOUBLE_EQ(resolution[i].y, c.resolution[i].y) << c.what << ": " << c.names[i];
        }
    }
    // Places without a written resolution (a grid by list index) keep
    // their exact positions.
    const std::vector<std::string> names{"G_1e+06_X_1e+06_Y", "G_1.00001e+06_X_1e+06_Y"};
    const std::vector<SamplePlace> byIndex{{{0.0, 0.0}, {}}, {{1.0, 0.0}, {}}};
    // These names are those that the first grid case refined to 1e-5, yet places carrying default
    // resolutions come back with zero on both axes.
    for (const PositionResolution& exact : listedResolutions(names, byIndex)) {
        EXPECT_EQ(exact.x, 0.0);
        EXPECT_EQ(exact.y, 0.0);
    }
}

// leadingNumberStep gives the step of the last digit in the number's own units: 8.39E+4 ends in
// hundredths scaled by 1e4, giving 100; +.5e1 gives 0.1 times 10, which is 1; 12,5 stops at the
// comma and 0x at its 0, so both give 1; infinity and NaN give 0, and so does a step no double
// holds, while text that parseLeadingNumber rejects throws the same exceptions here.
TEST(NumberPrefix, TellsTheWorthOfTheLastDigit) {
    struct Case {
        const char* text;
        double step;
    };
    const Case cases[] = {
        {"839", 1.0},    {"8.39", 0.01},   {"839e-2", 0.01}, {"8.39E+4", 100.0}, {" +.5e1z", 1.0},
        {"0x", 1.0},     {"0x1.8p0", 0.0625}, {"-0X.8", 0.0625}, {"0x10", 1.0},   {"12,5", 1.0},
        {"inf", 0.0},    {"-nan", 0.0},
        {"0e99999999999999999999", 0.0},  // a resolution no double holds
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(leadingNumberStep(c.text), c.step) << c.text;
    EXPECT_THROW(leadingNumberStep("abc"), std::invalid_argument);
    EXPECT_THROW(leadingNumberStep("1e-5000"), std::out_of_range);
}

// Fields split at every underscore, so empty fields before or between underscores stay, a trailing
// underscore adds none and an empty name has no fields.
TEST(SplitNameFields, SplitsLikeGetline) {
    EXPECT_EQ(splitNameFields("__5_x_7"), (std::vector<std::string>{"", "", "5", "x", "7"}));
    EXPECT_EQ(splitNameFields("a__b_"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(splitNameFields("").empty());
}

// Looks one name up in the map that gridPositions builds, with (0, 0) for a name not in it.
SamplePoint gridPosition(const std::vector<std::string>& samples, const std::string& name) {
    const auto positions = gridPositions(samples);
    const auto found = positions.find(name);
    return found != positions.end() ? found->second : SamplePoint(0.0, 0.0);
}

// Places fill rows from index 0: with ten samples a row holds four, so s7 sits at (3, 1) and s9 at
// (1, 2); with two samples, b is at (1, 0), and a repeated name keeps its first index.
TEST(GridPosition, PlacesSamplesOnASquareGridByListIndex) {
    const std::vector<std::string> ten = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"};
    EXPECT_EQ(gridPosition(ten, "s7"), SamplePoint(3.0, 1.0));
    EXPECT_EQ(gridPosition(ten, "s9"), SamplePoint(1.0, 2.0));
    EXPECT_EQ(gridPosition(ten, "absent"), SamplePoint(0.0, 0.0));
    EXPECT_TRUE(gridPositions({}).empty());
    EXPECT_EQ(gridPosition({"only"}, "only"), SamplePoint(0.0, 0.0));
    EXPECT_EQ(gridPosition({"a", "b"}, "b"), SamplePoint(1.0, 0.0));
    EXPECT_EQ(gridPosition({"a", "b", "a", "c"}, "a"), SamplePoint(0.0, 0.0));  // first occurrence
}

// Only the exact word batch, in any letter case, means grid positioning; a mode change counts only
// when it switches between grid and not, and a change from an empty mode does not count.
TEST(PositioningMode, BatchInAnyCaseMeansGridAndOnlyRealChangesMoveSamples) {
    EXPECT_TRUE(isGridPositioning("batch"));
    EXPECT_TRUE(isGridPositioning("BaTcH"));
    EXPECT_FALSE(isGridPositioning("Scan"));
    EXPECT_FALSE(isGridPositioning("batch "));
    EXPECT_TRUE(positioningModeChanged("Scan", "Batch"));
    EXPECT_FALSE(positioningModeChanged("Batch", "batch"));
    EXPECT_FALSE(positioningModeChanged("", "Batch"));
}

// positioningModeOf falls back to Scan for a null config and for one without Positioning_mode, and
// sampleListOf stays empty until Sample_list is set.
TEST(PositioningMode, ComesFromTheAnalysisSection) {
    EXPECT_EQ(positioningModeOf(nullptr), "Scan");
    InputConfig config;
    EXPECT_EQ(positioningModeOf(&config), "Scan");
    config.analysis.set({{"Positioning_mode", std::string("Batch")}}, false);
    EXPECT_EQ(positioningModeOf(&config), "Batch");
    EXPECT_TRUE(sampleListOf(&config).empty());
    config.analysis.set({{"Sample_list", std::vector<std::string>{"a", "b"}}, {"Number_of_samples", std::int64_t{2}}},
                        false);
    EXPECT_EQ(sampleListOf(&config), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace dorvane

/*
 * Checks the style rules of the analysis views: fit-status grouping, dot sizes and colours,
 * palettes that wrap around, legend column counts, result-status colours and contrast ratios
 * between hex colours. The last two tests combine contrastRatio with labelColourOn,
 * depthProfileColour, dataPointIndicatorColours and the heat-map colour stops. They require a
 * minimum contrast across whole palettes rather than for single values.
 */
#include "gui/analysis/ViewStyle.h"

#include "gui/analysis/HeatMapDrawingRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace dorvane;

TEST(ViewStyle, FitStatusDotSizesByMapSize) {
    struct Case {
        std::size_t dots;
        int queued;
        int running;
        int other;
    };
    // Sizes change at 100 and 1000 dots: 99 falls below the first step, and 100 and 999 share one
    // set. Finished, Error and Aborted always share one size.
    const Case cases[] = {{99, 5, 10, 7}, {100, 7, 12, 9}, {999, 7, 12, 9}, {1000, 3, 8, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(fitStatusDotSize(FitStatusGroup::InQueue, c.dots), c.queued) << c.dots;
        EXPECT_EQ(fitStatusDotSize(FitStatusGroup::Running, c.dots), c.running) << c.dots;
        EXPECT_EQ(fitStatusDotSize(FitStatusGroup::Finished, c.dots), c.other) << c.dots;
        EXPECT_EQ(fitStatusDotSize(FitStatusGroup::Error, c.dots), c.other) << c.dots;
        EXPECT_EQ(fitStatusDotSize(FitStatusGroup::Aborted, c.dots), c.other) << c.dots;
    }
}

TEST(ViewStyle, FitStatusGroupsAndColours) {
    EXPECT_EQ(fitStatusGroupOf(FitStatus::InQueue), FitStatusGroup::InQueue);
    EXPECT_EQ(fitStatusGroupOf(FitStatus::Aborted), FitStatusGroup::Aborted);
    EXPECT_EQ(fitStatusGroupOf(FitStatus::Error), FitStatusGroup::Error);
    // A status value outside the enumeration falls back to the in-queue group.
    EXPECT_EQ(fitStatusGroupOf(static_cast<FitStatus>(17)), FitStatusGroup::InQueue);
    EXPECT_STREQ(fitStatusGroupText(FitStatusGroup::InQueue), "In Queue");
    // The second argument picks the dark-theme or light-theme variant of a colour.
    EXPECT_EQ(fitStatusGroupColour(FitStatusGroup::InQueue, true), "#7b7b7b");
    EXPECT_EQ(fitStatusGroupColour(FitStatusGroup::InQueue, false), "#636363");
    EXPECT_EQ(fitStatusGroupColour(FitStatusGroup::Running, false), "#e8b500");
    EXPECT_EQ(fitStatusGroupColour(FitStatusGroup::Finished, true), "#00aa00");
    EXPECT_EQ(fitStatusGroupColour(FitStatusGroup::Error, true), "#cc0000");
    EXPECT_EQ(fitStatusGroupColour(FitStatusGroup::Aborted, true), "#800080");
}

TEST(ViewStyle, PalettesRepeat) {
    EXPECT_EQ(elementSpectrumColour(0, true), "#ff4040");
    // Element index 20 repeats index 0, and depth-profile index 12 repeats index 0.
    EXPECT_EQ(elementSpectrumColour(20, true), "#ff4040");
    EXPECT_EQ(elementSpectrumColour(19, false), "#5a6db8");
    EXPECT_EQ(elementSpectrumColour(1, false), "#007a9a");
    EXPECT_EQ(depthProfileColour(0), "#e6194B");
    EXPECT_EQ(depthProfileColour(11), "#e6beff");
    EXPECT_EQ(depthProfileColour(12), "#e6194B");
}

TEST(ViewStyle, LegendColumnsAndIndicatorSizes) {
    // Up to five entries fit in one column, and a sixth entry brings a second column.
    EXPECT_EQ(spectrumLegendColumns(1), 1);
    EXPECT_EQ(spectrumLegendColumns(5), 1);
    EXPECT_EQ(spectrumLegendColumns(6), 2);
    EXPECT_EQ(dataPointIndicatorSize(99), 6);
    EXPECT_EQ(dataPointIndicatorSize(100), 4);
    EXPECT_EQ(dataPointIndicatorSize(1000), 2);
}

TEST(ViewStyle, ResultStatusColours) {
    EXPECT_EQ(resultStatusColour("Running", true), "#d4c200");
    EXPECT_EQ(resultStatusColour("Finished", false), "#00aa00");
    EXPECT_EQ(resultStatusColour("In Queue", true), "#ffffff");
    EXPECT_EQ(resultStatusColour("In Queue", false), "#000000");
}

TEST(ViewStyle, ContrastRatios) {
    struct Case {
        const char* first;
        const char* second;
        double ratio;
    };
    const Case cases[] = {{"#000000", "#ffffff", 21.0}, {"#ffffff", "#000000", 21.0}, {"#777777", "#777777", 1.0},
                          {"#555555", "#000000", 2.82}, {"#3cb44b", "#ffffff", 2.68}, {"#3CB44B", "#ffffff", 2.68}};
    for (const Case& c : cases) EXPECT_NEAR(contrastRatio(c.first, c.second), c.ratio, 0.01) << c.first << " " << c.second;
}

// Every slice colour of the pie, and the grey of its placeholder, carries a
// label of 4.5:1 or more.
TEST(ViewStyle, LabelsStandOutFromEverySlice) {
    EXPECT_EQ(labelColourOn("#555555"), "#ffffff");
    EXPECT_EQ(labelColourOn("#3cb44b"), "#000000");
    EXPECT_EQ(labelColourOn("#ffe119"), "#000000");
    EXPECT_EQ(labelColourOn("#911eb4"), "#ffffff");
    std::vector<std::string> fills{"#555555"};
    // The fills are the placeholder grey plus depth-profile indices 0 to 11, which is each colour
    // once, since index 12 wraps back to 0.
    for (std::size_t index = 0; index < 12; ++index) fills.push_back(depthProfileColour(index));
    for (const std::string& fill : fills) EXPECT_GE(contrastRatio(labelColourOn(fill), fill), 4.5) << fill;
}

// In both themes the dot wears the theme's text colour, and the dot or its
// ring stands out at 3:1 or more from every colour of the heat maps' colour map.
TEST(ViewStyle, DataPointIndicatorsStandOutFromTheColourMap) {
    EXPECT_EQ(dataPointIndicatorColours(true).dot, "#ffffff");
    EXPECT_EQ(dataPointIndicatorColours(false).dot, "#000000");
    char colour[8];
    for (const bool dark : {true, false}) {
        const IndicatorColours indicator = dataPointIndicatorColours(dark);
        for (const ColourStop& stop : viridisStops()) {
            // Each stop is written as lower-case #rrggbb. Seven characters plus the terminating
            // null fill the 8-byte buffer.
            std::snprintf(colour, sizeof colour, "#%02x%02x%02x", stop.red, stop.green, stop.blue);
            // Only the better of dot and ring has to reach 3:1, since either one can carry the
            // contrast against a given stop.
            EXPECT_GE(std::max(contrastRatio(indicator.dot, colour), contrastRatio(indicator.ring, colour)), 3.0)
                << (dark ? "dark " : "light ") << colour;
        }
    }
}

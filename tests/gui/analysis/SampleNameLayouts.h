#pragma once

// Sample lists as stages and scripts name their points, "Scan_839_X_545_Y",
// with what the maps of each say: grids whose names write their numbers at
// several resolutions, point by point and axis by axis, and true line scans
// written as coarsely. A point lies on the line of the others only within
// its own resolution.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace dorvane::testing {

struct SampleNameLayout {
    const char* what;
    std::vector<std::string> names;
    const char* notice;  // what each map says instead of a map; empty: drawn
};

namespace nameLayouts {

// printf's writing of one number, "%g" or "%.1f".
inline std::string written(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

inline std::string name(const std::string& prefix, const std::string& x, const std::string& y) {
    return prefix + "_" + x + "_X_" + y + "_Y";
}

// A grid of columns x rows points, `pitch` um apart from (x0, y0), both
// numbers written in `format`.
inline std::vector<std::string> grid(const char* format, int columns, int rows, double pitch, double x0 = 0.0,
                                     double y0 = 0.0) {
    std::vector<std::string> names;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            names.push_back(name("G", written(format, x0 + pitch * column), written(format, y0 + pitch * row)));
        }
    }
    return names;
}

// `count` points `spacing` um apart on a line at `degrees` from the x axis,
// with `rows` rows `rowSpacing` um apart across it, x written in `xFormat`
// and y in `yFormat`.
inline std::vector<std::string> slanted(double degrees, int count, double spacing, int rows, double rowSpacing,
                                        const char* xFormat, const char* yFormat) {
    const double angle = degrees * std::acos(-1.0) / 180.0;
    std::vector<std::string> names;
    for (int row = 0; row < rows; ++row) {
        for (int along = 0; along < count; ++along) {
            const double x = spacing * along * std::cos(angle) - rowSpacing * row * std::sin(angle);
            const double y = spacing * along * std::sin(angle) + rowSpacing * row * std::cos(angle);
            // "%.0f" may write a negative zero as "-0": a stage writes 0.
            const auto plain = [](std::string text) { return text == "-0" ? std::string("0") : text; };
            names.push_back(name("Scan", plain(written(xFormat, x)), plain(written(yFormat, y))));
        }
    }
    return names;
}

inline std::vector<std::string> with(std::vector<std::string> names, const std::string& more) {
    names.push_back(more);
    return names;
}

}  // namespace nameLayouts

inline const char* const kOnOneLine = "Cannot draw a map:\nall sample points lie on one line";

inline std::vector<SampleNameLayout> sampleNameLayouts() {
    using namespace nameLayouts;
    return {
        // Grids: each is drawn, whatever the coarsest name among them writes.
        {"a 10 x 10 grid of 100 um written by %g, G_1e+06_X_1e+06_Y first", grid("%g", 10, 10, 100.0, 1e6, 1e6), ""},
        {"a 10 x 10 grid of 100 um and one point Ref_1e3_X_1e3_Y",
         with(grid("%g", 10, 10, 100.0), "Ref_1e3_X_1e3_Y"), ""},
        {"a 6 x 6 grid of 0.1 um from G_0_X_0_Y", grid("%g", 6, 6, 0.1), ""},
        {"a 6 x 6 grid of 0.002 um from G_0_X_0_Y", grid("%g", 6, 6, 0.002), ""},
        {"three rows of 1 um pitch 0.4 um apart, X in whole um, Y to 0.1 um", slanted(0, 10, 1.0, 3, 0.4, "%.0f", "%.1f"), ""},
        {"a 5 x 4 grid turned by 33 degrees, in whole um", slanted(33, 5, 1000.0, 4, 1000.0, "%.0f", "%.0f"), ""},
        {"two rows 5 um apart at 33 degrees, in whole um", slanted(33, 10, 1000.0, 2, 5.0, "%.0f", "%.0f"), ""},
        {"a 6 x 6 grid of 1 mm in whole um", grid("%g", 6, 6, 1000.0), ""},
        // Line scans: none is drawn, however finely or coarsely written.
        {"20 points on a 33-degree line, in whole um", slanted(33, 20, 1000.0, 1, 0.0, "%.0f", "%.0f"), kOnOneLine},
        {"the same line with six decimals", slanted(33, 20, 1000.0, 1, 0.0, "%.6f", "%.6f"), kOnOneLine},
        {"the same line, X in whole um, Y to 0.1 um", slanted(33, 20, 1000.0, 1, 0.0, "%.0f", "%.1f"), kOnOneLine},
        {"a line at 80 degrees, X to 0.1 um, Y in whole um", slanted(80, 20, 1000.0, 1, 0.0, "%.1f", "%.0f"), kOnOneLine},
        {"a 45-degree line written by %g", slanted(45, 10, 1000.0, 1, 0.0, "%g", "%g"), kOnOneLine},
        {"a 33-degree line and one point Ref_1e3_X_1e3_Y near it",
         with(slanted(33, 20, 1000.0, 1, 0.0, "%.0f", "%.0f"), "Ref_1e3_X_1e3_Y"), kOnOneLine},
        {"two rows 1 um apart in whole um: one row on the half", slanted(0, 10, 1000.0, 2, 1.0, "%.0f", "%.0f"),
         kOnOneLine},
        {"a row written by %g", grid("%g", 10, 1, 100.0, 1e6, 1e6),
         "Cannot draw a map:\nall sample points lie at Y = 1"},
    };
}

}  // namespace dorvane::testing

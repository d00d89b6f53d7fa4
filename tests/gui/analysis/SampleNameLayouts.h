#pragma once

// Sample lists as stages and scripts name their points, "Scan_839_X_545_Y",
// with what the maps of each say: grids whose names write their numbers at
// several resolutions, point by point and axis by axis, and true line scans
// written as coarsely. A point lies on the line of the others only within
// its own resolution.

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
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

// A number rounded to a multiple of `step`, a power of ten, and written to
// show just that: 0.25 to 0.01 as "0.25", 3 to 0.01 as "3.00", 1000010 to
// 10 as "100001e1", 3 to 10 as "0e1".
inline std::string toStep(double value, double step) {
    const int power = static_cast<int>(std::lround(std::log10(step)));
    char text[64];
    if (power <= 0) {
        std::snprintf(text, sizeof text, "%.*f", -power, std::round(value / step) * step);
    } else {
        std::snprintf(text, sizeof text, "%.0fe%d", std::round(value / step), power);
    }
    std::string written = text;
    // A negative number rounded to zero is written without its sign.
    const bool zero = written.find_first_not_of("-0.") == std::string::npos || written.rfind("-0e", 0) == 0;
    if (zero && written[0] == '-') written.erase(0, 1);
    return written;
}

// `count` points `spacing` um apart from (x0, y0) along a line at `degrees`
// from the x axis, `rows` rows `rowSpacing` um apart across it, row by row.
inline std::vector<std::pair<double, double>> turnedPoints(double degrees, int count, double spacing, int rows,
                                                           double rowSpacing, double x0, double y0) {
    const double angle = degrees * std::acos(-1.0) / 180.0;
    std::vector<std::pair<double, double>> points;
    for (int row = 0; row < rows; ++row) {
        for (int along = 0; along < count; ++along) {
            points.emplace_back(x0 + spacing * along * std::cos(angle) - rowSpacing * row * std::sin(angle),
                                y0 + spacing * along * std::sin(angle) + rowSpacing * row * std::cos(angle));
        }
    }
    return points;
}

// The points of turnedPoints, each number as `write` writes it.
inline std::vector<std::string> turned(double degrees, int count, double spacing, int rows, double rowSpacing,
                                       double x0, double y0, const std::function<std::string(double)>& write) {
    std::vector<std::string> names;
    for (const auto& [x, y] : turnedPoints(degrees, count, spacing, rows, rowSpacing, x0, y0)) {
        names.push_back(name("P", write(x), write(y)));
    }
    return names;
}

inline std::function<std::string(double)> toStepOf(double step) {
    return [step](double value) { return toStep(value, step); };
}

// A number as printf writes it, but a zero without a sign: a stage writes 0
// where a rounding left -0.00.
inline std::function<std::string(double)> inFormat(const char* format) {
    return [format](double value) {
        const std::string text = written(format, value);
        const bool negativeZero = text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos;
        return negativeZero ? text.substr(1) : text;
    };
}

// The points of turnedPoints in whole micrometres but for the point at
// `precise`, whose numbers are written in `preciseFormat` ("%.2f"): names of
// one form that mix precisions, as when one point was written by another
// script.
inline std::vector<std::string> mixed(double degrees, int count, double spacing, int rows, double rowSpacing,
                                      double x0, double y0, std::size_t precise, const char* preciseFormat) {
    std::vector<std::string> names;
    for (const auto& [x, y] : turnedPoints(degrees, count, spacing, rows, rowSpacing, x0, y0)) {
        const auto write = inFormat(names.size() == precise ? preciseFormat : "%.0f");
        names.push_back(name("Scan", write(x), write(y)));
    }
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
        // Each row's point would have to sit on the edge of its box, the
        // other row's on the same edge: boxes that only touch make no line.
        {"two rows 1 um apart in whole um", slanted(0, 10, 1000.0, 2, 1.0, "%.0f", "%.0f"), ""},
        {"a row written by %g", grid("%g", 10, 1, 100.0, 1e6, 1e6),
         "Cannot draw a map:\nall sample points lie at Y = 1000 mm"},
        // Grids at the pitch their names are written in.
        {"a 2 x 2 grid of 1 um in whole um", grid("%.0f", 2, 2, 1.0), ""},
        {"a 2 x 10 grid of 1 um in whole um", grid("%.0f", 2, 10, 1.0), ""},
        {"a 3 x 3 grid of 0.5 um written by %g", grid("%g", 3, 3, 0.5), ""},
        {"a 4 x 4 grid of 0.5 um written by %g", grid("%g", 4, 4, 0.5), ""},
        {"a 3 x 3 grid of 100 um at 1e6 um written by %g", grid("%g", 3, 3, 100.0, 1e6, 1e6), ""},
        {"two rows of 10 um 10 um apart at 1e6 um written by %g", grid("%g", 10, 2, 10.0, 1e6, 1e6), ""},
        {"a 6 x 6 grid of 0.5 x 0.25 um with two decimals", turned(0, 6, 0.5, 6, 0.25, 0, 0, inFormat("%.2f")), ""},
        {"a 2 x 2 grid of 1 m written by %g", grid("%g", 2, 2, 1e6), ""},
        {"a 4 x 4 grid of 2 um turned by 33 degrees, in whole um", slanted(33, 4, 2.0, 4, 2.0, "%.0f", "%.0f"), ""},
        // A line whose writing steps from one row to the next.
        {"a shallow line in whole um, half on Y = 0 and half on Y = 1",
         turned(0.006, 10, 1000.0, 1, 0, 0, 0.3, inFormat("%.0f")), kOnOneLine},
        {"a 33-degree line of 100 um at 1e6 um written by %g", turned(33, 20, 100.0, 1, 0, 1e6, 1e6, inFormat("%g")),
         kOnOneLine},
        // Names of one form that mix precisions: a whole micrometre stays a
        // whole micrometre beside one name with decimals.
        {"a 33-degree line of 1000 um in whole um, the middle name to six decimals",
         mixed(33, 20, 1000.0, 1, 0, 0, 0, 10, "%.6f"), kOnOneLine},
        {"a 10-degree line of 10 um in whole um, the first name to two decimals",
         mixed(10, 20, 10.0, 1, 0, 0, 0, 0, "%.2f"), kOnOneLine},
        {"an 80-degree line of 100 um in whole um, the last name to three decimals",
         mixed(80, 20, 100.0, 1, 0, 0, 0, 19, "%.3f"), kOnOneLine},
        {"a 45-degree line of 1000 um in whole um, the middle name to two decimals",
         mixed(45, 20, 1000.0, 1, 0, 0, 0, 10, "%.2f"), kOnOneLine},
        {"two rows of 10 um 10 um apart at 33 degrees in whole um, one name to six decimals",
         mixed(33, 10, 10.0, 2, 10.0, 0, 0, 5, "%.6f"), ""},
    };
}

// What each layout of points is, whatever the scale it lies at, the
// resolution its names write it in and the way they write it: true
// grids, turned or thin, cover an area and are drawn; points on one line,
// however their rounding scatters them about it, are not.
struct MapRuleLayout {
    std::string what;
    std::vector<std::string> names;
    bool drawn;
};

inline std::vector<MapRuleLayout> mapRuleLayouts() {
    using namespace nameLayouts;
    std::vector<MapRuleLayout> layouts;
    const auto add = [&layouts](std::string what, std::vector<std::string> names, bool drawn) {
        layouts.push_back({std::move(what), std::move(names), drawn});
    };
    struct Shape {
        int columns;
        int rows;
    };
    const Shape shapes[] = {{2, 2}, {2, 10}, {10, 2}, {3, 3}, {4, 4}, {6, 6}, {10, 3}};
    // Pitches from 0.1 um to 1 m.
    for (const double pitch : {0.1, 1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6}) {
        for (const double origin : {0.0, 1e6}) {
            const std::string where = std::to_string(pitch) + " um pitch from " + std::to_string(origin) + " um";
            for (const Shape& shape : shapes) {
                const std::string grid = std::to_string(shape.columns) + " x " + std::to_string(shape.rows) +
                                         " grid of " + where;
                // Written at its own pitch, the boxes of neighbours touch;
                // finer, they lie apart.
                for (const double share : {1.0, 0.1, 0.001}) {
                    add(grid + ", written to " + std::to_string(pitch * share) + " um",
                        turned(0, shape.columns, pitch, shape.rows, pitch, origin, origin, toStepOf(pitch * share)),
                        true);
                }
                // Six digits: %g writes a metre to 10 um.
                if (origin == 0.0 || pitch >= 10.0) {
                    add(grid + ", written by %g",
                        turned(0, shape.columns, pitch, shape.rows, pitch, origin, origin, inFormat("%g")), true);
                }
                // Turned: a square or a broad grid at its own pitch, a thin
                // one written finer than its rows lie apart.
                for (const double degrees : {10.0, 33.0, 45.0, 80.0}) {
                    const bool broad = shape.columns > 2 && shape.rows > 2;
                    const double step = broad ? pitch : pitch / 10;
                    add(grid + " turned by " + std::to_string(degrees) + " degrees, written to " +
                            std::to_string(step) + " um",
                        turned(degrees, shape.columns, pitch, shape.rows, pitch, origin, origin, toStepOf(step)),
                        true);
                }
            }
            // Lines, at their own pitch, at a pitch below the resolution
            // (where the line is long enough for its writing to tell its
            // direction), and written far finer.
            for (const double degrees : {1.0, 10.0, 33.0, 45.0, 80.0, -33.0, 135.0}) {
                for (const int count : {10, 50}) {
                    for (const double share : {10.0, 1.0, 0.1, 0.001}) {
                        if (share * pitch > (count - 1) * pitch / 4) continue;
                        add(std::to_string(count) + " points on a line at " + std::to_string(degrees) +
                                " degrees, " + where + ", written to " + std::to_string(pitch * share) + " um",
                            turned(degrees, count, pitch, 1, 0, origin, origin, toStepOf(pitch * share)), false);
                    }
                    if (origin == 0.0 || pitch >= 10.0) {
                        add(std::to_string(count) + " points on a line at " + std::to_string(degrees) +
                                " degrees, " + where + ", written by %g",
                            turned(degrees, count, pitch, 1, 0, origin, origin, inFormat("%g")), false);
                    }
                }
                add("3 points on a line at " + std::to_string(degrees) + " degrees, " + where + ", written to " +
                        std::to_string(pitch / 10) + " um",
                    turned(degrees, 3, pitch, 1, 0, origin, origin, toStepOf(pitch / 10)), false);
            }
        }
        // Three corners of a square whose names keep one digit: however
        // large their boxes, a triangle this broad is no line.
        std::vector<std::string> corners = turned(0, 2, pitch, 2, pitch, pitch, pitch, inFormat("%.0e"));
        corners.pop_back();
        add("three corners of a square of " + std::to_string(pitch) + " um in one digit", corners, true);
    }
    return layouts;
}

// Lines and grids whose names mix precisions within one form: whole
// micrometres but for one name written with decimals, first, in the middle
// or last, at every angle, 10 to 1000 um apart, at the origin and away
// from it. Each name is as precise as it is written: the lines stay lines
// however precisely their one name is written, the grids stay maps.
inline std::vector<MapRuleLayout> mixedPrecisionLayouts() {
    using namespace nameLayouts;
    std::vector<MapRuleLayout> layouts;
    struct Shape {
        const char* what;
        int count;
        int rows;
        double rowShare;  // rows apart, in pitches
        bool drawn;
    };
    const Shape shapes[] = {
        {"20 points on a line", 20, 1, 0.0, false},
        {"two rows of 10 a pitch apart", 10, 2, 1.0, true},
        {"a 5 x 4 grid", 5, 4, 1.0, true},
    };
    for (const double degrees : {0.0, 10.0, 33.0, 45.0, 80.0, 90.0, -33.0, 135.0}) {
        for (const double pitch : {10.0, 100.0, 1000.0}) {
            for (const auto& [x0, y0] : {std::pair{0.0, 0.0}, std::pair{20000.0, 10000.0}}) {
                for (const Shape& shape : shapes) {
                    const std::size_t points = static_cast<std::size_t>(shape.count * shape.rows);
                    for (const std::size_t precise : {std::size_t{0}, points / 2, points - 1}) {
                        for (const char* format : {"%.2f", "%.3f", "%.6f"}) {
                            layouts.push_back({std::string(shape.what) + " at " + std::to_string(degrees) +
                                                   " degrees, " + std::to_string(pitch) + " um pitch from (" +
                                                   std::to_string(x0) + ", " + std::to_string(y0) +
                                                   ") um, in whole um but name " + std::to_string(precise) +
                                                   " in " + format,
                                               mixed(degrees, shape.count, pitch, shape.rows, pitch * shape.rowShare,
                                                     x0, y0, precise, format),
                                               shape.drawn});
                        }
                    }
                }
            }
        }
    }
    return layouts;
}

}  // namespace dorvane::testing

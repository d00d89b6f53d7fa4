#pragma once

#include <cstddef>
#include <string>

#include "core/FitStatus.h"

namespace dorvane {

// Fixed colours and sizes of the result views, as "#rrggbb" texts, so that
// the rules can be checked without a window.

// Element curves of the spectrum viewer: 20 colours per theme, repeating.
std::string elementSpectrumColour(std::size_t index, bool darkTheme);

// Depth-profile curves and pie slices: 12 colours for both themes, repeating.
std::string depthProfileColour(std::size_t index);

// The legend of the spectrum viewer gets a second column once it lists more
// than five entries.
int spectrumLegendColumns(std::size_t legendEntries);

// The groups of the Fit Status map, in drawing order. Samples without a
// result, and any status outside the enumeration, are queued.
enum class FitStatusGroup { InQueue, Running, Finished, Error, Aborted };
constexpr std::size_t kFitStatusGroupCount = 5;

FitStatusGroup fitStatusGroupOf(FitStatus status);
const char* fitStatusGroupText(FitStatusGroup group);
std::string fitStatusGroupColour(FitStatusGroup group, bool darkTheme);
// Dot diameter in pixels for a map of dotCount dots.
int fitStatusDotSize(FitStatusGroup group, std::size_t dotCount);

// Dot diameter of the data-point indicators on the heat maps.
int dataPointIndicatorSize(std::size_t pointCount);

// The data-point indicators: a dot of the theme's text colour in a ring of
// the other one, so that it stands out from both ends of the colour map (a
// white dot all but vanishes on its yellow, a black one on its purple).
struct IndicatorColours {
    std::string dot;
    std::string ring;
};
IndicatorColours dataPointIndicatorColours(bool darkTheme);

// The contrast ratio of two "#rrggbb" colours as WCAG defines it, from 1
// (alike) to 21 (black on white).
double contrastRatio(const std::string& first, const std::string& second);

// The text colour of a label drawn on a fill of the given "#rrggbb" colour:
// black or white, whichever stands out more from it. The pie's slices are
// light and dark in both themes, so the theme's text colour will not do.
std::string labelColourOn(const std::string& fill);

// Text colour of a fit status in the results table.
std::string resultStatusColour(const std::string& statusText, bool darkTheme);

}  // namespace dorvane

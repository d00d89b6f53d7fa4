/*
 * Maps indices, fit statuses and point counts to the fixed "#rrggbb" colours and pixel sizes of
 * the result views. Palettes are chosen by theme and indexed modulo their length, so any index is
 * valid. The status switches let InQueue fall through to a shared default. contrastRatio and
 * labelColourOn both rest on the WCAG relative luminance that luminance computes.
 */
#include "gui/analysis/ViewStyle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace dorvane {

namespace {

// Twenty entries per theme; elementSpectrumColour picks this table or the next one by darkTheme.
constexpr std::array<const char*, 20> kDarkElementColours = {
    "#ff4040", "#00e5ff", "#ffd400", "#ff00ff", "#00ff7a", "#ff8f00", "#7cf4ff", "#9bff3b", "#b07bff", "#ff6fcf",
    "#ff7aa2", "#34d27d", "#ffb347", "#66ccff", "#d68bff", "#c7f464", "#ff6f61", "#4db6ac", "#f4d03f", "#8e9fff"};
constexpr std::array<const char*, 20> kLightElementColours = {
    "#c00000", "#007a9a", "#a06b00", "#a000a0", "#0058cc", "#8a5a00", "#2f7f00", "#3a45ad", "#b31212", "#006055",
    "#c2185b", "#2e7d32", "#bf6b00", "#2a7bbd", "#6a1b9a", "#7a9a01", "#b04a3f", "#00897b", "#9a8600", "#5a6db8"};
constexpr std::array<const char*, 12> kProfileColours = {"#e6194B", "#3cb44b", "#ffe119", "#4363d8",
                                                         "#f58231", "#911eb4", "#42d4f4", "#f032e6",
                                                         "#bfef45", "#fabebe", "#469990", "#e6beff"};

// Relative luminance of a "#rrggbb" colour; black for a text of another form.
double luminance(const std::string& colour) {
    // Any other form, such as a shorthand "#rgb" or a colour name, counts as black with luminance
    // 0.
    if (colour.size() != 7 || colour[0] != '#') return 0.0;
    // Each two-digit hex channel is scaled to 0..1 and then linearised as WCAG specifies.
    const auto channel = [&colour](std::size_t at) {
        const double value = std::strtol(colour.substr(at, 2).c_str(), nullptr, 16) / 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // Weighted sum of the linear channels; for white each channel is 1, so the sum is 0.2126 +
    // 0.7152 + 0.0722 = 1.
    return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

}  // namespace

std::string elementSpectrumColour(std::size_t index, bool darkTheme) {
    const auto& colours = darkTheme ? kDarkElementColours : kLightElementColours;
    // Example: index 21 wraps to 21 % 20 = 1, the second entry of either table.
    return colours[index % colours.size()];
}

std::string depthProfileColour(std::size_t index) { return kProfileColours[index % kProfileColours.size()]; }

// Example: 5 entries give 1 column, 6 entries give 2.
int spectrumLegendColumns(std::size_t legendEntries) { return legendEntries > 5 ? 2 : 1; }

FitStatusGroup fitStatusGroupOf(FitStatus status) {
    switch (status) {
        case FitStatus::Running: return FitStatusGroup::Running;
        case FitStatus::Finished: return FitStatusGroup::Finished;
        case FitStatus::Error: return FitStatusGroup::Error;
        case FitStatus::Aborted: return FitStatusGroup::Aborted;
        // Breaking out instead of returning lets a value outside the enumeration reach the same
        // InQueue return below.
        case FitStatus::InQueue: break;
    }
    return FitStatusGroup::InQueue;
}

const char* fitStatusGroupText(FitStatusGroup group) {
    switch (group) {
        case FitStatusGroup::Running: return "Running";
        case FitStatusGroup::Finished: return "Finished";
        case FitStatusGroup::Error: return "Error";
        case FitStatusGroup::Aborted: return "Aborted";
        case FitStatusGroup::InQueue: break;
    }
    return "In Queue";
}

std::string fitStatusGroupColour(FitStatusGroup group, bool darkTheme) {
    switch (group) {
        case FitStatusGroup::Running: return "#e8b500";
        case FitStatusGroup::Finished: return "#00aa00";
        case FitStatusGroup::Error: return "#cc0000";
        case FitStatusGroup::Aborted: return "#800080";
        case FitStatusGroup::InQueue: break;
    }
    return darkTheme ? "#7b7b7b" : "#636363";
}

int fitStatusDotSize(FitStatusGroup group, std::size_t dotCount) {
    // The base is 5 below 100 dots, 7 from 100 to 999 and 3 from 1000 on. Running adds 5 and
    // Finished, Error and Aborted add 2. Example: 500 dots, Running, gives 7 + 5 = 12 pixels.
    const int base = dotCount < 100 ? 5 : (dotCount < 1000 ? 7 : 3);
    switch (group) {
        case FitStatusGroup::InQueue: return base;
        case FitStatusGroup::Running: return base + 5;
        default: return base + 2;
    }
}

int dataPointIndicatorSize(std::size_t pointCount) {
    if (pointCount < 100) return 6;
    if (pointCount < 1000) return 4;
    return 2;
}

IndicatorColours dataPointIndicatorColours(bool darkTheme) {
    if (darkTheme) return {"#ffffff", "#000000"};
    return {"#000000", "#ffffff"};
}

double contrastRatio(const std::string& first, const std::string& second) {
    const double a = luminance(first);
    const double b = luminance(second);
    // The 0.05 added to both keeps the ratio finite for black: black on white gives (1 + 0.05) /
    // (0 + 0.05) = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::string labelColourOn(const std::string& fill) {
    // Ties go to black. Example: "#808080" has a luminance of about 0.216, a ratio of about 5.3
    // against black and 4.0 against white, so the label is black.
    return contrastRatio(fill, "#000000") >= contrastRatio(fill, "#ffffff") ? "#000000" : "#ffffff";
}

std::string resultStatusColour(const std::string& statusText, bool darkTheme) {
    if (statusText == "Finished") return "#00aa00";
    if (statusText == "Error") return "#cc0000";
    if (statusText == "Running") return "#d4c200";
    if (statusText == "Aborted") return "#800080";
    // Any text not matched above, "In Queue" included, is white on the dark theme and black on the
    // light one.
    return darkTheme ? "#ffffff" : "#000000";
}

}  // namespace dorvane

#pragma once

#include <string>

namespace dorvane {

// Reads the number at the start of text the way std::stod does (leading white
// space skipped, an optional sign, decimal or hexadecimal floats, "inf",
// "infinity" and "nan", the longest numeric prefix taken, the rest ignored),
// but always with "." as the decimal point: the desktop program runs under the
// user's locale, where std::stod would read "12.5" as 12 in a decimal-comma
// locale. Throws std::invalid_argument when text does not start with a number
// and std::out_of_range when the value does not fit a double.
double parseLeadingNumber(const std::string& text);

// The resolution that number is written in, the worth of one in its last
// digit: 1 for "839", 0.01 for "8.39" and for "839e-2", 100 for "8.39e4",
// 2^-4 for "0x1.8p0" (a hexadecimal digit after the point); 0 for "inf" and
// "nan", which have no digits, and for a resolution beyond a double's range.
// Throws as parseLeadingNumber does.
double leadingNumberStep(const std::string& text);

}  // namespace dorvane

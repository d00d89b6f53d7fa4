#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// strtod as the C locale reads it, whatever locale the process runs in: the
// desktop program switches to the user's locale, where the decimal mark may
// be a comma, while every file and setting this system reads writes a point.
double strtodCLocale(const char* text, char** end);

// The number at the start of a C string as strtod reads it in the C locale
// (leading white space skipped). `length` is the count of characters read,
// 0 when there is no number; `outOfRange` is set for a value beyond double.
struct NumberPrefix {
    double value = 0.0;
    std::size_t length = 0;
    bool outOfRange = false;
};
NumberPrefix readNumberPrefix(const char* text);

// The number that text is, when all of it apart from surrounding white space
// is one number (inf and nan included, as strtod reads them); nothing for an
// empty text, trailing characters or a value out of the range of double.
std::optional<double> wholeNumber(std::string_view text);

// The number in six significant digits, its shortest form, with a decimal
// point whatever the process's locale: as messages and files write numbers.
// A zero is "0", whatever its sign.
std::string cLocaleNumberText(double value);

// The shortest text that reads back as the very same number ("0.24999999",
// "1e+75"), with a decimal point whatever the process's locale; a zero is
// "0", whatever its sign: for a message whose verdict hangs on digits six
// significant ones would round away.
std::string exactNumberText(double value);

}  // namespace dorvane

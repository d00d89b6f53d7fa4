#pragma once

#include <string>

namespace dorvane {

// Decimal text to double with the standard conversion rules (leading white
// space skipped, trailing characters ignored), read in the C locale whatever
// the process's locale is. Failures raise the standard
// errors with fixed, platform-independent messages: std::invalid_argument
// "invalid stod argument" and std::out_of_range "stod argument out of range".
double textToDouble(const std::string& text);

}  // namespace dorvane

/*
 * Converts text to a double through readNumberPrefix: invalid_argument when no number prefix is
 * read, out_of_range when the number lies out of range.
 */
#include "core/species/NumberText.h"

#include "config/CLocaleNumber.h"

#include <stdexcept>

namespace dorvane {

double textToDouble(const std::string& text) {
    const NumberPrefix prefix = readNumberPrefix(text.c_str());
    if (prefix.length == 0) throw std::invalid_argument("invalid stod argument");
    if (prefix.outOfRange) throw std::out_of_range("stod argument out of range");
    return prefix.value;
}

}  // namespace dorvane

#include "core/species/NumberText.h"

#include "config/CLocaleNumber.h"

#include <cerrno>
#include <stdexcept>

namespace dorvane {

double textToDouble(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const int savedErrno = errno;
    errno = 0;
    const double value = strtodCLocale(begin, &end);
    const bool outOfRange = errno == ERANGE;
    errno = savedErrno;
    if (end == begin) throw std::invalid_argument("invalid stod argument");
    if (outOfRange) throw std::out_of_range("stod argument out of range");
    return value;
}

}  // namespace dorvane

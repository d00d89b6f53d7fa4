#include "config/CLocaleNumber.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace dorvane {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

#if defined(_WIN32)
double strtodCLocale(const char* text, char** end) {
    static const _locale_t locale = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(text, end, locale);
}
#else
double strtodCLocale(const char* text, char** end) {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(text, end, locale);
}
#endif

std::optional<double> wholeNumber(std::string_view text) {
    // strtod would stop at an embedded NUL although the text goes on.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string copy(text);
    const char* begin = copy.c_str();
    char* end = nullptr;
    const int savedErrno = errno;
    errno = 0;
    const double value = strtodCLocale(begin, &end);
    const bool outOfRange = errno == ERANGE;
    errno = savedErrno;
    if (end == begin || outOfRange) return std::nullopt;
    for (const char* rest = end; *rest != '\0'; ++rest) {
        if (!isSpace(*rest)) return std::nullopt;
    }
    return value;
}

}  // namespace dorvane

/*
 * Reads and writes numbers with a decimal point whatever the process locale. readNumberPrefix
 * wraps strtodCLocale and leaves errno as the caller had it, and wholeNumber builds on it by
 * allowing nothing but white space after the number.
 */
#include "config/CLocaleNumber.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

#include <locale.h>

namespace dorvane {

namespace {

// The six white-space characters of the C locale, tested without consulting the process locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

#if defined(_WIN32)
double strtodCLocale(const char* text, char** end) {
    static const _locale_t locale = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(text, end, locale);
}
#else
double strtodCLocale(const char* text, char** end) {
    // Made once, at the first call, and kept for the rest of the process.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(text, end, locale);
}
#endif

NumberPrefix readNumberPrefix(const char* text) {
    char* end = nullptr;
    const int savedErrno = errno;
    // Cleared so that ERANGE can only come from this call; the caller's value is put back
    // afterwards.
    errno = 0;
    NumberPrefix prefix;
    prefix.value = strtodCLocale(text, &end);
    prefix.outOfRange = errno == ERANGE;
    errno = savedErrno;
    prefix.length = static_cast<std::size_t>(end - text);
    return prefix;
}

std::optional<double> wholeNumber(std::string_view text) {
    // strtod would stop at an embedded NUL although the text goes on.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    // The copy supplies the terminating NUL that strtod needs: "  2.5\n" gives 2.5, while "2.5x"
    // gives nothing.
    const std::string copy(text);
    const NumberPrefix prefix = readNumberPrefix(copy.c_str());
    if (prefix.length == 0 || prefix.outOfRange) return std::nullopt;
    for (std::size_t i = prefix.length; i < copy.size(); ++i) {
        if (!isSpace(copy[i])) return std::nullopt;
    }
    return prefix.value;
}

std::string cLocaleNumberText(double value) {
    // Also catches -0.0, which the stream would otherwise print as "-0".
    if (value == 0.0) return "0";
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

std::string exactNumberText(double value) {
    if (value == 0.0) return "0";
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

}  // namespace dorvane

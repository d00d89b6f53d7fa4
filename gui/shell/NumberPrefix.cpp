#include "gui/shell/NumberPrefix.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace dorvane {

namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The number at the start of a text: its value and where its digits stand,
// from the first after any sign and "0x" up to the end of what was read.
struct LeadingNumber {
    double value = 0.0;
    const char* digits = nullptr;
    const char* end = nullptr;
    bool hexadecimal = false;
};

LeadingNumber readLeadingNumber(const std::string& text) {
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    while (cursor != end && isCSpace(*cursor)) ++cursor;

    bool negative = false;
    if (cursor != end && (*cursor == '+' || *cursor == '-')) {
        negative = *cursor == '-';
        ++cursor;
    }
    // from_chars takes neither a "+" nor a "0x" prefix; both are handled here.
    // A "0x" that no hexadecimal digit follows is the number 0 followed by text.
    std::chars_format format = std::chars_format::general;
    if (end - cursor >= 2 && cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X')) {
        const char* digits = cursor + 2;
        const bool hexDigitFollows =
            digits != end && (isHexDigit(*digits) || (*digits == '.' && digits + 1 != end && isHexDigit(digits[1])));
        if (hexDigitFollows) {
            cursor = digits;
            format = std::chars_format::hex;
        }
    }
    if (cursor != end && (*cursor == '+' || *cursor == '-')) {
        throw std::invalid_argument("invalid number");  // a second sign is not a number
    }

    LeadingNumber number;
    const std::from_chars_result result = std::from_chars(cursor, end, number.value, format);
    if (result.ec == std::errc::invalid_argument) throw std::invalid_argument("invalid number");
    // Like the C library, a result too small for a normal double counts as out of range.
    const bool subnormal = number.value != 0.0 && std::fabs(number.value) < std::numeric_limits<double>::min();
    if (result.ec == std::errc::result_out_of_range || subnormal) throw std::out_of_range("number out of range");
    if (negative) number.value = -number.value;
    number.digits = cursor;
    number.end = result.ptr;
    number.hexadecimal = format == std::chars_format::hex;
    return number;
}

}  // namespace

double parseLeadingNumber(const std::string& text) { return readLeadingNumber(text).value; }

double leadingNumberStep(const std::string& text) {
    const LeadingNumber number = readLeadingNumber(text);
    if (!std::isfinite(number.value)) return 0.0;
    const char exponentMark = number.hexadecimal ? 'p' : 'e';
    const char* const mark = std::find_if(number.digits, number.end, [exponentMark](char c) {
        return std::tolower(static_cast<unsigned char>(c)) == exponentMark;
    });
    const char* const point = std::find(number.digits, mark, '.');
    const long fractionDigits = point == mark ? 0 : static_cast<long>(mark - point - 1);
    long exponent = 0;
    if (mark != number.end) {
        const char* exponentDigits = mark + 1;
        if (exponentDigits != number.end && *exponentDigits == '+') ++exponentDigits;
        // Digits beyond a long's range give a resolution beyond a double's.
        if (std::from_chars(exponentDigits, number.end, exponent).ec != std::errc()) return 0.0;
        // Far beyond a double's range either way; no difference below overflows.
        exponent = std::clamp(exponent, -100000L, 100000L);
    }
    // A hexadecimal digit is worth four binary ones; its exponent counts in twos.
    const double step =
        number.hexadecimal
            ? std::ldexp(1.0, static_cast<int>(std::clamp(exponent - 4 * fractionDigits, -100000L, 100000L)))
            : std::pow(10.0, static_cast<double>(exponent - fractionDigits));
    return std::isfinite(step) ? step : 0.0;
}

}  // namespace dorvane

#include "gui/shell/NumberPrefix.h"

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

}  // namespace

double parseLeadingNumber(const std::string& text) {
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

    double value = 0.0;
    const std::from_chars_result result = std::from_chars(cursor, end, value, format);
    if (result.ec == std::errc::invalid_argument) throw std::invalid_argument("invalid number");
    // Like the C library, a result too small for a normal double counts as out of range.
    const bool subnormal = value != 0.0 && std::fabs(value) < std::numeric_limits<double>::min();
    if (result.ec == std::errc::result_out_of_range || subnormal) throw std::out_of_range("number out of range");
    return negative ? -value : value;
}

}  // namespace dorvane

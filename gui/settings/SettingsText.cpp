/*
 * Converts settings values between text and numbers or lists, with no widgets involved. All number
 * reading goes through readWholeNumber, which trims the text, drops one leading plus and requires
 * from_chars to use up the whole text. parseNumberText, parseIntegerText and the two out-of-range
 * explainers each act on its outcome, and numberTextFault joins them into one message. Key paths,
 * comma lists, ROI triples and ratio lists each have a matching pair of functions, one to split or
 * parse and one to join or format.
 */
#include "gui/settings/SettingsText.h"

#include "config/CLocaleNumber.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace dorvane {

namespace {

// Only spaces, tabs, carriage returns and newlines are stripped; a text made only of these gives
// an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Runs of separators and a separator at either end give no empty parts: "a,,b," gives "a" and "b".
std::vector<std::string> splitDroppingEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == separator) {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

}  // namespace

std::string joinKeyPath(const std::string& prefix, const std::string& key) {
    if (prefix.empty()) return key;
    if (prefix.back() == '.') return prefix + key;
    return prefix + "." + key;
}

std::pair<std::string, std::string> splitLastKeyPart(const std::string& path) {
    const auto dot = path.rfind('.');
    // With no dot, both halves are empty, so a bare key also loses its last part.
    if (dot == std::string::npos) return {std::string(), std::string()};
    return {path.substr(0, dot), path.substr(dot + 1)};
}

bool isKeyPathWithin(const std::string& path, const std::string& base) {
    if (path == base) return true;
    // An empty base matches an empty path and any path that starts with a dot.
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '.';
}

std::string shortestNumberText(double value) {
    char buffer[64];
    // With no format given, to_chars writes the shortest text that reads back exactly, and 64
    // characters is more than any double needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// The smallest 64-bit whole number, which a double holds exactly; the largest
// is one below its negative.
constexpr double kSmallestWhole = -9223372036854775808.0;

// The whole text (blanks around it and a plus sign before it allowed) read
// as one number: how the reading went, what it read and the number's text;
// nothing when the text holds anything but a number.
struct WholeNumberReading {
    std::errc outcome;
    double value;
    std::string digits;
};
// Out-of-range text still gives a reading, with outcome result_out_of_range, because from_chars
// consumes the digits in that case too. Only text that from_chars stops short of the end of gives
// nothing.
std::optional<WholeNumberReading> readWholeNumber(const std::string& text) {
    std::string body = trimmed(text);
    // from_chars takes no leading plus sign, which people do type.
    if (!body.empty() && body.front() == '+') body.erase(0, 1);
    if (body.empty()) return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(body.c_str(), body.c_str() + body.size(), value);
    // Trailing text is refused: for "12abc", from_chars stops at 'a', so the result is no number
    // rather than 12.
    if (result.ptr != body.c_str() + body.size()) return std::nullopt;
    return WholeNumberReading{result.ec, value, body};
}

}  // namespace

std::optional<double> parseNumberText(const std::string& text) {
    const auto reading = readWholeNumber(text);
    if (!reading || reading->outcome != std::errc()) return std::nullopt;
    return reading->value;
}

std::optional<std::string> numberOutOfRangeReason(const std::string& text) {
    const auto reading = readWholeNumber(text);
    if (!reading || reading->outcome != std::errc::result_out_of_range) return std::nullopt;
    // Written beyond what a double holds: above its largest value, or so near
    // to 0 that it would be read as 0.
    if (std::isinf(strtodCLocale(reading->digits.c_str(), nullptr))) {
        return "larger in size than " + shortestNumberText(std::numeric_limits<double>::max()) + ", the largest number";
    }
    return "nearer to 0 than " + shortestNumberText(std::numeric_limits<double>::denorm_min()) +
           ", the smallest number above 0; write 0 for zero";
}

std::string numberTextFault(const std::string& subject, const std::string& text) {
    if (const auto reason = numberOutOfRangeReason(text)) {
        return subject + " is out of range: '" + text + "' is " + *reason + ".";
    }
    return subject + " is not a number: '" + text + "'.";
}

std::optional<std::int64_t> parseIntegerText(const std::string& text) {
    const std::string body = trimmed(text);
    if (body.empty()) return std::nullopt;
    const char* begin = body.c_str();
    // from_chars accepts a minus sign for integers but not a plus, so one plus is skipped by
    // moving the start forward.
    if (*begin == '+') ++begin;
    std::int64_t integer = 0;
    const auto result = std::from_chars(begin, body.c_str() + body.size(), integer);
    // Plain digits are read as an integer first, so values above 2^53, which a double would round,
    // stay exact.
    if (result.ec == std::errc() && result.ptr == body.c_str() + body.size()) return integer;
    // 1e3 or 2000.0 are whole numbers written another way.
    const auto number = parseNumberText(body);
    // Only finite values without a fraction pass: "1e3" and "2000.0" give 2000, and "2.5" gives
    // nothing.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) return std::nullopt;
    // 2^63 is the first double too large for int64, so "9.3e18" is refused here. As a result, the
    // cast below never overflows.
    if (*number < kSmallestWhole || *number >= -kSmallestWhole) return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

std::optional<std::string> wholeNumberOutOfRangeReason(const std::string& text) {
    const auto reading = readWholeNumber(text);
    if (!reading) return std::nullopt;
    // Beyond what a double holds the sign is the text's; within it, a number
    // with a fraction is no whole number however large.
    double value = reading->value;
    if (reading->outcome == std::errc::result_out_of_range) {
        value = strtodCLocale(reading->digits.c_str(), nullptr);
    } else if (reading->outcome != std::errc() || std::trunc(value) != value) {
        return std::nullopt;
    }
    // "99999999999999999999" reads as about 1e20, which is not below 2^63, so the reason is
    // "larger than 9223372036854775807".
    if (value >= -kSmallestWhole) {
        return "larger than " + std::to_string(std::numeric_limits<std::int64_t>::max()) + ", the largest whole number";
    }
    if (value < kSmallestWhole) {
        return "smaller than " + std::to_string(std::numeric_limits<std::int64_t>::min()) +
               ", the smallest whole number";
    }
    return std::nullopt;
}

std::vector<std::string> splitListText(const std::string& text) {
    std::vector<std::string> parts;
    // A part made only of blanks is not empty at the split, so " a , , b " gives "a", "" and "b".
    for (const std::string& part : splitDroppingEmpty(text, ',')) parts.push_back(trimmed(part));
    return parts;
}

std::string joinListText(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += ", ";
        text += parts[i];
    }
    return text;
}

std::vector<double> scanNumbers(const std::string& text) {
    std::string cleaned = text;
    for (char& c : cleaned) {
        // Each character that cannot belong to a number becomes a blank, so the brackets and
        // commas in "[[250, 2200, 1]]" separate the numbers.
        const bool numeric = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
        if (!numeric) c = ' ';
    }
    std::vector<double> numbers;
    std::istringstream stream(cleaned);
    std::string word;
    while (stream >> word) {
        const auto number = parseNumberText(word);
        // Scanning stops at the first word that is not a number, such as "1-2", and the numbers
        // before it are kept.
        if (!number) break;
        numbers.push_back(*number);
    }
    return numbers;
}

std::vector<std::vector<double>> roiRows(const std::vector<double>& flat) {
    std::vector<std::vector<double>> rows;
    // Numbers are grouped in threes, and one or two left over at the end are dropped: seven
    // numbers give two rows.
    for (std::size_t i = 0; i + 2 < flat.size(); i += 3) rows.push_back({flat[i], flat[i + 1], flat[i + 2]});
    return rows;
}

std::string formatRoiList(const std::vector<double>& flat) {
    const auto rows = roiRows(flat);
    if (rows.empty()) return "[ ]";
    auto general = [](double value) {
        char buffer[64];
        // %g keeps six significant digits, so this display can round values that
        // shortestNumberText would show in full.
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return std::string(buffer);
    };
    std::string text = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += ", ";
        text += "[" + general(rows[i][0]) + ", " + general(rows[i][1]) + ", " + general(rows[i][2]) + "]";
    }
    return text + "]";
}

std::string formatRatioList(const RatioList& ratios) {
    std::string text;
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        if (i > 0) text += ";";
        text += ratios[i].first + "=" + shortestNumberText(ratios[i].second);
    }
    return text;
}

RatioList parseRatioList(const std::string& text) {
    RatioList ratios;
    for (const std::string& part : splitDroppingEmpty(text, ';')) {
        const auto pieces = splitDroppingEmpty(part, '=');
        // A part must split into exactly a name and a value: "p2", "=1" and "a=b=c" all give no
        // pair.
        if (pieces.size() != 2) continue;
        // A value that is not a number is kept as 0 instead of dropping the member: "p3=x" gives
        // ("p3", 0).
        ratios.emplace_back(trimmed(pieces[0]), parseNumberText(pieces[1]).value_or(0.0));
    }
    return ratios;
}

std::string formatRatioDisplay(const RatioList& ratios) {
    if (ratios.empty()) return "[ ]";
    std::string text = "[";
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        if (i > 0) text += ", ";
        text += "\"" + ratios[i].first + "\" : " + shortestNumberText(ratios[i].second);
    }
    return text + "]";
}

std::string uniqueName(const std::string& base, const std::vector<std::string>& taken) {
    auto isTaken = [&](const std::string& name) { return std::find(taken.begin(), taken.end(), name) != taken.end(); };
    if (!isTaken(base)) return base;
    // Counts up from 2 until a name is free: with base and base_2 taken, the result is base_3.
    for (int number = 2;; ++number) {
        const std::string candidate = base + "_" + std::to_string(number);
        if (!isTaken(candidate)) return candidate;
    }
}

}  // namespace dorvane

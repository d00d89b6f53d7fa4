#include "core/NaturalOrder.h"

#include <cctype>
#include <cstddef>

namespace dorvane {

namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The end of the run of digits that starts at `from`.
std::size_t digitsEnd(const std::string& text, std::size_t from) {
    while (from < text.size() && isDigit(text[from])) ++from;
    return from;
}

// -1, 0 or 1 as the number written by text[from, to) is smaller, the same or
// larger than that of other[otherFrom, otherTo); zeros in front count nothing.
int compareNumbers(const std::string& text, std::size_t from, std::size_t to, const std::string& other,
                   std::size_t otherFrom, std::size_t otherTo) {
    while (from + 1 < to && text[from] == '0') ++from;
    while (otherFrom + 1 < otherTo && other[otherFrom] == '0') ++otherFrom;
    const std::size_t length = to - from;
    const std::size_t otherLength = otherTo - otherFrom;
    if (length != otherLength) return length < otherLength ? -1 : 1;
    const int digits = text.compare(from, length, other, otherFrom, otherLength);
    return digits < 0 ? -1 : (digits > 0 ? 1 : 0);
}

}  // namespace

bool naturalLess(const std::string& left, const std::string& right) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            const std::size_t leftEnd = digitsEnd(left, i);
            const std::size_t rightEnd = digitsEnd(right, j);
            const int numbers = compareNumbers(left, i, leftEnd, right, j, rightEnd);
            if (numbers != 0) return numbers < 0;
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        if (left[i] != right[j]) {
            return static_cast<unsigned char>(left[i]) < static_cast<unsigned char>(right[j]);
        }
        ++i;
        ++j;
    }
    if (i < left.size() || j < right.size()) return j < right.size();
    // The same names but for zeros in front of their numbers.
    if (left.size() != right.size()) return left.size() < right.size();
    return left < right;
}

}  // namespace dorvane

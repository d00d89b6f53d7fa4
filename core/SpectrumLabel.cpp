#include "core/SpectrumLabel.h"

#include "core/species/AsciiClass.h"

#include <cstdint>
#include <cstring>

namespace dorvane {

namespace {

// How likely a line of numbers holds a character, the least likely first:
// the letters no number is written with, rare ones in words first, then
// those of "0x1f", "1e3", "1p4", "inf", "infinity" and "nan", then other
// marks, and digits last.
std::size_t likelihoodInNumbers(char c)
{
    static constexpr std::string_view letters = "zqjkvwghmulrsoybpfcdxinate";
    if (ascii::isAlpha(c)) {
        return letters.find(ascii::toLower(c));
    }
    return ascii::isDigit(c) ? letters.size() + 1 : letters.size();
}

// The first position from `from` on of `byte`, or, with `anyCase`, of the
// letter `byte` (lower case) in either case: the text's size where none
// stands. Eight bytes are looked at together while they hold none, with no
// search that runs past the first one found: a label searched for again and
// again along one line costs time linear in its length.
std::size_t firstOf(std::string_view text, std::size_t from, char byte, bool anyCase)
{
    // A letter's two cases differ in the bit 0x20 alone.
    const unsigned char fold = anyCase ? 0x20 : 0x00;
    constexpr std::uint64_t ones = 0x0101010101010101u;
    const std::uint64_t folds = ones * fold;
    const std::uint64_t bytes = ones * static_cast<unsigned char>(byte);
    while (from + 8 <= text.size()) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, text.data() + from, 8);
        const std::uint64_t differences = (eight | folds) ^ bytes;
        // A byte of zero among them, where one of them is `byte`.
        if (((differences - ones) & ~differences & (ones << 7)) != 0) {
            break;
        }
        from += 8;
    }
    while (from < text.size() && static_cast<char>(text[from] | fold) != byte) {
        ++from;
    }
    return from;
}

} // namespace

SpectrumLabel::SpectrumLabel(std::string_view label)
{
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (ascii::isSpace(label[i])) {
            while (i + 1 < label.size() && ascii::isSpace(label[i + 1])) {
                ++i;
            }
            m_pattern += ' ';
        } else {
            m_pattern += ascii::toLower(label[i]);
        }
    }
    for (const char c : m_pattern) {
        if (c != ' ' && (m_keys.empty() || likelihoodInNumbers(c) < likelihoodInNumbers(m_keys.front()))) {
            m_keys = std::string(1, c);
        }
    }
    if (!m_keys.empty() && ascii::isAlpha(m_keys.front())) {
        m_keys += ascii::toUpper(m_keys.front());
    }
}

std::optional<std::size_t> SpectrumLabel::endIn(std::string_view text) const
{
    if (m_pattern.empty()) {
        return 0;
    }
    if (!mayStandIn(text)) {
        return std::nullopt;
    }
    for (std::size_t start = nextStart(text, 0); start + m_pattern.size() <= text.size();
         start = nextStart(text, start + 1)) {
        if (const std::optional<std::size_t> end = endAt(text, start)) {
            return end;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> SpectrumLabel::wordEndIn(std::string_view text, std::size_t from) const
{
    if (m_pattern.empty()) {
        return from;
    }
    if (from > text.size() || !mayStandIn(text.substr(from))) {
        return std::nullopt;
    }
    const auto isWordCharacter = [](char c) { return ascii::isAlpha(c) || ascii::isDigit(c); };
    const bool opensWord = isWordCharacter(m_pattern.front());
    const bool closesWord = isWordCharacter(m_pattern.back());
    for (std::size_t start = nextStart(text, from); start + m_pattern.size() <= text.size();
         start = nextStart(text, start + 1)) {
        if (opensWord && start > 0 && isWordCharacter(text[start - 1])) {
            continue;
        }
        const std::optional<std::size_t> end = endAt(text, start);
        if (end && !(closesWord && *end < text.size() && isWordCharacter(text[*end]))) {
            return end;
        }
    }
    return std::nullopt;
}

bool SpectrumLabel::mayStandIn(std::string_view text) const
{
    return m_keys.empty() || firstOf(text, 0, m_keys.front(), m_keys.size() == 2) < text.size();
}

std::size_t SpectrumLabel::nextStart(std::string_view text, std::size_t from) const
{
    const char first = m_pattern.front();
    if (first == ' ') {
        while (from < text.size() && !ascii::isSpace(text[from])) {
            ++from;
        }
        return from;
    }
    return firstOf(text, from, first, ascii::isAlpha(first));
}

std::optional<std::size_t> SpectrumLabel::endAt(std::string_view text, std::size_t start) const
{
    std::size_t at = start;
    std::size_t matched = 0;
    while (matched < m_pattern.size() && at < text.size()) {
        if (m_pattern[matched] == ' ') {
            if (!ascii::isSpace(text[at])) {
                return std::nullopt;
            }
            while (at < text.size() && ascii::isSpace(text[at])) {
                ++at;
            }
        } else if (ascii::toLower(text[at]) == m_pattern[matched]) {
            ++at;
        } else {
            return std::nullopt;
        }
        ++matched;
    }
    if (matched == m_pattern.size()) {
        return at;
    }
    return std::nullopt;
}

} // namespace dorvane

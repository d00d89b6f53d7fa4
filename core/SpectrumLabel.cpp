#include "core/SpectrumLabel.h"

#include "core/species/AsciiClass.h"

namespace dorvane {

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
}

std::optional<std::size_t> SpectrumLabel::endIn(std::string_view text) const
{
    if (m_pattern.empty()) {
        return 0;
    }
    for (std::size_t start = 0; start + m_pattern.size() <= text.size(); ++start) {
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
    const auto isWordCharacter = [](char c) { return ascii::isAlpha(c) || ascii::isDigit(c); };
    const bool opensWord = isWordCharacter(m_pattern.front());
    const bool closesWord = isWordCharacter(m_pattern.back());
    for (std::size_t start = from; start + m_pattern.size() <= text.size(); ++start) {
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

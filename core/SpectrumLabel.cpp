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
    const std::string& pattern = m_pattern;
    if (pattern.empty()) {
        return 0;
    }
    for (std::size_t start = 0; start + pattern.size() <= text.size(); ++start) {
        std::size_t at = start;
        std::size_t matched = 0;
        while (matched < pattern.size() && at < text.size()) {
            if (pattern[matched] == ' ') {
                if (!ascii::isSpace(text[at])) {
                    break;
                }
                while (at < text.size() && ascii::isSpace(text[at])) {
                    ++at;
                }
            } else if (ascii::toLower(text[at]) == pattern[matched]) {
                ++at;
            } else {
                break;
            }
            ++matched;
        }
        if (matched == pattern.size()) {
            return at;
        }
    }
    return std::nullopt;
}

} // namespace dorvane

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// A label as a spectrum file's lines are searched for it ("channel counts",
// "Live time"): whatever the case of its letters and however much white space
// parts its words ("Channel   Counts" holds "channel counts").
class SpectrumLabel {
public:
    explicit SpectrumLabel(std::string_view label);

    bool empty() const { return m_pattern.empty(); }

    // The characters it takes in a text whose runs of white space are one
    // blank each.
    std::size_t length() const { return m_pattern.size(); }

    // Where the label first stands in text: the position just after it. An
    // empty label stands at the start of every text.
    std::optional<std::size_t> endIn(std::string_view text) const;

    // The same, where the label stands as words of their own: no letter or
    // digit right before it, when it begins with one, nor right after it,
    // when it ends with one ("LT" stands in "LT: 600" and "LT=600;RT=612",
    // not in "Tilt: 7"; "RT" not in "Start" or "port"). The search begins
    // at `from`; the text before it still tells whether a word goes on.
    std::optional<std::size_t> wordEndIn(std::string_view text, std::size_t from = 0) const;

private:
    // The end of the label when it stands at `start` of text.
    std::optional<std::size_t> endAt(std::string_view text, std::size_t start) const;

    // Lower case, every run of white space one blank.
    std::string m_pattern;
};

} // namespace dorvane

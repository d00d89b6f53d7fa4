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

    // Whether text holds, in either letter case, the one character of the
    // label that lines of numbers are least likely to hold. Where it holds
    // none, the label stands nowhere in it, nor in any text made of its
    // characters: the many lines of data pass after a look at their few
    // bytes, never searched for the label in full.
    bool mayStandIn(std::string_view text) const;

    // The bytes mayStandIn looks for: that character, in both cases when a
    // letter ("mM"); none for a label of white space alone.
    std::string_view keys() const { return m_keys; }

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
    // The first position from `from` on where the label's first character
    // stands: no other may begin it (the text's size where none does).
    std::size_t nextStart(std::string_view text, std::size_t from) const;

    // The end of the label when it stands at `start` of text.
    std::optional<std::size_t> endAt(std::string_view text, std::size_t start) const;

    // Lower case, every run of white space one blank.
    std::string m_pattern;
    std::string m_keys;
};

} // namespace dorvane

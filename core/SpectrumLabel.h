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

    // Where the label first stands in text: the position just after it. An
    // empty label stands at the start of every text.
    std::optional<std::size_t> endIn(std::string_view text) const;

private:
    // Lower case, every run of white space one blank.
    std::string m_pattern;
};

} // namespace dorvane

#pragma once

#include "core/SpectrumLabel.h"

#include <toml++/toml.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// The lines one of a definition's times (its "time.real" or "time.live"
// table) stands on: a line its label stands in, or its marker and the line
// right after it, which holds its values. What a time line is is decided
// here alone: the time reader reads its time from these lines, and the
// walk over the data passes them over, never taking them for counts or for
// a line that ends the data.
class SpectrumTimeLine {
public:
    // What a line is to the time.
    enum class Role {
        None,
        Label,   // line_label: its label stands in the line
        Marker,  // marker_values: the marker
        Values,  // marker_values: the line right after the marker
    };

    // The time's place in a line whose words '/' joins into labels of
    // several times ("Real/Live time: 612.3 / 600 s").
    struct Shared {
        // What stands after this time's label in its own label, before
        // the ':' or '=' that ends the labels (outside brackets): a unit may
        // stand there ("(s)" in "Real/Live time (s): 612.3/600",
        // "(hh:mm:ss)" in "Real/Live time (hh:mm:ss): ..."). Where nothing
        // does, the unit that closes the last label ("(h:mm:ss)" in "Real
        // time/Live time (h:mm:ss)").
        std::string afterLabel;
        // Its number as the line writes it, with the unit written once
        // after the last number, spaced or glued ("612.3 s", "612300ms"),
        // where it has none of its own; none when the numbers are not as
        // many as the labels, which leaves each time open.
        std::optional<std::string> text;
    };

    // The time the table says how to find: none for a null table, a source
    // other than "line_label" and "marker_values", or one without its label
    // or marker (an empty label would stand before every number).
    static std::optional<SpectrumTimeLine> of(const toml::table* timeTable);

    // What `line` is to this time; `previous` is the line right before it
    // (empty for the first one). Both with or without white space around
    // them. A line of numbers is told from a look at a few of its bytes:
    // every line of a file passes here, some more than once.
    Role roleOf(std::string_view line, std::string_view previous) const;

    // line_label: the time's place where `line` joins its label with
    // others by '/': its label is one of them ("Real time" and "Live time"
    // in "Real time/Live time: ..." and in "Real / Live time: ..."). None
    // where no '/' joins labels or this label is none of them.
    std::optional<Shared> sharedIn(std::string_view line) const;

    const SpectrumLabel& label() const { return m_label; }

    // The bytes one of which each line of a label's time holds (its
    // label's keys); none for a marker's, whose values any line may be.
    std::string_view keys() const { return m_fromLabel ? m_label.keys() : std::string_view(); }

private:
    SpectrumTimeLine() = default;

    bool m_fromLabel = true;
    SpectrumLabel m_label{""};
    std::string m_marker;
};

} // namespace dorvane

#include "core/SpectrumTimeLine.h"

#include "core/ParserDefinitionKeys.h"
#include "core/SpectrumFields.h"
#include "core/SpectrumTimes.h"
#include "core/species/AsciiClass.h"

#include <algorithm>
#include <vector>

namespace dorvane {

namespace {

// The labels of several times that a line joins by '/' before the ':' or
// '=' that ends them, and what follows that.
struct JoinedLabels {
    std::vector<std::string_view> parts;  // parted at each '/' that joins words, without blanks around
    std::string_view values;
};

std::string_view firstWord(std::string_view text)
{
    const auto blank = std::find_if(text.begin(), text.end(), SpectrumFields::isBlank);
    return text.substr(0, static_cast<std::size_t>(blank - text.begin()));
}

// A '/' joins labels where letters stand on both sides of it, blanks
// between or not ("Real/Live time", "Real / Live time", "Real time/Live
// time"); a quantity over its unit ("Live time/s", "Live time / ms") is one
// label, and a '/' among digits ("2026/12/16") joins none.
std::optional<JoinedLabels> joinedLabelsOf(std::string_view line)
{
    // Every line a time is searched in is asked: most hold no '/', which memchr finds fast.
    if (line.find('/') == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t close = line.find_first_of(":=");
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view head = line.substr(0, close);
    JoinedLabels joined;
    std::size_t from = 0;
    for (std::size_t at = 0; at < head.size(); ++at) {
        if (head[at] != '/') {
            continue;
        }
        std::size_t left = at;
        while (left > 0 && SpectrumFields::isBlank(head[left - 1])) {
            --left;
        }
        std::size_t right = at + 1;
        while (right < head.size() && SpectrumFields::isBlank(head[right])) {
            ++right;
        }
        if (left > 0 && right < head.size() && ascii::isAlpha(head[left - 1]) && ascii::isAlpha(head[right])) {
            joined.parts.push_back(SpectrumFields::trim(head.substr(from, at - from)));
            from = at + 1;
        }
    }
    joined.parts.push_back(SpectrumFields::trim(head.substr(from)));
    if (joined.parts.size() < 2) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < joined.parts.size(); ++k) {
        if (SpectrumTimes::unitNamed(firstWord(joined.parts[k]))) {
            return std::nullopt;
        }
    }
    joined.values = line.substr(close + 1);
    return joined;
}

} // namespace

std::optional<SpectrumTimeLine> SpectrumTimeLine::of(const toml::table* timeTable)
{
    if (timeTable == nullptr) {
        return std::nullopt;
    }
    const std::string source =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(*timeTable, "source").value_or("none"));
    SpectrumTimeLine time;
    if (source == "line_label") {
        time.m_label = SpectrumLabel(ParserDefinitionKeys::stringKey(*timeTable, "label").value_or(""));
        if (time.m_label.empty()) {
            return std::nullopt;
        }
        return time;
    }
    if (source == "marker_values") {
        time.m_fromLabel = false;
        time.m_marker = ParserDefinitionKeys::stringKey(*timeTable, "marker").value_or("");
        if (time.m_marker.empty()) {
            return std::nullopt;
        }
        return time;
    }
    return std::nullopt;
}

SpectrumTimeLine::Role SpectrumTimeLine::roleOf(std::string_view line, std::string_view previous) const
{
    if (!m_fromLabel) {
        // The values stand on the line right after the marker, whatever it holds.
        if (previous == m_marker) {
            return Role::Values;
        }
        return line == m_marker ? Role::Marker : Role::None;
    }
    if (m_label.wordEndIn(line) || sharedIn(line)) {
        return Role::Label;
    }
    return Role::None;
}

std::optional<SpectrumTimeLine::Shared> SpectrumTimeLine::sharedIn(std::string_view line) const
{
    if (!m_fromLabel) {
        return std::nullopt;
    }
    const std::optional<JoinedLabels> joined = joinedLabelsOf(line);
    if (!joined) {
        return std::nullopt;
    }
    const std::vector<std::string_view>& parts = joined->parts;
    // This time's label is one of the labels: one of the parts as it
    // stands ("Real time/Live time"), or, where the first part's words
    // before its last one and the last part's words after its first one are
    // every label's ("Det 1 Real/Live time (s)"), the part with them.
    std::optional<std::size_t> index;
    std::string afterLabel;
    for (std::size_t k = 0; k < parts.size() && !index; ++k) {
        if (const std::optional<std::size_t> end = m_label.wordEndIn(parts[k])) {
            index = k;
            afterLabel = std::string(parts[k].substr(*end));
        }
    }
    if (!index) {
        const std::string_view first = parts.front();
        const std::size_t lastBlank = first.find_last_of(" \t");
        const std::string prefix(lastBlank == std::string_view::npos ? std::string_view() : first.substr(0, lastBlank + 1));
        const std::string_view last = parts.back();
        const std::string suffix(last.substr(firstWord(last).size()));
        for (std::size_t k = 0; k < parts.size() && !index; ++k) {
            const std::string_view word = k == 0 ? first.substr(prefix.size())
                                          : k + 1 == parts.size() ? firstWord(last)
                                                                  : parts[k];
            const std::string label = prefix + std::string(word) + suffix;
            if (const std::optional<std::size_t> end = m_label.wordEndIn(label)) {
                index = k;
                afterLabel = label.substr(*end);
            }
        }
    }
    if (!index) {
        return std::nullopt;
    }
    Shared shared;
    shared.afterLabel = std::move(afterLabel);
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t stop = joined->values.find('/', from);
        pieces.push_back(SpectrumFields::trim(joined->values.substr(from, stop - from)));
        if (stop == std::string_view::npos) {
            break;
        }
        from = stop + 1;
    }
    if (pieces.size() != parts.size()) {
        return shared;
    }
    // A unit written once, after the last number, is that of each.
    const std::string_view lastPiece = pieces.back();
    const std::string_view sharedUnit = lastPiece.substr(firstWord(lastPiece).size());
    const std::string_view piece = pieces[*index];
    const bool ownUnit = std::any_of(piece.begin(), piece.end(), SpectrumFields::isBlank);
    shared.text = std::string(piece) + std::string(ownUnit ? std::string_view() : sharedUnit);
    return shared;
}

} // namespace dorvane

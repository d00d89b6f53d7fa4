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

// The ':' or '=' that ends the labels: the first outside brackets, since
// a clock unit holds ':' ("Real/Live time (hh:mm:ss): 00:10:12 / 00:10:00").
// A bracket that no bracket closes holds nothing.
std::size_t labelsEnd(std::string_view line)
{
    const std::size_t lastParenthesis = line.rfind(')');
    const std::size_t lastSquare = line.rfind(']');
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == ':' || line[at] == '=') {
            return at;
        }
        const std::size_t lastClose = line[at] == '(' ? lastParenthesis : line[at] == '[' ? lastSquare : 0;
        if (lastClose != std::string_view::npos && lastClose > at) {
            at = line.find(line[at] == '(' ? ')' : ']', at);
        }
    }
    return std::string_view::npos;
}

// The text from the start of `first` to the end of `last`, two views into one line.
std::string_view spanning(std::string_view first, std::string_view last)
{
    return std::string_view(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
}

// A '/' joins labels where letters stand on both sides of it, blanks
// between or not ("Real/Live time", "Real / Live time", "Real time/Live
// time"), or a label's unit in brackets before it ("Real time (s)/Live time
// (s)"); a quantity over its unit ("Live time/s", "Real/Live time / ms") is
// one label, and a '/' among digits ("2026/12/16") joins none.
std::optional<JoinedLabels> joinedLabelsOf(std::string_view line)
{
    // Every line a time is searched in is asked: most hold no '/', which memchr finds fast.
    if (line.find('/') == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t close = labelsEnd(line);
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
        const bool labelBefore =
            left > 0 && (ascii::isAlpha(head[left - 1]) || head[left - 1] == ')' || head[left - 1] == ']');
        if (labelBefore && right < head.size() && ascii::isAlpha(head[right])) {
            const std::string_view part = SpectrumFields::trim(head.substr(from, at - from));
            // A unit after a '/' is the unit of the label before it.
            if (!joined.parts.empty() && SpectrumTimes::unitNamed(firstWord(part))) {
                joined.parts.back() = spanning(joined.parts.back(), part);
            } else {
                joined.parts.push_back(part);
            }
            from = at + 1;
        }
    }
    const std::string_view last = SpectrumFields::trim(head.substr(from));
    if (!joined.parts.empty() && SpectrumTimes::unitNamed(firstWord(last))) {
        joined.parts.back() = spanning(joined.parts.back(), last);
    } else {
        joined.parts.push_back(last);
    }
    if (joined.parts.size() < 2) {
        return std::nullopt;
    }
    joined.values = line.substr(close + 1);
    return joined;
}

// The text with each run of white space one blank.
std::string oneBlankRuns(std::string_view text)
{
    std::string runs;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!ascii::isSpace(text[at])) {
            runs += text[at];
        } else if (runs.empty() || runs.back() != ' ') {
            runs += ' ';
        }
    }
    return runs;
}

// The unit that closes the last of the labels, in brackets or as its last
// word ("(h:mm:ss)" in "Real time/Live time (h:mm:ss)", "s" in "Real
// time/Live time, s"): empty when none does.
std::string_view closingUnitOf(std::string_view lastLabel)
{
    if (!lastLabel.empty() && (lastLabel.back() == ')' || lastLabel.back() == ']')) {
        const std::size_t open = lastLabel.find_last_of(lastLabel.back() == ')' ? '(' : '[');
        if (open == std::string_view::npos) {
            return {};
        }
        const std::string_view brackets = lastLabel.substr(open);
        return SpectrumTimes::unitNamed(brackets.substr(1, brackets.size() - 2)) ? brackets : std::string_view();
    }
    const std::size_t wordStart = lastLabel.find_last_of(" \t,/");
    const std::string_view word = wordStart == std::string_view::npos ? lastLabel : lastLabel.substr(wordStart + 1);
    return wordStart != std::string_view::npos && SpectrumTimes::unitNamed(word) ? word : std::string_view();
}

// The letters glued after the last digit of a number ("ms" in "600000ms"):
// empty when a digit ends it.
std::string_view gluedAfterDigits(std::string_view number)
{
    const auto lastDigit = std::find_if(number.rbegin(), number.rend(), ascii::isDigit);
    if (lastDigit == number.rend()) {
        return {};
    }
    return number.substr(static_cast<std::size_t>(number.rend() - lastDigit));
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
        if (SpectrumFields::trim(previous) == m_marker) {
            return Role::Values;
        }
        return SpectrumFields::trim(line) == m_marker ? Role::Marker : Role::None;
    }
    // A label '/' shares is made of the line's characters too: most lines,
    // data among them, are passed after a look at their few bytes, neither
    // trimmed nor searched.
    if (!m_label.mayStandIn(line)) {
        return Role::None;
    }
    const std::string_view trimmed = SpectrumFields::trim(line);
    if (m_label.wordEndIn(trimmed) || sharedIn(trimmed)) {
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
        // The label stands across one of the joined words, with words every
        // label shares before and after them: one within the first or the
        // last part is found above. Those words are looked at over the
        // label's own length on either side, their runs of white space one
        // blank, so that a line of many joined words is searched in time
        // linear in its length.
        const std::string_view first = parts.front();
        const std::size_t lastBlank = first.find_last_of(" \t");
        const std::string prefix =
            oneBlankRuns(lastBlank == std::string_view::npos ? std::string_view() : first.substr(0, lastBlank + 1));
        const std::string_view last = parts.back();
        const std::string suffix = oneBlankRuns(last.substr(firstWord(last).size()));
        // One character more on either side tells whether a word goes on.
        const std::size_t reach = m_label.length() + 1;
        const std::size_t cut = prefix.size() > reach ? prefix.size() - reach - 1 : 0;
        const std::string before = prefix.substr(cut);
        const bool suffixCut = suffix.size() > reach + 1;
        const std::string after = suffix.substr(0, reach + 1);
        for (std::size_t k = 0; k < parts.size() && !index; ++k) {
            const std::string word = oneBlankRuns(k == 0 ? first.substr(lastBlank + 1)
                                                  : k + 1 == parts.size() ? firstWord(last)
                                                                          : parts[k]);
            const std::string label = before + word + after;
            const std::optional<std::size_t> end = m_label.wordEndIn(label, cut > 0 ? 1 : 0);
            // A label that reaches the cut stands among the shared words alone.
            if (end && !(suffixCut && *end == label.size())) {
                index = k;
                afterLabel = (before + word + suffix).substr(*end);
            }
        }
    }
    if (!index) {
        return std::nullopt;
    }
    // A unit that closes the labels is that of each label without its own
    // ("Real time/Live time (h:mm:ss)"), as one after the last number is.
    if (SpectrumFields::trim(afterLabel).empty()) {
        afterLabel = std::string(closingUnitOf(parts.back()));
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
    // A unit written once after the last number, glued to it or not, is
    // that of each number written without one ("612300 / 600000ms").
    const std::string_view lastPiece = pieces.back();
    const std::string_view lastNumber = firstWord(lastPiece);
    const std::string_view glued = gluedAfterDigits(lastNumber);
    const std::string sharedUnit = std::string(SpectrumTimes::unitNamed(glued) ? glued : std::string_view()) +
                                   std::string(lastPiece.substr(lastNumber.size()));
    const std::string_view piece = pieces[*index];
    const bool ownUnit =
        std::any_of(piece.begin(), piece.end(), SpectrumFields::isBlank) || !gluedAfterDigits(piece).empty();
    shared.text = std::string(piece) + (ownUnit ? std::string() : sharedUnit);
    return shared;
}

} // namespace dorvane

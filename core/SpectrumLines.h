#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

// The text of a spectrum file, kept whole and walked forward line by line;
// nothing is kept per line, so that a file of many short lines costs no more
// than its own size.
class SpectrumLines {
public:
    // Where a line starts: its byte in the text and its index (from 0).
    struct Position {
        std::size_t offset = 0;
        std::size_t index = 0;
    };
    // One line of the text, without its line end, and where it and the next line start.
    struct Line {
        std::string_view text;
        Position at;
        Position next;
    };

    explicit SpectrumLines(std::string content);

    Position begin() const { return m_begin; }

    // The line at `at`, without its line end; false past the last line. The
    // last line, when no line end closes it, keeps every character.
    //
    // A line ends at LF, CR LF, CR CR LF (a CR LF text written again on
    // Windows), a lone CR (old Mac files) or, in a text whose first line
    // ends so, LF CR (Acorn files): at the first CR or LF, the line end
    // taking the characters that make one. The line feed is found first,
    // the fastest search, and a CR looked for only before it, in text that
    // holds any: a CR LF text costs no more than an LF one.
    bool read(Position at, Line& line) const
    {
        const std::size_t size = m_content.size();
        if (at.offset >= size) {
            return false;
        }
        const char* const text = m_content.data();
        const std::size_t feed = nextFeed(at.offset);
        std::size_t end = feed;
        std::size_t next = feed < size ? feed + 1 : size;
        if (m_feedsThenReturns && next < size && text[next] == '\r') {
            ++next;
        }
        if (m_carriageReturns) {
            if (const void* found = std::memchr(text + at.offset, '\r', feed - at.offset)) {
                end = static_cast<std::size_t>(static_cast<const char*>(found) - text);
                next = end + carriageReturnEnding(end);
            }
        }
        line.text = std::string_view(text + at.offset, end - at.offset);
        line.at = at;
        line.next = Position{next, at.index + 1};
        return true;
    }

    // Walks forward to the lines that hold one of a few bytes ("mM": a
    // letter in either case), every line where none is given. Where LF
    // alone ends the lines, those between are passed over at the speed of
    // memchr, never read one by one.
    class Search {
    public:
        Search(const SpectrumLines& lines, std::string_view bytes);

        // The first such line at `at` or after it; false where none is.
        bool next(Position at, Line& line);

    private:
        const SpectrumLines& m_lines;
        std::string m_bytes;
        // Where each byte next stands at or after m_searchedFrom (the
        // text's size where it stands nowhere after); empty before the
        // first search.
        std::vector<std::size_t> m_found;
        std::size_t m_searchedFrom = 0;
    };

    // About how many lines begin at `at` or after it, told from the length
    // of the first ones: for room, never for a decision.
    std::size_t linesAboutFrom(Position at) const;

    // Text in an encoding whose characters are not single bytes (its name),
    // which no line of this reader would read: every digit would stand
    // between zero bytes.
    static std::optional<std::string> unreadEncoding(std::string_view content);

    // How a refusal names line lineIndex (from 0): " line " and its number from 1.
    static std::string lineSuffix(std::size_t lineIndex);

private:
    // Where the first LF at or after `from` stands (the text's size when
    // none does). The last one found is kept: lines ended by lone CRs before
    // a far LF are read without searching to it again for each.
    std::size_t nextFeed(std::size_t from) const
    {
        if (!m_feedKnown || from < m_feedFrom || from > m_feed) {
            const void* found = std::memchr(m_content.data() + from, '\n', m_content.size() - from);
            m_feed = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - m_content.data())
                                      : m_content.size();
            m_feedFrom = from;
            m_feedKnown = true;
        }
        return m_feed;
    }

    // How many characters the line end that begins with the CR at `at`
    // takes: CR LF, CR CR LF or a lone CR.
    std::size_t carriageReturnEnding(std::size_t at) const
    {
        const std::size_t size = m_content.size();
        if (at + 1 < size && m_content[at + 1] == '\n') {
            return 2;
        }
        if (at + 2 < size && m_content[at + 1] == '\r' && m_content[at + 2] == '\n') {
            return 3;
        }
        return 1;
    }

    std::string m_content;
    Position m_begin;
    bool m_carriageReturns = false;   // the text holds a CR
    bool m_feedsThenReturns = false;  // its lines end with LF CR
    mutable bool m_feedKnown = false;
    mutable std::size_t m_feedFrom = 0;
    mutable std::size_t m_feed = 0;
};

} // namespace dorvane

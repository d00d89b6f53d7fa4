#include "core/SpectrumLines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace dorvane {

SpectrumLines::SpectrumLines(std::string content) : m_content(std::move(content))
{
    // Editors on Windows put a byte order mark before UTF-8 text; it is
    // no character of the first line, which would otherwise lose its
    // first field.
    const std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (m_content.compare(0, byteOrderMark.size(), byteOrderMark) == 0) {
        m_begin.offset = byteOrderMark.size();
    }
    // Programs of the DOS age end a text with Ctrl-Z, glued to its last
    // line or after its line end: no character of the text.
    constexpr char endOfText = '\x1A';
    std::size_t end = m_content.size();
    while (end > m_begin.offset &&
           (m_content[end - 1] == endOfText || m_content[end - 1] == '\r' || m_content[end - 1] == '\n')) {
        --end;
    }
    const std::size_t mark = m_content.find(endOfText, end);
    if (mark != std::string::npos) {
        m_content.resize(mark);
    }
    m_carriageReturns = m_content.find('\r', m_begin.offset) != std::string::npos;
    // A text's lines end alike: as its first line ends. (One search for
    // each character: a search for either would test each character twice.)
    const std::size_t firstFeed = m_content.find('\n', m_begin.offset);
    m_feedsThenReturns = firstFeed != std::string::npos && firstFeed + 1 < m_content.size() &&
                         m_content[firstFeed + 1] == '\r' &&
                         std::memchr(m_content.data() + m_begin.offset, '\r', firstFeed - m_begin.offset) == nullptr;
}

// Named by its byte order mark, or, without one, by where the zero bytes of
// ASCII text in UTF-16 stand.
std::optional<std::string> SpectrumLines::unreadEncoding(std::string_view content)
{
    const auto startsWith = [content](std::string_view mark) { return content.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    if (startsWith("\xFF\xFE\0\0"sv) || startsWith("\0\0\xFE\xFF"sv)) {
        return startsWith("\xFF"sv) ? "UTF-32LE" : "UTF-32BE";
    }
    if (startsWith("\xFF\xFE"sv)) {
        return "UTF-16LE";
    }
    if (startsWith("\xFE\xFF"sv)) {
        return "UTF-16BE";
    }
    const std::string_view head = content.substr(0, 4096);
    std::size_t zerosAtEven = 0;
    std::size_t zerosAtOdd = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\0') {
            ++(i % 2 == 0 ? zerosAtEven : zerosAtOdd);
        }
    }
    const std::size_t pairs = head.size() / 2;
    if (zerosAtOdd * 2 > pairs && zerosAtEven * 8 < zerosAtOdd) {
        return "UTF-16LE";
    }
    if (zerosAtEven * 2 > pairs && zerosAtOdd * 8 < zerosAtEven) {
        return "UTF-16BE";
    }
    return std::nullopt;
}

SpectrumLines::Search::Search(const SpectrumLines& lines, std::string_view bytes) : m_lines(lines), m_bytes(bytes) {}

bool SpectrumLines::Search::next(Position at, Line& line)
{
    if (m_bytes.empty()) {
        return m_lines.read(at, line);
    }
    const std::string& content = m_lines.m_content;
    const std::size_t size = content.size();
    if (at.offset >= size) {
        return false;
    }
    // A byte is searched for again only once the walk has passed where it
    // stood: a text is searched through once for each byte.
    const bool afresh = m_found.empty() || at.offset < m_searchedFrom;
    m_found.resize(m_bytes.size());
    m_searchedFrom = at.offset;
    std::size_t first = size;
    for (std::size_t k = 0; k < m_bytes.size(); ++k) {
        if (afresh || m_found[k] < at.offset) {
            const void* found = std::memchr(content.data() + at.offset, m_bytes[k], size - at.offset);
            m_found[k] = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - content.data())
                                          : size;
        }
        first = std::min(first, m_found[k]);
    }
    if (first == size) {
        return false;
    }
    if (!m_lines.m_carriageReturns) {
        // Every LF ends one line: the line begins after the last one before the byte.
        const std::size_t feed = content.rfind('\n', first);
        const std::size_t start = feed == std::string::npos || feed < at.offset ? at.offset : feed + 1;
        const std::size_t passed = static_cast<std::size_t>(
            std::count(content.begin() + static_cast<std::ptrdiff_t>(at.offset),
                       content.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
        return m_lines.read(Position{start, at.index + passed}, line);
    }
    for (Position from = at; m_lines.read(from, line); from = line.next) {
        if (line.next.offset > first) {
            return true;
        }
    }
    return false;
}

std::size_t SpectrumLines::linesAboutFrom(Position at) const
{
    constexpr std::size_t sampled = 256;
    Line line;
    Position next = at;
    std::size_t lines = 0;
    while (lines < sampled && read(next, line)) {
        next = line.next;
        ++lines;
    }
    if (lines < sampled || next.offset <= at.offset) {
        return lines;
    }
    // An eighth more, so that lines a little longer than the first ones still find room.
    const std::size_t perLine = (next.offset - at.offset + lines - 1) / lines;
    const std::size_t estimate = (m_content.size() - at.offset) / perLine;
    return estimate + estimate / 8;
}

std::string SpectrumLines::lineSuffix(std::size_t lineIndex)
{
    return " line " + std::to_string(lineIndex + 1);
}

} // namespace dorvane

#include "core/SpectrumLines.h"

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

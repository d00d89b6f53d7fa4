#include "core/SpectrumLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvane {
namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    const SpectrumLines lines(text);
    std::vector<std::string> read;
    SpectrumLines::Line line;
    std::size_t index = 0;
    for (SpectrumLines::Position at = lines.begin(); lines.read(at, line); at = line.next) {
        EXPECT_EQ(line.at.index, index++);
        read.emplace_back(line.text);
    }
    return read;
}

struct LineEndCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// Every way a text's lines end parts them alike, blank lines included; a
// byte order mark and a closing Ctrl-Z are no characters of the text.
TEST(SpectrumLinesTest, EveryLineEndPartsLinesAlike)
{
    const std::vector<LineEndCase> cases = {
        {"LF", "0 5\n1 6\n\n2 7\n", {"0 5", "1 6", "", "2 7"}},
        {"CR LF", "0 5\r\n1 6\r\n\r\n2 7\r\n", {"0 5", "1 6", "", "2 7"}},
        {"CR CR LF", "0 5\r\r\n1 6\r\r\n\r\r\n2 7\r\r\n", {"0 5", "1 6", "", "2 7"}},
        {"lone CR", "0 5\r1 6\r\r2 7\r", {"0 5", "1 6", "", "2 7"}},
        {"LF CR", "0 5\n\r1 6\n\r\n\r2 7\n\r", {"0 5", "1 6", "", "2 7"}},
        {"LF CR, a blank line first", "Title\n\r\n\r0 5\n\r", {"Title", "", "0 5"}},
        {"mixed", "0 5\r\n1 6\r2 7\n3 8", {"0 5", "1 6", "2 7", "3 8"}},
        {"no line end at the end", "0 5\n1 6", {"0 5", "1 6"}},
        {"a byte order mark", "\xEF\xBB\xBF" "0 5\n1 6\n", {"0 5", "1 6"}},
        {"a Ctrl-Z glued to the last line", "0 5\n1 6\x1A", {"0 5", "1 6"}},
        {"a Ctrl-Z after the last line end", "0 5\r\n1 6\r\n\x1A", {"0 5", "1 6"}},
        {"a Ctrl-Z inside a line stays", "0 5\n1 6\x1A" "9\n2 7\n", {"0 5", "1 6\x1A" "9", "2 7"}},
    };
    for (const LineEndCase& c : cases) {
        EXPECT_EQ(linesOf(c.text), c.lines) << c.name;
    }
}

TEST(SpectrumLinesTest, TextOfWideCharactersIsNamed)
{
    const std::string text = "0 5\n";
    std::string littleEndian;
    std::string bigEndian;
    for (const char c : text) {
        littleEndian += std::string{c, '\0'};
        bigEndian += std::string{'\0', c};
    }
    EXPECT_EQ(SpectrumLines::unreadEncoding("\xFF\xFE" + littleEndian), "UTF-16LE");
    EXPECT_EQ(SpectrumLines::unreadEncoding("\xFE\xFF" + bigEndian), "UTF-16BE");
    EXPECT_EQ(SpectrumLines::unreadEncoding(littleEndian), "UTF-16LE");
    EXPECT_EQ(SpectrumLines::unreadEncoding(std::string("\xFF\xFE\0\0", 4)), "UTF-32LE");
    // One NUL byte in a line is a spoiled line of text, not another encoding.
    EXPECT_EQ(SpectrumLines::unreadEncoding("0 5\n" + std::string(1, '\0') + "1 6\n2 7\n"), std::nullopt);
    EXPECT_EQ(SpectrumLines::unreadEncoding(text), std::nullopt);
}

} // namespace
} // namespace dorvane

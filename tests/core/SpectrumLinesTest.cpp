/*
 * Tests that SpectrumLines splits a text into numbered lines the same way whatever bytes end them,
 * that its Search gives exactly the lines a full walk would filter to, and that unreadEncoding
 * names wide-character encodings. Lines are read by starting at begin() and calling read(position,
 * line) until it returns false, each step going on from line.next. Search is driven the same way,
 * with next in place of read, so both walks can be compared pair by pair.
 */
#include "core/SpectrumLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dorvane {
namespace {

// Collects each line's text in walk order and checks along the way that line.at.index counts 0, 1,
// 2, … with no gap or repeat.
std::vector<std::string> linesOf(const std::string& text)
{
    const SpectrumLines lines(text);
    std::vector<std::string> read;
    SpectrumLines::Line line;
    std::size_t index = 0;
    // The position for each step comes only from line.next of the line just read, and the walk
    // stops when read returns false.
    for (SpectrumLines::Position at = lines.begin(); lines.read(at, line); at = line.next) {
        EXPECT_EQ(line.at.index, index++);
        // Each text is stored as its own std::string, so the result stays valid after lines, a
        // local, is gone.
        read.emplace_back(line.text);
    }
    return read;
}

// One table row: a name printed on failure, the raw text, and the lines expected from it.
struct LineEndCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// Every way a text's lines end parts them alike, blank lines included; a
// byte order mark and a closing Ctrl-Z are no characters of the text.
TEST(SpectrumLinesTest, EveryLineEndPartsLinesAlike)
{
    // "CR CR LF" expects "\r\r\n" to be one line end, not a line and a blank line; "LF CR" takes
    // "\n\r" as one end, so "\n\r\n\r" leaves exactly one blank line.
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
        // The case name is streamed so a failure tells which row broke.
        EXPECT_EQ(linesOf(c.text), c.lines) << c.name;
    }
}

// A search for the lines that hold some bytes gives those lines, with their
// text and index, as a walk over every line does, whatever ends the lines;
// a search for no byte gives every line.
TEST(SpectrumLinesTest, ASearchGivesTheLinesThatHoldItsBytesAsAWalkDoes)
{
    // The same five line-end forms that the table above checks one by one.
    const std::vector<std::string> lineEnds = {"\n", "\r\n", "\r\r\n", "\r", "\n\r"};
    const std::vector<std::string> texts = {
        "0 5\n1 6\nLive time: 600\n\n2 7\nLIVE TIME 600\n3 8\n",
        "Live time: 600\n0 5\n1 6\n2 7\n3 8\n4 9\n5 10\n6 11\n7 12\n8 13\nv\n",
        "\xEF\xBB\xBF" "V\n0 5\n\n\nv v\n1 6",
        "0 5\n1 6\n2 7\n",
        "",
    };
    for (const std::string& end : lineEnds) {
        for (std::string text : texts) {
            // Swaps each "\n" for the current end; the next search starts past the inserted end
            // because it may hold a "\n" itself. With "\r\n" put in at 3, the search resumes at 5;
            // resuming at 4 would find the new "\n" and never stop.
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + end.size())) {
                text.replace(at, 1, end);
            }
            // Three byte sets: either case of v, lowercase only, and none at all, which must match
            // every line.
            for (const std::string& bytes : {std::string("vV"), std::string("v"), std::string()}) {
                SCOPED_TRACE(::testing::PrintToString(text) + " searched for " + ::testing::PrintToString(bytes));
                const SpectrumLines lines(text);
                std::vector<std::pair<std::size_t, std::string>> walked;
                SpectrumLines::Line line;
                for (SpectrumLines::Position at = lines.begin(); lines.read(at, line); at = line.next) {
                    // The reference result: a line counts when it holds any byte of bytes, or
                    // always when bytes is empty.
                    if (bytes.empty() || line.text.find_first_of(bytes) != std::string_view::npos) {
                        walked.emplace_back(line.at.index, line.text);
                    }
                }
                std::vector<std::pair<std::size_t, std::string>> found;
                // Search is built once over lines and bytes; next fills line with the next
                // matching line and returns false once none is left.
                SpectrumLines::Search search(lines, bytes);
                for (SpectrumLines::Position at = lines.begin(); search.next(at, line); at = line.next) {
                    found.emplace_back(line.at.index, line.text);
                }
                // Pairs compare index and text together, so a search that skipped, added or
                // renumbered a line fails here.
                EXPECT_EQ(found, walked);
            }
        }
    }
}

// A NUL after or before each character names UTF-16 in that byte order, with or without a byte
// order mark; plain text gives std::nullopt.
TEST(SpectrumLinesTest, TextOfWideCharactersIsNamed)
{
    const std::string text = "0 5\n";
    std::string littleEndian;
    std::string bigEndian;
    for (const char c : text) {
        // Each ASCII byte followed by a NUL is one little-endian 16-bit unit; the next line builds
        // the big-endian form.
        littleEndian += std::string{c, '\0'};
        bigEndian += std::string{'\0', c};
    }
    EXPECT_EQ(SpectrumLines::unreadEncoding("\xFF\xFE" + littleEndian), "UTF-16LE");
    EXPECT_EQ(SpectrumLines::unreadEncoding("\xFE\xFF" + bigEndian), "UTF-16BE");
    EXPECT_EQ(SpectrumLines::unreadEncoding(littleEndian), "UTF-16LE");
    // "\xFF\xFE" plus two NULs must be named UTF-32LE, so the four-byte mark is told apart from
    // the two-byte UTF-16LE mark it starts with.
    EXPECT_EQ(SpectrumLines::unreadEncoding(std::string("\xFF\xFE\0\0", 4)), "UTF-32LE");
    // One NUL byte in a line is a spoiled line of text, not another encoding.
    EXPECT_EQ(SpectrumLines::unreadEncoding("0 5\n" + std::string(1, '\0') + "1 6\n2 7\n"), std::nullopt);
    EXPECT_EQ(SpectrumLines::unreadEncoding(text), std::nullopt);
}

} // namespace
} // namespace dorvane

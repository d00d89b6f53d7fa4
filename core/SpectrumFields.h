#pragma once

#include "core/SpectrumField.h"
#include "core/species/AsciiClass.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// The fields of a line one after the other, so that a line of any length is
// read without a copy of its fields. With a delimiter, the pieces between
// delimiters, trimmed; without one, the runs of characters other than white
// space. A field in double quotes ("12", "Live time (s)") is what the quotes
// hold, delimiters included, as a spreadsheet writes it. Empty pieces (two
// delimiters in a row) are no fields, unless the cursor is asked to keep
// them as the columns they stand for.
class SpectrumFields {
public:
    SpectrumFields(std::string_view line, char delimiter, bool keepEmpty = false)
        : m_line(line), m_delimiter(delimiter), m_keepEmpty(keepEmpty)
    {
    }

    // The next field, or false at the end of the line.
    bool next(std::string_view& field)
    {
        if (m_delimiter != '\0') {
            while (m_pos <= m_line.size()) {
                field = nextPiece();
                if (!field.empty() || m_keepEmpty) {
                    return true;
                }
            }
            return false;
        }
        while (m_pos < m_line.size() && isBlank(m_line[m_pos])) {
            ++m_pos;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_line.size() && !isBlank(m_line[m_pos])) {
            ++m_pos;
        }
        field = m_line.substr(start, m_pos - start);
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
            field = field.substr(1, field.size() - 2);
        }
        return m_pos > start;
    }

    // Text without leading and trailing white space (of the C locale).
    static std::string_view trim(std::string_view text)
    {
        std::size_t begin = 0;
        std::size_t end = text.size();
        while (begin < end && isBlank(text[begin])) {
            ++begin;
        }
        while (end > begin && isBlank(text[end - 1])) {
            --end;
        }
        return text.substr(begin, end - begin);
    }

    // White space of the C locale, as ascii::isSpace, told with one
    // comparison for the characters of a field, every one of which passes here.
    static bool isBlank(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' && (byte == ' ' || (byte >= '\t' && byte <= '\r'));
    }

    // Lower-cased byte by byte (C locale), as a definition's values are compared.
    static std::string lower(std::string_view text)
    {
        std::string result(text);
        for (char& c : result) {
            c = ascii::toLower(c);
        }
        return result;
    }

    // What a definition's "separator" (lower-cased) means, for the values
    // check and the readers alike: the character it splits at, '\0' for runs
    // of white space, nothing for a value that names no separator ("csv").
    // A separator is named by its word or written as itself: "whitespace",
    // "space", "spaces" or spaces alone; "tab" or a tab; "comma" or ",";
    // "semicolon" or ";".
    static std::optional<char> separatorNamed(std::string_view separator)
    {
        if (separator == "whitespace" || separator == "space" || separator == "spaces" ||
            (!separator.empty() && separator.find_first_not_of(' ') == std::string_view::npos)) {
            return '\0';
        }
        if (separator == "tab" || separator == "\t") {
            return '\t';
        }
        if (separator == "comma" || separator == ",") {
            return ',';
        }
        if (separator == "semicolon" || separator == ";") {
            return ';';
        }
        return std::nullopt;
    }

    // The character a separator splits at: a definition whose separator
    // names none is refused before any read.
    static char delimiterOf(const std::string& separator)
    {
        return separatorNamed(separator).value_or('\0');
    }

    // Whether a field of the line begins as a number.
    static bool holdNumber(std::string_view line, char delimiter)
    {
        SpectrumFields fields(line, delimiter);
        for (std::string_view text; fields.next(text);) {
            if (SpectrumField::of(text).beginsAsNumber()) {
                return true;
            }
        }
        return false;
    }

private:
    // The piece from m_pos to the next delimiter outside quotes, trimmed and
    // without its quotes; m_pos goes past that delimiter.
    std::string_view nextPiece()
    {
        std::size_t stop = m_line.find(m_delimiter, m_pos);
        if (stop == std::string_view::npos) {
            stop = m_line.size();
        }
        std::string_view piece = trim(m_line.substr(m_pos, stop - m_pos));
        if (!piece.empty() && piece.front() == '"') {
            // A quoted field ends at its closing quote ("" stands for a quote in it).
            const std::size_t open = static_cast<std::size_t>(piece.data() - m_line.data());
            std::size_t close = open + 1;
            while ((close = m_line.find('"', close)) != std::string_view::npos && close + 1 < m_line.size() &&
                   m_line[close + 1] == '"') {
                close += 2;
            }
            if (close != std::string_view::npos) {
                piece = m_line.substr(open + 1, close - open - 1);
                stop = m_line.find(m_delimiter, close + 1);
                if (stop == std::string_view::npos) {
                    stop = m_line.size();
                }
            }
        }
        m_pos = stop + 1;
        return piece;
    }

    std::string_view m_line;
    char m_delimiter;
    bool m_keepEmpty;
    std::size_t m_pos = 0;
};

} // namespace dorvane

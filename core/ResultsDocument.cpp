#include "core/ResultsDocument.h"

#include "config/TomlFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace dorvane {

namespace {

constexpr std::string_view kRowHeader = "[[BatchResults]]";
constexpr std::string_view kRowsKey = "BatchResults";
constexpr std::string_view kBreakdownHeader = "[BatchResults.Breakdown]";
constexpr std::string_view kParametersHeader = "[BatchResults.Parameters]";

// Longer numbers are left to toml++, which limits their length itself.
constexpr std::size_t kLongestNumber = 40;
constexpr std::size_t kLongestExponent = 4;
constexpr std::size_t kLongestInteger = 18;  // never beyond the range of int64

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBareKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '_' || c == '-';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexValue(char c) {
    if (isDigit(c)) return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

void appendUtf8(std::string& text, std::uint32_t codepoint) {
    if (codepoint < 0x80) {
        text += static_cast<char>(codepoint);
    } else if (codepoint < 0x800) {
        text += static_cast<char>(0xC0 | (codepoint >> 6));
        text += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else if (codepoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codepoint >> 12));
        text += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codepoint >> 18));
        text += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codepoint & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at the start of text that encodes
// a scalar value of U+0080 or above (no overlong forms, no surrogates), else 0.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    if (text.empty()) return 0;
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
        if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
        if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// One value of a row as TOML types it.
using RowValue = std::variant<std::string, bool, std::int64_t, double>;

// Reads the rows one line at a time. Every method returns false (or nothing)
// for text outside the recognised form, which then goes to toml++. Without a
// visitor it only checks the text; with one it hands on each row as a table,
// which it reuses for the next row.
class RowScanner {
public:
    explicit RowScanner(std::string_view text) : m_text(text) {}

    bool scan(const ResultRowVisitor* visit) {
        toml::table row;
        toml::table* target = nullptr;
        // Keys given so far in the row and in its current sub-table: toml++
        // refuses a repeated one.
        std::vector<std::string> rowKeys;
        std::vector<std::string> tableKeys;
        std::vector<std::string>* keys = nullptr;
        const auto given = [](const std::vector<std::string>& list, std::string_view key) {
            return std::find(list.begin(), list.end(), key) != list.end();
        };
        while (m_at < m_text.size()) {
            nextLine();
            skipBlanks();
            if (atLineEnd()) continue;
            if (m_line[m_pos] == '[') {
                const std::string_view header = trimmedRest();
                if (header == kRowHeader) {
                    if (visit != nullptr && keys != nullptr) (*visit)(row);
                    row.clear();
                    rowKeys.clear();
                    keys = &rowKeys;
                    target = &row;
                } else if (keys != nullptr && (header == kBreakdownHeader || header == kParametersHeader)) {
                    const std::string_view name = header.substr(kRowsKey.size() + 2, header.size() - kRowsKey.size() - 3);
                    if (given(rowKeys, name)) return false;  // a table or value of that name exists already
                    rowKeys.emplace_back(name);
                    tableKeys.clear();
                    keys = &tableKeys;
                    if (visit != nullptr) target = row.insert(name, toml::table{}).first->second.as_table();
                } else {
                    return false;
                }
                continue;
            }
            if (keys == nullptr) return false;
            std::optional<std::pair<std::string, RowValue>> entry = readKeyValue();
            if (!entry || given(*keys, entry->first)) return false;
            keys->push_back(entry->first);
            if (visit != nullptr) {
                std::visit([&](auto&& value) { target->insert(std::move(entry->first), std::move(value)); },
                           std::move(entry->second));
            }
        }
        if (visit != nullptr && keys != nullptr) (*visit)(row);
        return true;
    }

private:
    // Takes the next line without its line break (LF or CRLF).
    // A carriage return anywhere else stays in the line and is refused there.
    void nextLine() {
        const std::size_t lineFeed = m_text.find('\n', m_at);
        std::size_t end = lineFeed == std::string_view::npos ? m_text.size() : lineFeed;
        if (lineFeed != std::string_view::npos && end > m_at && m_text[end - 1] == '\r') --end;
        m_line = m_text.substr(m_at, end - m_at);
        m_pos = 0;
        m_at = lineFeed == std::string_view::npos ? m_text.size() : lineFeed + 1;
    }

    bool atLineEnd() const { return m_pos >= m_line.size(); }

    void skipBlanks() {
        while (!atLineEnd() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t')) ++m_pos;
    }

    std::string_view trimmedRest() const {
        std::string_view rest = m_line.substr(m_pos);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
        return rest;
    }

    std::optional<std::pair<std::string, RowValue>> readKeyValue() {
        std::string key;
        if (atQuote()) {
            if (!readString(key) || key.empty()) return std::nullopt;
        } else {
            const std::size_t start = m_pos;
            while (!atLineEnd() && isBareKeyCharacter(m_line[m_pos])) ++m_pos;
            if (m_pos == start) return std::nullopt;
            key.assign(m_line.substr(start, m_pos - start));
        }
        skipBlanks();
        if (atLineEnd() || m_line[m_pos] != '=') return std::nullopt;
        ++m_pos;
        skipBlanks();
        if (atLineEnd()) return std::nullopt;
        std::optional<RowValue> value;
        if (atQuote()) {
            std::string text;
            if (readString(text)) value = std::move(text);
        } else if (const std::string_view word = valueWord(); word == "true" || word == "false") {
            m_pos += word.size();
            value = word == "true";
        } else {
            value = readNumber();
        }
        if (!value) return std::nullopt;
        skipBlanks();
        if (!atLineEnd()) return std::nullopt;
        return std::make_pair(std::move(key), std::move(*value));
    }

    // The characters up to the next blank or the line end.
    std::string_view valueWord() const {
        std::size_t end = m_pos;
        while (end < m_line.size() && m_line[end] != ' ' && m_line[end] != '\t') ++end;
        return m_line.substr(m_pos, end - m_pos);
    }

    // Decimal integers and floats as toml++ reads them, without underscores
    // or a leading "+". A float is accepted only when its value cannot depend
    // on how it is converted: a normal double (correctly rounded by
    // std::from_chars as by the C library behind toml++'s string stream), or
    // an exact zero; nan, inf and -inf stand for themselves.
    std::optional<RowValue> readNumber() {
        const std::string_view word = valueWord();
        m_pos += word.size();
        const bool negative = !word.empty() && word.front() == '-';
        const std::string_view magnitude = word.substr(negative ? 1 : 0);
        if (magnitude == "inf") {
            const double infinity = std::numeric_limits<double>::infinity();
            return negative ? -infinity : infinity;
        }
        if (magnitude == "nan" && !negative) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (magnitude.empty() || magnitude.size() > kLongestNumber) return std::nullopt;

        std::size_t i = 0;
        bool mantissaIsZero = true;
        const auto digits = [&] {
            const std::size_t start = i;
            while (i < magnitude.size() && isDigit(magnitude[i])) {
                if (magnitude[i] != '0') mantissaIsZero = false;
                ++i;
            }
            return i - start;
        };
        const std::size_t integerDigits = digits();
        if (integerDigits == 0 || (integerDigits > 1 && magnitude[0] == '0')) return std::nullopt;
        bool isFloat = false;
        if (i < magnitude.size() && magnitude[i] == '.') {
            ++i;
            if (digits() == 0) return std::nullopt;
            isFloat = true;
        }
        if (i < magnitude.size() && (magnitude[i] == 'e' || magnitude[i] == 'E')) {
            ++i;
            if (i < magnitude.size() && (magnitude[i] == '+' || magnitude[i] == '-')) ++i;
            const std::size_t start = i;
            while (i < magnitude.size() && isDigit(magnitude[i])) ++i;
            if (i == start || i - start > kLongestExponent) return std::nullopt;
            isFloat = true;
        }
        if (i != magnitude.size()) return std::nullopt;

        if (!isFloat) {
            if (integerDigits > kLongestInteger) return std::nullopt;
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
            if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
            return value;
        }
        double value = 0.0;
        const auto [end, error] = std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), value);
        if (error != std::errc{} || end != magnitude.data() + magnitude.size()) return std::nullopt;
        if (!std::isnormal(value) && !(value == 0.0 && mantissaIsZero)) return std::nullopt;
        return negative ? -value : value;
    }

    bool atQuote() const { return m_line[m_pos] == '"' || m_line[m_pos] == '\''; }

    // A one-line basic ("...") or literal ('...') string with toml++'s
    // escapes and character rules.
    bool readString(std::string& text) {
        const char quote = m_line[m_pos++];
        const bool literal = quote == '\'';
        if (literal && m_line.substr(m_pos, 2) == "''") return false;  // a multi-line literal string
        while (!atLineEnd()) {
            const char c = m_line[m_pos];
            const auto byte = static_cast<unsigned char>(c);
            if (c == quote) {
                ++m_pos;
                return true;
            }
            if (c == '\\' && !literal) {
                if (!readEscape(text)) return false;
                continue;
            }
            if (byte >= 0x80) {
                const std::size_t length = utf8SequenceLength(m_line.substr(m_pos));
                if (length == 0) return false;
                text.append(m_line.substr(m_pos, length));
                m_pos += length;
                continue;
            }
            if ((byte < 0x20 && c != '\t') || byte == 0x7F) return false;
            text += c;
            ++m_pos;
        }
        return false;  // unterminated on this line
    }

    bool readEscape(std::string& text) {
        ++m_pos;  // the backslash
        if (atLineEnd()) return false;
        const char code = m_line[m_pos++];
        switch (code) {
            case 'b': text += '\b'; return true;
            case 'f': text += '\f'; return true;
            case 'n': text += '\n'; return true;
            case 'r': text += '\r'; return true;
            case 't': text += '\t'; return true;
            case '"': text += '"'; return true;
            case '\\': text += '\\'; return true;
            case 'u':
            case 'U': {
                const std::size_t count = code == 'u' ? 4 : 8;
                if (m_line.size() - m_pos < count) return false;
                std::uint32_t codepoint = 0;
                for (std::size_t k = 0; k < count; ++k) {
                    const char digit = m_line[m_pos + k];
                    if (!isHexDigit(digit)) return false;
                    if (codepoint > 0x10FFFF) return false;
                    codepoint = codepoint * 16 + hexValue(digit);
                }
                if ((codepoint >= 0xD800 && codepoint <= 0xDFFF) || codepoint > 0x10FFFF) return false;
                m_pos += count;
                appendUtf8(text, codepoint);
                return true;
            }
            default:
                return false;
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::string_view m_line;
    std::size_t m_pos = 0;
};

// Where the trailing rows begin: the first line that is exactly the row
// header, or npos.
std::size_t firstRowHeader(std::string_view text) {
    for (std::size_t at = text.find(kRowHeader); at != std::string_view::npos; at = text.find(kRowHeader, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') return at;
    }
    return std::string_view::npos;
}

}  // namespace

bool isPlainBatchResultRows(std::string_view text) {
    return text.substr(0, kRowHeader.size()) == kRowHeader && RowScanner(text).scan(nullptr);
}

namespace {

// The document with its trailing rows handed to visitRow, when the rows are
// plain and the text before them parses on its own; otherwise nothing.
std::optional<toml::table> readPlainRows(std::string_view text, std::string_view sourcePath,
                                         const ResultRowVisitor& visitRow, const ResultsRootVisitor& visitRoot) {
    const std::size_t cut = firstRowHeader(text);
    if (cut == std::string_view::npos || !isPlainBatchResultRows(text.substr(cut))) return std::nullopt;
    // The text before the rows ends at a line start: if it parses on its own,
    // toml++ reads it the same way as part of the whole text.
    std::optional<toml::table> root;
    try {
        root = toml::parse(text.substr(0, cut), sourcePath);
    } catch (const toml::parse_error&) {
        return std::nullopt;  // reported by the whole text, with toml++'s own position
    }
    if (root->contains(kRowsKey)) return std::nullopt;
    if (visitRoot) visitRoot(*root);
    RowScanner(text.substr(cut)).scan(&visitRow);
    return root;
}

ResultsDocument visitRootRows(toml::table root, const ResultRowVisitor& visitRow, const ResultsRootVisitor& visitRoot) {
    ResultsDocument document{std::move(root), false};
    std::optional<toml::array> rows;
    if (toml::array* found = document.root.get_as<toml::array>(kRowsKey)) {
        rows = std::move(*found);
        document.root.erase(kRowsKey);
        document.hasRootRows = true;
    }
    if (visitRoot) visitRoot(document.root);
    if (rows) {
        for (const toml::node& row : *rows) {
            if (const toml::table* table = row.as_table()) visitRow(*table);
        }
    }
    return document;
}

}  // namespace

ResultsDocument readResultsDocument(std::string_view text, std::string_view sourcePath,
                                    const ResultRowVisitor& visitRow, const ResultsRootVisitor& visitRoot) {
    if (std::optional<toml::table> root = readPlainRows(text, sourcePath, visitRow, visitRoot)) {
        return {std::move(*root), true};
    }
    return visitRootRows(toml::parse(text, sourcePath), visitRow, visitRoot);
}

ResultsDocument readResultsFile(const std::string& path, const ResultRowVisitor& visitRow,
                                const ResultsRootVisitor& visitRoot) {
    // A FIFO would block the read for ever, and a folder opens as a stream of
    // no sensible size: both are refused as files that do not parse.
    return readResultsDocument(readTomlFileText(path), path, visitRow, visitRoot);
}

toml::table toResultNumberTable(const std::unordered_map<std::string, double>& values) {
    toml::table table;
    for (const auto& [key, value] : values) table.insert_or_assign(key, value);
    return table;
}

void readResultNumberTable(const toml::node* node, std::unordered_map<std::string, double>& values) {
    const toml::table* table = node != nullptr ? node->as_table() : nullptr;
    if (table == nullptr) return;
    for (const auto& [key, value] : *table) {
        if (const auto* number = value.as_floating_point()) {
            values[std::string(key.str())] = number->get();
        } else if (const auto* integer = value.as_integer()) {
            values[std::string(key.str())] = static_cast<double>(integer->get());
        }
    }
}

}  // namespace dorvane

#pragma once

#include "config/CLocaleNumber.h"
#include "core/species/AsciiClass.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dorvane {

// One field of a line of a spectrum file: a number, a number that something
// spoils, or a word. Character classes are those of the C locale (ascii::),
// so that the process's locale cannot change what counts as a digit.
struct SpectrumField {
    enum class Kind {
        // All of the field, or a number that one ':', ',' or ';' closes:
        // "12", "2.5e1", "0x10", "inf", "1e999", "12:", "0,".
        Number,
        // A number that goes on: "100,5", "3.5.1", "10:00", "5keV", "600s",
        // or digits written wrongly: a control character among them, "--5".
        PartlyNumber,
        // Anything else, also words that strtod begins to read ("information", "Nancy").
        Word,
    };
    Kind kind = Kind::Word;
    std::string_view text;
    double value = 0.0;             // the number the field begins with; none for a word
    std::size_t length = 0;         // the characters of that number
    bool outOfRange = false;        // that number lies beyond double
    bool digitAfterNumber = false;  // more digits follow it: "10:00", "100,5"
    // No number begins it, but its digits are one written wrongly: a byte
    // no text holds among them, or signs, a minus or digits that no number
    // is written with ("--5", "+-5", the minus sign U+2212 before "5",
    // full-width digits).
    bool spoilt = false;

    bool beginsAsNumber() const { return kind != Kind::Word; }

    // A field that names the number after it: a word ("Counts", "Counts:",
    // "=") or a number closed by a colon ("12:" in "Channel 12: 340"), never a
    // plain number ("10" in "ROI 10 20").
    bool isLabel() const { return kind == Kind::Word || (!text.empty() && text.back() == ':'); }

    static SpectrumField of(std::string_view text)
    {
        SpectrumField field;
        field.text = text;
        const NumberPrefix prefix = numberPrefixOf(text);
        if (prefix.length == 0) {
            // A byte that no text holds (NUL, Ctrl-Z, another control
            // character) among digits is a number spoilt: "\0" + "599".
            // So is a field that begins as no number is written but as one
            // is meant, holding digits and no letter: a word has letters.
            if ((std::any_of(text.begin(), text.end(), isControl) &&
                 std::any_of(text.begin(), text.end(), ascii::isDigit)) ||
                (!text.empty() && beginsAsWrittenNumber(text[0]) && writtenAsNoNumber(text))) {
                field.kind = Kind::PartlyNumber;
                field.spoilt = true;
                field.digitAfterNumber = true;
            }
            return field;
        }
        const std::string_view number = text.substr(0, prefix.length);
        const std::string_view rest = text.substr(prefix.length);
        // strtod begins to read "information" and "Nancy" as inf and nan; a
        // number that is only part of a field holds a digit.
        if (!rest.empty() && std::none_of(number.begin(), number.end(), ascii::isDigit)) {
            return field;
        }
        field.value = prefix.value;
        field.length = prefix.length;
        field.outOfRange = prefix.outOfRange;
        const bool closed = rest.size() == 1 && (rest[0] == ':' || rest[0] == ',' || rest[0] == ';');
        if (rest.empty() || closed) {
            field.kind = Kind::Number;
        } else {
            field.kind = Kind::PartlyNumber;
            field.digitAfterNumber = std::any_of(rest.begin(), rest.end(), ascii::isDigit);
        }
        return field;
    }

private:
    static bool isControl(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && !ascii::isSpace(byte)) || byte == 0x7F;
    }

    // Whether a field beginning with `c` may be a number written wrongly:
    // most fields are words, which begin with a letter, and this tells them.
    static bool beginsAsWrittenNumber(char c)
    {
        return c == '+' || c == '-' || c == '.' || c == '\xE2' || c == '\xEF';
    }

    // A full-width digit (U+FF10 to U+FF19) in UTF-8 at `at`.
    static bool fullWidthDigitAt(std::string_view text, std::size_t at)
    {
        return at + 2 < text.size() && text[at] == '\xEF' && text[at + 1] == '\xBC' &&
               static_cast<unsigned char>(text[at + 2]) >= 0x90 && static_cast<unsigned char>(text[at + 2]) <= 0x99;
    }

    // Whether the field begins with a sign or point that begins no number
    // ("--5", "+-5", ".-5"), or with a minus, sign, point or digit outside
    // ASCII (U+2212, U+2013, full-width ones), and holds a digit but no
    // letter: a number written wrongly, never a word.
    static bool writtenAsNoNumber(std::string_view text)
    {
        const auto startsWith = [text](std::string_view bytes) { return text.substr(0, bytes.size()) == bytes; };
        const bool signOrPoint = text[0] == '+' || text[0] == '-' || text[0] == '.';
        const bool wideSign = startsWith("\xE2\x88\x92") || startsWith("\xE2\x80\x93") || startsWith("\xEF\xBC\x8B") ||
                              startsWith("\xEF\xBC\x8D") || startsWith("\xEF\xBC\x8E") || fullWidthDigitAt(text, 0);
        if ((!signOrPoint && !wideSign) || std::any_of(text.begin(), text.end(), ascii::isAlpha)) {
            return false;
        }
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (ascii::isDigit(text[at]) || fullWidthDigitAt(text, at)) {
                return true;
            }
        }
        return false;
    }

    // The numeric prefix of a field as strtod reads it in the C locale. Plain
    // digit runs, which make up almost every field of a spectrum, are
    // converted directly: up to 15 digits the integer is exact in a double,
    // as strtod's result is.
    static NumberPrefix numberPrefixOf(std::string_view field)
    {
        // A word such as "Ch:" or "Counts:", which labelled lines repeat on
        // every line, cannot begin a number (a digit, a sign, a point, or inf or
        // nan): strtod is not asked.
        const auto beginsNumber = [](char c) {
            return ascii::isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'i' || c == 'I' || c == 'n' ||
                   c == 'N';
        };
        if (field.empty() || !beginsNumber(field[0])) {
            return NumberPrefix{};
        }
        constexpr std::size_t exactDigits = 15;
        if (!field.empty() && field.size() <= exactDigits &&
            std::all_of(field.begin(), field.end(), ascii::isDigit)) {
            std::uint64_t value = 0;
            for (const char c : field) {
                value = value * 10 + static_cast<std::uint64_t>(c - '0');
            }
            return NumberPrefix{static_cast<double>(value), field.size(), false};
        }
        // strtod needs a terminated text; fields are short, so a buffer on the
        // stack spares an allocation per field.
        std::array<char, 64> buffer{};
        if (field.size() < buffer.size()) {
            std::memcpy(buffer.data(), field.data(), field.size());
            buffer[field.size()] = '\0';
            return readNumberPrefix(buffer.data());
        }
        const std::string copy(field);
        return readNumberPrefix(copy.c_str());
    }
};

} // namespace dorvane

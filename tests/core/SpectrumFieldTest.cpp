/*
 * Tests two pieces of the parser: SpectrumField::of, which sorts one text field into Number,
 * PartlyNumber or Word, and SpectrumFields, which splits a line into fields. SpectrumField::of
 * also sets spoilt, value and outOfRange, and answers isLabel. SpectrumFields takes a line, a
 * delimiter ('\0' for white space) and whether to keep empty fields, and next yields one field per
 * call until it returns false.
 */
#include "core/SpectrumField.h"
#include "core/SpectrumFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace dorvane {
namespace {

struct FieldCase {
    std::string text;
    SpectrumField::Kind kind;
    double value;  // for the kinds that begin as a number
    bool spoilt = false;
};

// What a field is: a number, one closed by ':', ',' or ';', a number that
// something goes on after or that is written wrongly (a byte no text holds
// among its digits, signs, a minus or digits no number is written with),
// or a word.
TEST(SpectrumFieldTest, FieldsAreNumbersSpoiledNumbersOrWords)
{
    using Kind = SpectrumField::Kind;
    // Built with an explicit length so the NUL byte stays in the text; a literal starting with
    // "\0" would read as empty.
    const std::string nul(1, '\0');
    const std::vector<FieldCase> cases = {
        {"12", Kind::Number, 12.0},
        {"12:", Kind::Number, 12.0},
        {"0,", Kind::Number, 0.0},
        {"2.5e1", Kind::Number, 25.0},
        {"0x10", Kind::Number, 16.0},
        {"-0", Kind::Number, 0.0},
        {"100,5", Kind::PartlyNumber, 100.0},
        {"5keV", Kind::PartlyNumber, 5.0},
        {"12*", Kind::PartlyNumber, 12.0},
        {"1.2e", Kind::PartlyNumber, 1.2},
        {nul + "599", Kind::PartlyNumber, 0.0, true},
        {"\x1A" "7", Kind::PartlyNumber, 0.0, true},
        {"--5", Kind::PartlyNumber, 0.0, true},
        {"+-5", Kind::PartlyNumber, 0.0, true},
        {".-5", Kind::PartlyNumber, 0.0, true},
        {"\xE2\x88\x92" "5", Kind::PartlyNumber, 0.0, true},
        {"\xEF\xBC\x95", Kind::PartlyNumber, 0.0, true},
        {"\xEF\xBC\x8D" "5", Kind::PartlyNumber, 0.0, true},
        {"1'000", Kind::PartlyNumber, 1.0},
        {"1.0D3", Kind::PartlyNumber, 1.0},
        {"x7", Kind::Word, 0.0},
        {"*7", Kind::Word, 0.0},
        {"-", Kind::Word, 0.0},
        {"--", Kind::Word, 0.0},
        {"-5kV", Kind::PartlyNumber, -5.0},
        {"--5kV", Kind::Word, 0.0},
        {"\xE2\x88\x92", Kind::Word, 0.0},
        {"\xC2\xB5s", Kind::Word, 0.0},
        {"information", Kind::Word, 0.0},
        {"Nancy", Kind::Word, 0.0},
        {"\x01" "abc", Kind::Word, 0.0},
    };
    for (const FieldCase& c : cases) {
        std::string shown = c.text;
        for (char& ch : shown) {
            // Control bytes become '@' so a failing case prints readably, e.g. "\x1A" "7" shows as
            // "@7".
            ch = static_cast<unsigned char>(ch) < 0x20 ? '@' : ch;
        }
        const SpectrumField field = SpectrumField::of(c.text);
        EXPECT_EQ(field.kind, c.kind) << shown;
        EXPECT_EQ(field.spoilt, c.spoilt) << shown;
        // Value is checked only for fields that begin as a number, so the 0.0 given for words is
        // never compared; "-5kV" must read -5.0.
        if (field.beginsAsNumber()) {
            EXPECT_DOUBLE_EQ(field.value, c.value) << shown;
        }
    }
    // 1e999 overflows a double and must be flagged outOfRange, while "inf" reads as infinity.
    EXPECT_TRUE(SpectrumField::of("1e999").outOfRange);
    EXPECT_TRUE(std::isinf(SpectrumField::of("inf").value));
}

TEST(SpectrumFieldTest, ALabelNamesTheNumberAfterIt)
{
    EXPECT_TRUE(SpectrumField::of("Counts:").isLabel());
    EXPECT_TRUE(SpectrumField::of("=").isLabel());
    // "12:" counts as a Number above and as a label here.
    EXPECT_TRUE(SpectrumField::of("12:").isLabel());
    EXPECT_FALSE(SpectrumField::of("10").isLabel());
}

// Calls next until it returns false, copying each view into a string.
std::vector<std::string> fieldsOf(const std::string& line, char delimiter, bool keepEmpty = false)
{
    SpectrumFields fields(line, delimiter, keepEmpty);
    std::vector<std::string> read;
    for (std::string_view field; fields.next(field);) {
        read.emplace_back(field);
    }
    return read;
}

TEST(SpectrumFieldTest, FieldsOfALineAsItsSeparatorPartsThem)
{
    using Fields = std::vector<std::string>;
    // With '\0', runs of spaces and tabs part the fields, and leading and trailing blanks give
    // none.
    EXPECT_EQ(fieldsOf("  0 \t 12  abc ", '\0'), (Fields{"0", "12", "abc"}));
    EXPECT_EQ(fieldsOf("\"0\" \"12\"", '\0'), (Fields{"0", "12"}));
    EXPECT_EQ(fieldsOf("0,,12, ", ','), (Fields{"0", "12"}));
    EXPECT_EQ(fieldsOf("0,,12", ',', true), (Fields{"0", "", "12"}));
    // The quoted comma stays in its field, and doubled quotes inside stay doubled.
    EXPECT_EQ(fieldsOf("0,\"12,3\",\"a \"\"b\"\"\"", ','), (Fields{"0", "12,3", "a \"\"b\"\""}));
    EXPECT_EQ(fieldsOf(" 1 ; 2 ;3", ';'), (Fields{"1", "2", "3"}));
    EXPECT_TRUE(SpectrumFields::holdNumber("Total: 12 counts", '\0'));
    EXPECT_FALSE(SpectrumFields::holdNumber("# end of spectrum", '\0'));
    EXPECT_EQ(SpectrumFields::delimiterOf("tab"), '\t');
    // A name it does not know, here "pipe", gives '\0'.
    EXPECT_EQ(SpectrumFields::delimiterOf("pipe"), '\0');
}

} // namespace
} // namespace dorvane

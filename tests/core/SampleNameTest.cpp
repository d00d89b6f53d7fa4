/*
 * Checks the rules for the characters of sample names and how names appear in messages. A
 * parameterised table runs each name through sampleNameCharacterFault, printableSampleName and
 * isValidUtf8, and for refused names through checkSampleName, whose CoreError message joins the
 * printable name and the fault. A second test shows that names with allowed characters can still
 * be refused by sampleNameFault and checkSampleName. A third pins down how shortenedSampleName
 * abbreviates long names, counting characters rather than bytes.
 */
#include "core/SampleName.h"

#include "core/CoreError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct NameCase {
    const char* label;
    std::string name;
    // Empty when the characters are allowed; otherwise the reason the refusal message ends with.
    std::optional<std::string> characterFault;
    std::string printable;
};

// Lets gtest print a parameter by its label in test names and failures.
std::ostream& operator<<(std::ostream& out, const NameCase& nameCase) { return out << nameCase.label; }

class SampleNameCharacters : public ::testing::TestWithParam<NameCase> {};

// What a name's characters allow, and how a message shows the name.
TEST_P(SampleNameCharacters, AreJudgedAndShownVisibly) {
    const NameCase& nameCase = GetParam();
    EXPECT_EQ(dorvane::sampleNameCharacterFault(nameCase.name), nameCase.characterFault);
    EXPECT_EQ(dorvane::printableSampleName(nameCase.name), nameCase.printable);
    // isValidUtf8 is false exactly for the cases whose fault is the UTF-8 one.
    EXPECT_EQ(dorvane::isValidUtf8(nameCase.name), nameCase.characterFault != "it is not valid UTF-8");
    // Only names with a character fault must throw, with the message built from the printable form
    // and the fault.
    if (nameCase.characterFault) {
        try {
            dorvane::checkSampleName(nameCase.name);
            ADD_FAILURE() << "name accepted";
        } catch (const dorvane::CoreError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Sample name '" + nameCase.printable + "' refused: " + *nameCase.characterFault);
        }
    }
}

const std::string kControl = "it contains the control character ";

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleNameCharacters,
    ::testing::Values(
        NameCase{"plain", "P_0_X_0_Y", std::nullopt, "P_0_X_0_Y"},
        NameCase{"letters beyond ASCII", "K\xC3\xB6ln_\xE2\x82\xAC_\xF0\x9F\x94\xAC", std::nullopt,
                 "K\xC3\xB6ln_\xE2\x82\xAC_\xF0\x9F\x94\xAC"},
        NameCase{"U+0000", std::string("S_RBS.txt\0x", 11), kControl + "U+0000", "S_RBS.txt\\u0000x"},
        NameCase{"tab", "a\tb", kControl + "U+0009", "a\\u0009b"},
        NameCase{"line end", "ab\n", kControl + "U+000A", "ab\\u000A"},
        NameCase{"delete", "a\x7F", kControl + "U+007F", "a\\u007F"},
        NameCase{"first C1 control", "a\xC2\x80", kControl + "U+0080", "a\\u0080"},
        NameCase{"last C1 control", "a\xC2\x9F", kControl + "U+009F", "a\\u009F"},
        NameCase{"no-break space after the C1 block", "a\xC2\xA0", std::nullopt, "a\xC2\xA0"},
        NameCase{"leading U+FEFF", "\xEF\xBB\xBFP1",
                 "it starts with the invisible character U+FEFF (byte-order mark), which would be dropped from the "
                 "name",
                 "\\uFEFFP1"},
        // Qt keeps the character anywhere else.
        NameCase{"inner U+FEFF", "P\xEF\xBB\xBF" "1", std::nullopt, "P\xEF\xBB\xBF" "1"},
        NameCase{"Latin-1 byte", "caf\xE9", "it is not valid UTF-8", "caf\\xE9"},
        NameCase{"overlong slash", "a\xC0\xAF", "it is not valid UTF-8", "a\\xC0\\xAF"},
        NameCase{"surrogate", "a\xED\xA0\x80", "it is not valid UTF-8", "a\\xED\\xA0\\x80"},
        NameCase{"past U+10FFFF", "a\xF4\x90\x80\x80", "it is not valid UTF-8", "a\\xF4\\x90\\x80\\x80"},
        NameCase{"cut short", "a\xE2\x82", "it is not valid UTF-8", "a\\xE2\\x82"}));

// Names that could leave their folder are refused where they are used, as before.
TEST(SampleName, NamesThatCouldLeaveTheirFolderKeepTheirCharactersButAreRefused) {
    // The empty name is among them: its characters pass, but the name itself is refused.
    for (const std::string name : {"", "../x", "a/b", "C:x", "a..b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dorvane::sampleNameCharacterFault(name), std::nullopt);
        EXPECT_NE(dorvane::sampleNameFault(name), std::nullopt);
        EXPECT_THROW(dorvane::checkSampleName(name), dorvane::CoreError);
    }
}

// A message names a long sample by its first and last characters and its
// length; characters beyond ASCII are never cut apart.
TEST(SampleName, LongNamesAreShortenedForMessages) {
    const std::string sixtyFour(64, 'a');
    // A name of 64 characters is kept whole.
    EXPECT_EQ(dorvane::shortenedSampleName(sixtyFour), sixtyFour);
    EXPECT_EQ(dorvane::shortenedSampleName("P_1_X_2_Y"), "P_1_X_2_Y");
    const std::string head(40, 'h');
    const std::string tail(16, 't');
    // 40 + 99944 + 16 = 100000 characters: the first 40, an ellipsis U+2026, the last 16 and the
    // count.
    EXPECT_EQ(dorvane::shortenedSampleName(head + std::string(99944, 'm') + tail),
              head + "\xE2\x80\xA6" + tail + " (100000 characters)");
    // Two-byte characters: 65 of them are 130 bytes.
    std::string umlauts;
    for (int i = 0; i < 65; ++i) umlauts += "\xC3\xB6";
    // Since every character is the same, substr(0, 80) is the first 40 characters and substr(0,
    // 32) the last 16; the count, 65, is of characters, not of the 130 bytes.
    EXPECT_EQ(dorvane::shortenedSampleName(umlauts),
              umlauts.substr(0, 80) + "\xE2\x80\xA6" + umlauts.substr(0, 32) + " (65 characters)");
}

}  // namespace

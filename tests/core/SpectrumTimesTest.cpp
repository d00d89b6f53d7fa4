/*
 * Tests how times are read from spectrum text: `SpectrumTimes::unitNamed` turns a unit name into a
 * `Unit`, `SpectrumLabel` finds a label as whole words, and `SpectrumTimes::readTime` combines
 * both to read one time that a TOML time table describes. Small builders make the expected `Unit`s
 * and `Reading`s. `readingOf` runs `readTime` over text held in memory and turns a
 * `SpectrumReadError` into a `Reading`, with the file name replaced by "{}". Each table-driven
 * test compares `Reading`s with `operator==` and prints them with `operator<<` when a case fails.
 */
#include "core/SpectrumTimes.h"

#include "core/SpectrumLabel.h"
#include "core/SpectrumReadError.h"
#include "core/species/AsciiClass.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dorvane {
namespace {

using Unit = SpectrumTimes::Unit;

// A `Unit` that scales a number into seconds by multiplying and dividing: "ms" is factor(1, 1e3),
// so 600000 ms reads as 600 s, and "min" is factor(60, 1). The clock fields keep the `Unit`
// defaults.
Unit factor(double multiplier, double divisor)
{
    Unit unit;
    unit.multiplier = multiplier;
    unit.divisor = divisor;
    return unit;
}

// A clock `Unit`: how many ':'-parted fields it has and how many seconds its first field counts.
// "hh:mm:ss" is clock(3, 3600), and "hh:mm" is clock(2, 3600), so "01:30" reads as 5400 s.
Unit clock(std::size_t parts, double firstPartSeconds)
{
    Unit unit;
    unit.clockParts = parts;
    unit.firstPartSeconds = firstPartSeconds;
    return unit;
}

// What the time table reads from the text, or the refusal ("{}" for the path).
struct Reading {
    // Empty both here and in `error`: the text holds no time at all (see `noTime`).
    std::optional<double> seconds;
    std::string error;

    // Both members must match, so a case fails on a different message even when neither side has
    // seconds.
    bool operator==(const Reading& other) const { return seconds == other.seconds && error == other.error; }
};

// gtest prints a failed comparison through this; a refusal shows its message rather than its empty
// seconds.
std::ostream& operator<<(std::ostream& out, const Reading& reading)
{
    if (!reading.error.empty()) {
        return out << "refused: " << reading.error;
    }
    return out << (reading.seconds ? std::to_string(*reading.seconds) : std::string("no time"));
}

Reading readingOf(const std::string& text, const std::string& timeTable)
{
    // The table is parsed before the try block, so only a `SpectrumReadError` from `readTime`
    // becomes a refusal here.
    const SpectrumLines lines(text);
    const toml::table table = toml::parse(timeTable);
    try {
        // The name is used only inside messages, so a fixed name is enough to find it again below.
        return {SpectrumTimes::readTime(lines, &table, "spectrum.txt"), ""};
    } catch (const SpectrumReadError& error) {
        std::string message = error.what();
        // 12 is the length of "spectrum.txt". Only its first occurrence is replaced, which matches
        // the single path each message holds.
        const std::size_t at = message.find("spectrum.txt");
        if (at != std::string::npos) {
            message.replace(at, 12, "{}");
        }
        return {std::nullopt, message};
    }
}

Reading seconds(double value)
{
    return {value, ""};
}

Reading refused(const std::string& what, int line)
{
    return {std::nullopt, what + " in spectrum file: {} line " + std::to_string(line)};
}

const Reading noTime{std::nullopt, ""};

TEST(SpectrumTimes, UnitsAreWordsOrClocksInAnyLetterCase)
{
    // An empty optional means `unitNamed` names no unit. Letter case, blanks and a leading "in"
    // are ignored, while "m" alone, a bare micro sign, and clocks whose fields are not consecutive
    // and falling ("hh:ss", "ss:mm", "hm:ss") name none.
    const struct {
        const char* text;
        std::optional<Unit> unit;
    } cases[] = {
        {"s", factor(1, 1)},
        {"SEC", factor(1, 1)},
        {"secs", factor(1, 1)},
        {"Seconds", factor(1, 1)},
        {"in seconds", factor(1, 1)},
        {" in  s ", factor(1, 1)},
        {"ms", factor(1, 1e3)},
        {"msec", factor(1, 1e3)},
        {"milliseconds", factor(1, 1e3)},
        {"us", factor(1, 1e6)},
        {"\xC2\xB5s", factor(1, 1e6)},
        {"\xB5s", factor(1, 1e6)},      // the micro sign in Latin-1
        {"\xCE\xBCs", factor(1, 1e6)},  // the Greek mu, drawn alike
        {"ns", factor(1, 1e9)},
        {"min", factor(60, 1)},
        {"mins", factor(60, 1)},
        {"h", factor(3600, 1)},
        {"hrs", factor(3600, 1)},
        {"Hours", factor(3600, 1)},
        {"hh:mm:ss", clock(3, 3600)},
        {"H:MM:SS", clock(3, 3600)},
        {"mm:ss", clock(2, 60)},
        {"hh:mm", clock(2, 3600)},
        {"m:s", clock(2, 60)},
        // Names of no unit.
        {"", std::nullopt},
        {"\xC2\xB5", std::nullopt},
        {"m", std::nullopt},
        {"preset", std::nullopt},
        {"in", std::nullopt},
        {"hh:ss", std::nullopt},
        {"ss:mm", std::nullopt},
        {"hh:mm:ss:ff", std::nullopt},
        {"hh::ss", std::nullopt},
        {"hm:ss", std::nullopt},
        {"hh", std::nullopt},
    };
    for (const auto& c : cases) {
        // `std::optional<Unit>` comparison needs `Unit::operator==`. The quotes make the blank and
        // empty names visible in the failure output.
        EXPECT_EQ(SpectrumTimes::unitNamed(c.text), c.unit) << "'" << c.text << "'";
    }
}

// One decision gives a time its unit: the unit written before the number
// or with it (glued or after a blank), else the definition's; two that
// differ, or a form the unit does not fit, refuse the line.
TEST(SpectrumTimes, ATimeTakesTheUnitItIsWrittenIn)
{
    // Three tables for one label that differ only in the definition's unit: none, so seconds;
    // milliseconds; and a clock.
    const std::string inSeconds = "source = \"line_label\"\nlabel = \"Live time\"\n";
    const std::string inMs = inSeconds + "unit = \"ms\"\n";
    const std::string inClock = inSeconds + "unit = \"hh:mm:ss\"\n";
    // The definition's unit applies only when the text gives none. In "Live time: 600 (98 % live)"
    // under ms the bracketed words are no unit, so 600 / 1000 gives 0.6 s, whereas "600 s" under
    // ms gives 600 s.
    const struct {
        const char* text;
        std::string table;
        Reading reading;
    } cases[] = {
        {"Live time: 600", inSeconds, seconds(600)},
        {"Live time: 600000", inMs, seconds(600)},
        {"Live time: 600 s", inMs, seconds(600)},
        {"Live time: 600s", inMs, seconds(600)},
        {"Live time: 600000ms", inSeconds, seconds(600)},
        {"Live time: 10 min", inSeconds, seconds(600)},
        {"Live time: 10min.", inSeconds, seconds(600)},
        {"Live time: 612300 ms", inSeconds, seconds(612.3)},
        {"Live time: 600 [s]", inMs, seconds(600)},
        {"Live time (min): 10", inSeconds, seconds(600)},
        {"Live time in minutes: 10", inMs, seconds(600)},
        {"Live time, ms: 600000", inSeconds, seconds(600)},
        {"Live time (s): 600 sec", inMs, seconds(600)},
        {"Live time: 00:10:00", inClock, seconds(600)},
        {"Live time (hh:mm:ss): 00:10:00", inMs, seconds(600)},
        {"Live time: 1:00:00 hh:mm:ss", inSeconds, seconds(3600)},
        {"Live time (mm:ss): 10:00.5", inSeconds, seconds(600.5)},
        {"Live time,600000,ms", inSeconds, seconds(600)},
        {"\"Live time\";\"10\";\"min\"", inSeconds, seconds(600)},
        {"Live time: 600 of 620 preset", inSeconds, seconds(600)},
        {"Live time: 600 (98 % live)", inMs, seconds(0.6)},
        // Refused, naming the line.
        {"Live time (s): 600000 ms", inSeconds, refused("Time with two units", 1)},
        {"Live time (min): 600s", inSeconds, refused("Time with two units", 1)},
        {"Live time: 600x", inSeconds, refused("Invalid time", 1)},
        {"Live time: 600%", inMs, refused("Invalid time", 1)},
        {"Live time: 1h30", inSeconds, refused("Invalid time", 1)},
        {"Live time: 600,5 s", inSeconds, refused("Invalid time", 1)},
        {"Live time: 3.5.1", inSeconds, refused("Invalid time", 1)},
        {"Live time: 10:00", inSeconds, refused("Invalid time", 1)},
        {"Live time: 600", inClock, refused("Invalid time", 1)},
        {"Live time (hh:mm:ss): 10:00", inSeconds, refused("Invalid time", 1)},
        {"Live time (hh:mm:ss): 00:10:60", inSeconds, refused("Invalid time", 1)},
        {"Live time: 00:10:00 min", inSeconds, refused("Invalid time", 1)},
        {"Live time: -600 s", inSeconds, refused("Invalid time", 1)},
        {"Live time: nan", inSeconds, refused("Invalid time", 1)},
        {"Live time: 1e999 s", inSeconds, refused("Invalid time", 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readingOf(c.text, c.table), c.reading) << c.text << " / " << c.table;
    }
}

// A label stands as words of their own; the number after it is the time.
TEST(SpectrumTimes, ALabelIsFoundAsWordsOfTheirOwn)
{
    // These tables carry no unit, so every number here reads in seconds.
    const auto labelled = [](const char* label) {
        return std::string("source = \"line_label\"\nlabel = \"") + label + "\"\n";
    };
    // `noTime` cases show a label that appears only inside other words, or misspelt, yields
    // nothing rather than a refusal.
    const struct {
        const char* text;
        const char* label;
        Reading reading;
    } cases[] = {
        {"Tilt: 7 deg\nLT: 600", "LT", seconds(600)},
        {"Bias volt: 100\nLT 600", "LT", seconds(600)},
        {"Start: 10:42:17\nInsert 3\nDetector port 2\nRT: 612.3", "RT", seconds(612.3)},
        {"LT=600;RT=612.3", "RT", seconds(612.3)},
        {"LT=600;RT=612.3", "LT", seconds(600)},
        {"lt=600", "LT", seconds(600)},
        {"\"LT\",600", "LT", seconds(600)},
        {"Tilt: 7\nStart: 10:42:17", "LT", noTime},
        {"Live times: 5\nLive time: 600", "Live time", seconds(600)},
        {"Live   time:600", "Live time", seconds(600)},
        {"Real time clock: 10:42:17\nReal time: 612.3", "Real time", seconds(612.3)},
        {"Live time (preset): 620\nLive time (s): 600", "Live time", seconds(600)},
        // A label that ends in a character of no word needs no boundary after it.
        {"Live time (s)600", "Live time (s)", seconds(600)},
        {"x#LT: 600", "#LT", seconds(600)},
        // Far into a line, in any letter case, after words that begin as it does.
        {"Detector 1 at 165 deg, lively, timed: LIVE TIME: 600", "Live time", seconds(600)},
        {"Detector 1 at 165 deg, lively, timed: lIvE\tTiMe = 600", "Live time", seconds(600)},
        {"0123456789 0123456789 Live time 600", "live TIME", seconds(600)},
        {"Dead time 2 %, Liv time 600", "Live time", noTime},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readingOf(c.text, labelled(c.label)), c.reading) << c.text << " / " << c.label;
    }
}

// A label's keys are its character least likely in a line of numbers, in
// both cases where a letter: where a text holds none of them, the label
// stands nowhere in it; where it stands, the text holds one.
TEST(SpectrumTimes, ALabelStandsOnlyWhereItsKeysDo)
{
    // `inNumbers` says whether the label's keys occur in the number line used below. Only then may
    // `mayStandIn` fail to rule the label out, as with "12" whose key "1" is in "1e3"; for " " the
    // keys are empty and it gives true.
    const struct {
        const char* label;
        const char* keys;
        bool inNumbers;  // the keys stand in "1e3 0x1f inf nan -5.5E+2"
    } labels[] = {
        {"Live time", "vV", false}, {"Real time", "mM", false}, {"RT", "rR", false},
        {"LT", "lL", false},        {"Elapsed", "lL", false},   {"#1", "#", false},
        {"12", "1", true},          {"\xB5s", "sS", false},     {"\xB5", "\xB5", false},
        {" ", "", true},
    };
    for (const auto& l : labels) {
        const SpectrumLabel label(l.label);
        EXPECT_EQ(label.keys(), l.keys) << l.label;
        // The label is moved 0 to 19 characters into the text and written both as given and in
        // capitals, so each of the three finders must locate it at any offset and in either case.
        for (std::size_t before = 0; before < 20; ++before) {
            for (const bool upper : {false, true}) {
                std::string written = l.label;
                for (char& c : written) {
                    c = upper ? ascii::toUpper(c) : c;
                }
                const std::string text = std::string(before, '7') + " " + written + " 600";
                EXPECT_TRUE(label.wordEndIn(text).has_value()) << text;
                EXPECT_TRUE(label.endIn(text).has_value()) << text;
                EXPECT_TRUE(label.mayStandIn(text)) << text;
                // The label's own characters are absent from this line except where `inNumbers`
                // says otherwise, so `mayStandIn` must answer exactly as `inNumbers` gives.
                const std::string numbers = std::string(before, '7') + " 1e3 0x1f inf nan -5.5E+2";
                EXPECT_EQ(label.mayStandIn(numbers), l.inNumbers) << numbers;
            }
        }
    }
}

// A line of many labels, no number after any, is looked at once.
TEST(SpectrumTimes, ManyLabelsOnOneLineHoldNoTime)
{
    const std::string table = "source = \"line_label\"\nlabel = \"LT\"\n";
    for (const std::string repeated : {"Live time (", "LT (", "LT:-", "LT ((", "LT in "}) {
        std::string line;
        // 20000 copies of a label with no number after it. Alone, such a line must give no time,
        // and it must not keep the real label on the next line from being read.
        for (int i = 0; i < 20000; ++i) {
            line += repeated;
        }
        // The first pattern begins "Li" and is searched as "Live time"; every other pattern holds
        // "LT".
        const std::string label = repeated[0] == 'L' && repeated[1] == 'i' ? "Live time" : "LT";
        const std::string labelTable = "source = \"line_label\"\nlabel = \"" + label + "\"\n";
        EXPECT_EQ(readingOf(line + "\n" + label + ": 600\n", labelTable), seconds(600)) << repeated;
        EXPECT_EQ(readingOf(line, labelTable), noTime) << repeated;
    }
    // After "LT:" a '-' followed by another label is no number, so the search goes on to the last
    // "LT", which has 600 after it.
    EXPECT_EQ(readingOf("LT:-LT:-LT: 600", table), seconds(600));
}

// The values after a marker are fields: a unit glued to one is its unit.
TEST(SpectrumTimes, MarkerValuesTakeTheirGluedUnit)
{
    const std::string marker = "source = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\nindex = 1\n";
    EXPECT_EQ(readingOf("$MEAS_TIM:\n600 612.3\n", marker), seconds(612.3));
    EXPECT_EQ(readingOf("$MEAS_TIM:\n600 612300\n", marker + "unit = \"ms\"\n"), seconds(612.3));
    // The "s" glued to 612.3 overrides the definition's ms; the glued "ms" on the first value does
    // not affect the value chosen.
    EXPECT_EQ(readingOf("$MEAS_TIM:\n600ms 612.3s\n", marker + "unit = \"ms\"\n"), seconds(612.3));
    // 10.2 min is 10.2 × 60 = 612 s.
    EXPECT_EQ(readingOf("$MEAS_TIM:\n600 10.2min\n", marker), seconds(612.0));
    // A comma as the decimal mark makes the field invalid; it is not read as 612.
    EXPECT_EQ(readingOf("$MEAS_TIM:\n600 612,3\n", marker), refused("Invalid time", 2));
    EXPECT_EQ(readingOf("$MEAS_TIM:\n600 612.3x\n", marker), refused("Invalid time", 2));
    // A word beside a value is another field, no unit of it.
    EXPECT_EQ(readingOf("$MEAS_TIM:\n600 min 612.3\n", marker), seconds(612.3));
}

} // namespace
} // namespace dorvane

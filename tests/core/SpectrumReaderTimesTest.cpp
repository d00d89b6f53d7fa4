#include "core/SpectrumReader.h"

#include "core/SpectrumReadError.h"
#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace dorvane {
namespace {

// Measuring times read from whole files, as a run reads a sample's spectrum:
// a header with the time lines, then two channels.
class SpectrumReaderTimesTest : public ::testing::Test {
protected:
    struct Reading {
        std::optional<double> realTime;
        std::optional<double> liveTime;
        std::string error;  // the path written as {}
    };

    // The file: the header, then "Channel Counts" and two pairs. The time
    // tables search line labels; `realKeys` and `liveKeys` add keys to them.
    Reading read(const std::string& header, const std::string& realLabel = "Real time",
                 const std::string& liveLabel = "Live time", const std::string& realKeys = "",
                 const std::string& liveKeys = "")
    {
        std::ofstream(path_, std::ios::binary) << header << "Channel Counts\n0 5\n1 6\n";
        const std::string definition =
            "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n"
            "[time.real]\nsource = \"line_label\"\nlabel = \"" + realLabel + "\"\n" + realKeys +
            "[time.live]\nsource = \"line_label\"\nlabel = \"" + liveLabel + "\"\n" + liveKeys;
        return readWith(definition);
    }

    Reading readWith(const std::string& definition)
    {
        Reading reading;
        try {
            const SpectrumData data = SpectrumReader::readWithDefinition(path_, toml::parse(definition));
            EXPECT_EQ(data.counts, (std::vector<double>{5.0, 6.0}));
            reading.realTime = data.realTime;
            reading.liveTime = data.liveTime;
        } catch (const SpectrumReadError& error) {
            reading.error = error.what();
            const std::size_t at = reading.error.find(path_);
            if (at != std::string::npos) {
                reading.error.replace(at, path_.size(), "{}");
            }
        }
        return reading;
    }

    testing::ScratchFolder scratch_;
    std::string path_ = (scratch_.path() / "spectrum.txt").string();
};

struct TimeFileCase {
    const char* name;
    std::string header;
    std::optional<double> realTime;
    std::optional<double> liveTime;
    std::string error;  // empty: the file reads
    std::string liveKeys = "";
};

void expectReading(const TimeFileCase& c, const std::optional<double>& realTime,
                   const std::optional<double>& liveTime, const std::string& error)
{
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
        EXPECT_EQ(realTime, c.realTime);
        EXPECT_EQ(liveTime, c.liveTime);
    }
}

// A unit after the number, spaced or glued to it, says what the number
// means: the time is converted from it, whatever unit the definition gives
// for numbers without one. A unit between the label and the number is read
// by the same rule; a number given two units, or glued to letters that name
// no unit, is refused naming its line.
TEST_F(SpectrumReaderTimesTest, AUnitInTheFileIsTheUnitOfItsNumber)
{
    const std::string inMs = "unit = \"ms\"\n";
    const std::vector<TimeFileCase> cases = {
        {"minutes after the number", "Real time: 612.3 s\nLive time: 10 min\n", 612.3, 600.0, ""},
        {"milliseconds after the number", "Real time: 612300 ms\nLive time: 600000 ms\n", 612.3, 600.0, ""},
        {"milliseconds glued", "Real time: 612300ms\nLive time: 600000ms\n", 612.3, 600.0, ""},
        {"seconds glued under a definition in ms", "Real time: 612.3s\nLive time: 600s\n", 612.3, 600.0, "", inMs},
        {"seconds spaced under a definition in ms", "Real time: 612.3 s\nLive time: 600 s\n", 612.3, 600.0, "",
         inMs},
        {"no unit under a definition in ms", "Real time: 612.3 s\nLive time: 600000\n", 612.3, 600.0, "", inMs},
        {"hours in words", "Real time: 1.5 hours\nLive time: 0.5 h\n", 5400.0, 1800.0, ""},
        {"short forms of units", "Real time: 612.3 secs\nLive time: 10 mins\n", 612.3, 600.0, ""},
        {"a unit closed by a point or a comma", "Real time: 612.3 sec.\nLive time: 10 min, preset 12 min\n", 612.3,
         600.0, ""},
        {"microseconds with the micro sign", "Real time: 612.3 s\nLive time: 600000000 \xC2\xB5s\n", 612.3, 600.0,
         ""},
        {"units in the next column", "\"Real time\",\"612.3\",\"s\"\nLive time,600000,ms\n", 612.3, 600.0, "",
         inMs},
        {"a unit in brackets after the number", "Real time: 612.3 [s]\nLive time: 600000 (ms)\n", 612.3, 600.0, ""},
        {"a unit between label and number in another unit", "Real time (ms): 612300\nLive time [min]: 10\n", 612.3,
         600.0, ""},
        {"the same unit before and after", "Real time (s): 612.3 s\nLive time: 600 s\n", 612.3, 600.0, ""},
        {"words after the unit", "Real time: 612.3 s\nLive time: 600 s (98.0 % live)\n", 612.3, 600.0, ""},
        {"words that name no unit after the number", "Real time: 612.3 Live time: 600 of 620 preset\n", 612.3,
         600.0, ""},
        {"two units for one number", "Real time: 612.3 s\nLive time (s): 600000 ms\n", std::nullopt, std::nullopt,
         "Time with two units in spectrum file: {} line 2"},
        {"letters glued to the number that name no unit", "Real time: 612.3 s\nLive time: 600x\n", std::nullopt,
         std::nullopt, "Invalid time in spectrum file: {} line 2"},
    };
    for (const TimeFileCase& c : cases) {
        const Reading reading = read(c.header, "Real time", "Live time", "", c.liveKeys);
        expectReading(c, reading.realTime, reading.liveTime, reading.error);
    }
}

// A time's number is a number by the rule of the data's counts: digits that a
// mark, a sign, a quote or a control byte breaks give no time of one unit,
// and the line is refused, never read as the digits before the break.
TEST_F(SpectrumReaderTimesTest, BrokenDigitsAreRefusedNamingTheLine)
{
    const std::vector<std::string> broken = {
        "6#00",  "6*00",          "6_00",           "6/00", "6%00", "6!00", "6@00", "6+00", "6'000 s", "60-0",
        "6$00 s", "6\x01" "00 s", std::string("6\0" "00", 4), std::string("\0" "600", 4), "6\x7F" "00",
    };
    for (const std::string& time : broken) {
        SCOPED_TRACE(time);
        const Reading reading = read("Real time: 612.3 s\nLive time: " + time + "\n");
        EXPECT_EQ(reading.error, "Invalid time in spectrum file: {} line 2");
    }
}

// After a marker line the values obey the same rule.
TEST_F(SpectrumReaderTimesTest, BrokenDigitsAfterAMarkerAreRefused)
{
    std::ofstream(path_, std::ios::binary) << "$MEAS_TIM:\n6#00 612\n$DATA:\n0 1\n5\n6\n";
    const std::string definition =
        "[data]\nlayout = \"count-only\"\nstart_value = \"$DATA:\"\nuse_range_line = true\n"
        "[time.live]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\n"
        "[time.real]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\nindex = 1\n";
    EXPECT_EQ(readWith(definition).error, "Invalid time in spectrum file: {} line 2");
}

// Numbers each with a unit, each unit smaller than the one before, add up;
// a word in the place of the unit that names none refuses the line instead of
// leaving the number in the definition's unit; the micro sign reads however
// the file's encoding writes it.
TEST_F(SpectrumReaderTimesTest, CompoundAndUnknownUnits)
{
    const std::vector<TimeFileCase> cases = {
        {"minutes and seconds", "Real time: 10 min 12 s\nLive time: 5 min 30 s\n", 612.0, 330.0, ""},
        {"hours and minutes", "Real time: 1 h 2 min\nLive time: 1 h 2 min 3 s\n", 3720.0, 3723.0, ""},
        {"glued parts", "Real time: 10min 12s\nLive time: 5min 30s\n", 612.0, 330.0, ""},
        {"a compound under a unit given before it", "Real time (min): 10 min 12 s\nLive time: 600 s\n", 612.0,
         600.0, ""},
        {"a last part without its unit", "Real time: 612.3 s\nLive time: 5 min 30\n", std::nullopt, std::nullopt,
         "Invalid time in spectrum file: {} line 2"},
        {"a larger unit after a smaller", "Real time: 612.3 s\nLive time: 30 s 5 min\n", std::nullopt, std::nullopt,
         "Invalid time in spectrum file: {} line 2"},
        {"kiloseconds", "Real time: 612.3 s\nLive time: 600 ks\n", std::nullopt, std::nullopt,
         "Unknown time unit \"ks\" in spectrum file: {} line 2"},
        {"days", "Real time: 612.3 s\nLive time: 10 d\n", std::nullopt, std::nullopt,
         "Unknown time unit \"d\" in spectrum file: {} line 2"},
        {"weeks", "Real time: 5 weeks\nLive time: 600 s\n", std::nullopt, std::nullopt,
         "Unknown time unit \"weeks\" in spectrum file: {} line 1"},
        {"an unknown unit in brackets", "Real time: 612.3 s\nLive time: 600 [ks]\n", std::nullopt, std::nullopt,
         "Unknown time unit \"[ks]\" in spectrum file: {} line 2"},
        {"an unknown unit glued", "Real time: 612.3 s\nLive time: 600ks\n", std::nullopt, std::nullopt,
         "Invalid time in spectrum file: {} line 2"},
        {"the micro sign in UTF-8", "Real time: 612.3 s\nLive time [\xC2\xB5s]: 600000000\n", 612.3, 600.0, ""},
        {"the micro sign in Latin-1", "Real time: 612.3 s\nLive time [\xB5s]: 600000000\n", 612.3, 600.0, ""},
        {"the Greek small mu", "Real time: 612.3 s\nLive time [\xCE\xBCs]: 600000000\n", 612.3, 600.0, ""},
        {"the Latin-1 micro sign after the number", "Real time: 612.3 s\nLive time: 600000000 \xB5s\n", 612.3,
         600.0, ""},
        {"the Greek small mu glued", "Real time: 612.3 s\nLive time: 600000000\xCE\xBCs\n", 612.3, 600.0, ""},
        {"another label after the number", "Real time: 612.3 Live time: 600\n", 612.3, 600.0, ""},
        {"a next time after the unit", "Real time: 612.3 s  Live time: 600 s\n", 612.3, 600.0, ""},
    };
    for (const TimeFileCase& c : cases) {
        const Reading reading = read(c.header);
        expectReading(c, reading.realTime, reading.liveTime, reading.error);
    }
}

// One label whose words '/' joins gives its numbers in their order.
TEST_F(SpectrumReaderTimesTest, ALabelSharedByTwoTimesReadsThemInOrder)
{
    const std::vector<TimeFileCase> cases = {
        {"a unit after the last", "Real/Live time: 612.3 / 600 s\n", 612.3, 600.0, ""},
        {"a unit before the numbers", "Real/Live time (s): 612.3/600\n", 612.3, 600.0, ""},
        {"a unit after each", "Real/Live time: 612.3 s / 10 min\n", 612.3, 600.0, ""},
        {"minutes for both", "Real/Live time: 10.5 / 10 min\n", 630.0, 600.0, ""},
        {"the other order", "Live/Real time = 600 / 612.3\n", 612.3, 600.0, ""},
        {"more numbers than labels", "Real/Live time: 612.3 / 600 / 5 s\n", std::nullopt, std::nullopt,
         "Invalid time in spectrum file: {} line 1"},
        {"fewer numbers than labels", "Real/Live time: 612.3 s\n", std::nullopt, std::nullopt,
         "Invalid time in spectrum file: {} line 1"},
        {"a date in the header", "Date: 2026/12/16\nReal time: 612.3 s\nLive time: 600 s\n", 612.3, 600.0, ""},
        {"a quantity over its unit", "Real time/s: 612.3\nLive time / ms: 600000\n", 612.3, 600.0, ""},
        {"a label shared with a word of no unit, one number", "Live time/preset: 620\nLive time: 600 s\n",
         std::nullopt, std::nullopt, "Invalid time in spectrum file: {} line 1"},
        {"blanks around the '/'", "Real / Live time: 612.3 / 600 s\n", 612.3, 600.0, ""},
        {"each label written whole", "Real time/Live time: 612.3/600 s\n", 612.3, 600.0, ""},
        {"each label written whole, blanks around the '/'", "Live time / Real time = 600 / 612.3\n", 612.3, 600.0,
         ""},
        {"words of every label before them", "Det 1 Real/Live time (s): 612.3/600\n", 612.3, 600.0, ""},
        // A unit of the shared label, wherever a time's unit is read, is that of each number.
        {"a clock unit before the numbers", "Real/Live time (hh:mm:ss): 00:10:12 / 00:10:00\n", 612.0, 600.0, ""},
        {"a clock unit in square brackets before the numbers", "Real/Live time [mm:ss] = 10:12.3/10:00\n", 612.3,
         600.0, ""},
        {"a clock unit before the numbers of labels written whole",
         "Real time/Live time (h:mm:ss): 0:10:12/0:10:00\n", 612.0, 600.0, ""},
        {"a clock unit after the last clock", "Real/Live time: 00:10:12 / 00:10:00 hh:mm:ss\n", 612.0, 600.0, ""},
        {"a clock unit in brackets after the last clock", "Real/Live time: 00:10:12 / 00:10:00 (hh:mm:ss)\n", 612.0,
         600.0, ""},
        {"the same clock unit before and after", "Real/Live time (hh:mm:ss): 00:10:12 / 00:10:00 hh:mm:ss\n",
         612.0, 600.0, ""},
        {"a clock unit before, then a unit of one number", "Real/Live time (hh:mm:ss): 00:10:12 / 600 s\n",
         std::nullopt, std::nullopt, "Time with two units in spectrum file: {} line 1"},
        {"a clock unit before one clock", "Real/Live time (hh:mm:ss): 00:10:12\n", std::nullopt, std::nullopt,
         "Invalid time in spectrum file: {} line 1"},
        {"a clock unit before three clocks", "Real/Live time (hh:mm:ss): 00:10:12 / 00:10:00 / 00:00:12\n",
         std::nullopt, std::nullopt, "Invalid time in spectrum file: {} line 1"},
        {"a clock unit before numbers of one part", "Real/Live time (hh:mm:ss): 612 / 600\n", std::nullopt,
         std::nullopt, "Invalid time in spectrum file: {} line 1"},
        {"clocks without a clock unit", "Real/Live time: 00:10:12 / 00:10:00\n", std::nullopt, std::nullopt,
         "Invalid time in spectrum file: {} line 1"},
        {"each label with its own unit", "Real time (s)/Live time (min): 612.3/10\n", 612.3, 600.0, ""},
        {"each label with its own clock unit", "Real time [hh:mm:ss]/Live time [mm:ss]: 00:10:12/10:00\n", 612.0,
         600.0, ""},
        {"a unit after a comma", "Real/Live time, ms: 612300 / 600000\n", 612.3, 600.0, ""},
        {"a unit in words", "Real/Live time in minutes: 10.5 / 10\n", 630.0, 600.0, ""},
        {"a quantity over its unit", "Real/Live time/ms: 612300 / 600000\n", 612.3, 600.0, ""},
        {"a quantity over its unit, blanks around the '/'", "Real / Live time / min = 10.5 / 10\n", 630.0, 600.0,
         ""},
        {"a unit glued to each", "Real/Live time: 612300ms / 10min\n", 612.3, 600.0, ""},
        {"a unit glued to the last", "Real/Live time: 612300 / 600000ms\n", 612.3, 600.0, ""},
        {"a unit glued to the last, words after it", "Real/Live time: 10.5 / 10min (98 % live)\n", 630.0, 600.0,
         ""},
        {"a unit before and another glued to the last", "Real/Live time (s): 612.3 / 600000ms\n", std::nullopt,
         std::nullopt, "Time with two units in spectrum file: {} line 1"},
        {"many words every label shares", "Detector 1 front (165 deg) Real/Live time of the measurement (s): 612.3/600\n",
         612.3, 600.0, ""},
        {"a label inside a longer word before the shared ones", "Detector xReal time Real/Live: 612.3/600\n",
         std::nullopt, std::nullopt, ""},
    };
    for (const TimeFileCase& c : cases) {
        const Reading reading = read(c.header);
        expectReading(c, reading.realTime, reading.liveTime, reading.error);
    }
    // A definition's label that is one word of a shared label is that label's place.
    const TimeFileCase oneWord{"labels of one word", "Real/Live time: 612.3 / 600 s\n", 612.3, 600.0, ""};
    const Reading reading = read(oneWord.header, "Real", "Live");
    expectReading(oneWord, reading.realTime, reading.liveTime, reading.error);
}

// A label is a word or words of its own: a short label does not match inside
// another word ("LT" in "Tilt" or "volt", "RT" in "port", "Start" or
// "Insert"), which lab headers hold above the times.
TEST_F(SpectrumReaderTimesTest, ALabelMatchesOnlyAsWholeWords)
{
    const std::vector<TimeFileCase> cases = {
        {"a tilt above the live time", "Tilt: 7 deg\nRT: 612.3\nLT: 600\n", 612.3, 600.0, ""},
        {"a port above the real time", "Detector port 2\nRT: 612.3\nLT: 600\n", 612.3, 600.0, ""},
        {"a start clock above the real time", "Start: 10:42:17\nRT: 612.3\nLT: 600\n", 612.3, 600.0, ""},
        {"a voltage and an insert above the times", "Bias volt: 100\nInsert 3\nRT: 612.3 s\nLT: 600 s\n", 612.3,
         600.0, ""},
        {"labels in other letter case and quoted", "\"rt\",612.3\n\"lt\",600\n", 612.3, 600.0, ""},
        {"labels inside words only", "Tilt: 7\nStart: 10:42:17\n", std::nullopt, std::nullopt, ""},
    };
    for (const TimeFileCase& c : cases) {
        const Reading reading = read(c.header, "RT", "LT");
        expectReading(c, reading.realTime, reading.liveTime, reading.error);
    }
}

// A time written as hours, minutes and seconds reads when a unit says which
// part is which; two times on one line, parted by a semicolon or a comma,
// both read.
TEST_F(SpectrumReaderTimesTest, ClocksWithTheirUnitAndTimesOnOneLineRead)
{
    const std::vector<TimeFileCase> cases = {
        {"hours, minutes and seconds", "Real time (hh:mm:ss): 00:10:12.3\nLive time (hh:mm:ss): 00:10:00\n", 612.3,
         600.0, ""},
        {"the clock's unit after it", "Real time: 00:10:12.3 (hh:mm:ss)\nLive time: 0:10:00 h:mm:ss\n", 612.3,
         600.0, ""},
        {"minutes and seconds", "Real time [mm:ss]: 10:12.3\nLive time (mm:ss): 10:00\n", 612.3, 600.0, ""},
        {"hours and minutes", "Real time: 612.3 s\nLive time (hh:mm): 01:30\n", 612.3, 5400.0, ""},
        {"a clock of other parts than its unit", "Real time: 612.3 s\nLive time (hh:mm:ss): 10:00\n", std::nullopt,
         std::nullopt, "Invalid time in spectrum file: {} line 2"},
        {"minutes beyond an hour", "Real time: 612.3 s\nLive time (hh:mm:ss): 00:61:00\n", std::nullopt,
         std::nullopt, "Invalid time in spectrum file: {} line 2"},
        {"a clock without its unit", "Real time: 612.3 s\nLive time: 00:10:00\n", std::nullopt, std::nullopt,
         "Invalid time in spectrum file: {} line 2"},
        {"a clock and a unit of seconds", "Real time: 612.3 s\nLive time (s): 00:10:00\n", std::nullopt,
         std::nullopt, "Invalid time in spectrum file: {} line 2"},
        {"short labels after a semicolon", "LT=600;RT=612.3\n", 612.3, 600.0, ""},
        {"short labels after a semicolon and a blank", "LT=600; RT=612.3 s\n", 612.3, 600.0, ""},
        {"labels after a comma", "Live time=600,Real time=612.3\n", 612.3, 600.0, ""},
    };
    for (const TimeFileCase& c : cases) {
        const bool shortLabels = std::string(c.name).find("short labels") != std::string::npos;
        const Reading reading = read(c.header, shortLabels ? "RT" : "Real time", shortLabels ? "LT" : "Live time");
        expectReading(c, reading.realTime, reading.liveTime, reading.error);
    }
}

// A label repeated all along one long line, no number after any of it, is
// no time; the time after the last one is.
TEST_F(SpectrumReaderTimesTest, ALabelRepeatedAlongALongLineIsSearchedOnce)
{
    std::string line;
    for (int i = 0; i < 100000; ++i) {
        line += "Live time (";
    }
    Reading reading = read(line + "\nReal time: 612.3 s\n");
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.realTime, 612.3);
    EXPECT_EQ(reading.liveTime, std::nullopt);
    reading = read(line + " Live time: 600 s\nReal time: 612.3 s\n");
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.liveTime, 600.0);
    // Many words '/' joins, after many words every label would share, none of them a label.
    std::string joined = "Detector";
    for (int i = 0; i < 100000; ++i) {
        joined += " a";
    }
    joined += " Real";
    for (int i = 0; i < 100000; ++i) {
        joined += "/Live";
    }
    reading = read(joined + ": 1\nReal time: 612.3 s\nLive time: 600 s\n");
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.realTime, 612.3);
    EXPECT_EQ(reading.liveTime, 600.0);
}

// The numbers after a marker line take their unit from the number too.
TEST_F(SpectrumReaderTimesTest, MarkerValuesTakeTheUnitGluedToThem)
{
    std::ofstream(path_, std::ios::binary) << "$MEAS_TIM:\n600000ms 612.3s\n$DATA:\n0 1\n5\n6\n";
    const std::string definition =
        "[data]\nlayout = \"count-only\"\nstart_value = \"$DATA:\"\nuse_range_line = true\n"
        "[time.live]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\nunit = \"ms\"\n"
        "[time.real]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\nindex = 1\nunit = \"ms\"\n";
    const Reading reading = readWith(definition);
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.liveTime, 600.0);
    EXPECT_EQ(reading.realTime, 612.3);
}

} // namespace
} // namespace dorvane

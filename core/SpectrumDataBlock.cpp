#include "core/SpectrumDataBlock.h"

#include "core/ParserDefinitionKeys.h"
#include "core/SpectrumDataChoice.h"
#include "core/SpectrumDataReading.h"
#include "core/SpectrumFields.h"
#include "core/SpectrumLineReader.h"
#include "core/SpectrumReadError.h"
#include "core/SpectrumReader.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace dorvane {

SpectrumDataBlock::Rules SpectrumDataBlock::rules(const toml::table& dataTable, const toml::table* timeTable,
                                                  const std::string& defaultStartMode)
{
    Rules rules;
    rules.startMode =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(dataTable, "start_mode").value_or(defaultStartMode));
    rules.startValue = ParserDefinitionKeys::stringKey(dataTable, "start_value").value_or("");
    rules.startLabel = SpectrumLabel(SpectrumFields::trim(rules.startValue));
    rules.separator =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(dataTable, "separator").value_or("whitespace"));
    rules.delimiter = SpectrumFields::delimiterOf(rules.separator);
    rules.endMarker = ParserDefinitionKeys::stringKey(dataTable, "end_marker").value_or("");
    rules.stopOnBlank = ParserDefinitionKeys::booleanKey(dataTable, "stop_on_blank").value_or(false);
    rules.stopOnNonNumeric = ParserDefinitionKeys::booleanKey(dataTable, "stop_on_non_numeric").value_or(true);
    rules.channelColumn = ParserDefinitionKeys::integerKey(dataTable, "channel_column").value_or(0);
    rules.countsColumn = ParserDefinitionKeys::integerKey(dataTable, "counts_column").value_or(1);
    if (timeTable != nullptr) {
        for (const char* which : {"real", "live"}) {
            if (std::optional<SpectrumTimeLine> time = SpectrumTimeLine::of((*timeTable)[which].as_table())) {
                rules.times.push_back(std::move(*time));
            }
        }
    }
    rules.timeKeysTell = !rules.times.empty();
    for (const SpectrumTimeLine& time : rules.times) {
        rules.timeKeysTell = rules.timeKeysTell && !time.keys().empty();
        for (const char key : time.keys()) {
            rules.timeKeys[static_cast<unsigned char>(key)] = true;
        }
    }
    return rules;
}

bool SpectrumDataBlock::Rules::holdsTimeLine(std::string_view line, std::string_view previous) const
{
    return std::any_of(times.begin(), times.end(), [line, previous](const SpectrumTimeLine& time) {
        return time.roleOf(line, previous) != SpectrumTimeLine::Role::None;
    });
}

SpectrumLines::Position SpectrumDataBlock::firstDataLine(const SpectrumLines& lines, const Rules& rules,
                                                        const std::string& path)
{
    if (rules.startMode == "immediate") {
        return lines.begin();
    }
    SpectrumLines::Line line;
    for (SpectrumLines::Position at = lines.begin(); lines.read(at, line); at = line.next) {
        if (lineStartsData(SpectrumFields::trim(line.text), rules)) {
            return line.next;
        }
    }
    throw SpectrumReadError("No line starts the data (start_mode = \"" + rules.startMode + "\", start_value = \"" +
                            rules.startValue + "\") in spectrum file: " + path);
}

bool SpectrumDataBlock::lineStartsData(std::string_view trimmedLine, const Rules& rules)
{
    if (rules.startValue.empty()) {
        return false;
    }
    if (rules.startMode == "marker") {
        return trimmedLine == rules.startValue;
    }
    if (rules.startMode == "label") {
        // A header written with other spacing ("Channel   Counts", "Channel\tCounts") holds the label too.
        return rules.startLabel.endIn(trimmedLine).has_value();
    }
    return false;
}

std::size_t SpectrumDataBlock::checkedChannel(double channel, const std::string& path, std::size_t lineIndex)
{
    // NaN fails every comparison, so the test is written to let only sound values through.
    if (!(channel >= 0.0 && channel <= SpectrumReader::maxChannel)) {
        throw SpectrumReadError("Channel number out of range in spectrum file: " + path +
                                SpectrumLines::lineSuffix(lineIndex));
    }
    return static_cast<std::size_t>(channel);
}

// The walk over the data part: each line is read once for what it is
// (SpectrumLineReader), counted into the blocks and runs that decide which
// block holds the data (SpectrumDataChoice), and read into the counts, with
// what is refused, while its block may hold them (SpectrumDataReading).
// Rows of counts are stored as they come; pairs from the line where their
// block turns out to hold the data, its lines before that being read again.
// Once a start line's data are known, the walk ends: no line after decides
// anything about them, but for one that goes on with them. Where the data
// start at the first line, it goes on to the file's end, measuring the
// blocks after the data.
class SpectrumDataBlock::Reader {
public:
    using Line = SpectrumLines::Line;
    using Position = SpectrumLines::Position;
    using Reading = SpectrumLineReader::Reading;
    using Ending = SpectrumLineReader::Ending;
    using Outcome = SpectrumDataChoice::Outcome;

    Reader(const SpectrumLines& lines, const Rules& rules, const std::string& path, const Numbering& numbering,
           std::vector<double>& counts)
        : m_lines(lines), m_path(path), m_rowsOfCounts(numbering.implicit), m_rows(counts),
          m_lineReader(rules, numbering.implicit, m_rows),
          m_choice(rules, numbering.implicit, numbering.stopBound.has_value()),
          m_reading(lines, rules, path, numbering, m_lineReader, m_rows)
    {
        m_rows.bound = numbering.stopBound;
    }

    void read(Position first)
    {
        if (!m_lineReader.usable()) {
            return;
        }
        m_reading.begin(first);
        Line line;
        std::optional<Line> before;  // the last line that is not blank, outside a block
        std::string_view previous;   // the line right before
        for (Position at = first; m_lines.read(at, line); at = line.next) {
            const std::string_view text = m_lineReader.textOf(line.text);
            // Rows of counts are stored as they come while their block may hold the data.
            const bool storing = m_rowsOfCounts && !m_reading.blockFailed() && !m_choice.holdsData();
            const Reading reading = m_lineReader.classify(text, previous, storing);
            previous = line.text;
            // The end marker, and a blank line the definition stops on, end a block as any line that ends
            // data; an end marker before any data line leaves the data part empty.
            if (reading.ending == Ending::Marker || (reading.ending == Ending::Blank && m_choice.inBlock())) {
                if (m_choice.inBlock() ? endBlock(line, reading.ending) : !m_choice.firstBlockStart()) {
                    break;
                }
                before = reading.ending == Ending::Blank ? std::nullopt : std::optional<Line>(line);
                continue;
            }
            if (text.empty()) {
                continue;
            }
            if (reading.ending == Ending::None) {
                take(line, text, reading, before);
                if (m_reading.rangeFilled()) {
                    break;
                }
                if (!m_choice.inBlock()) {
                    // A time line before a block is no spoiled first data line.
                    before = reading.timeLine ? std::nullopt : std::optional<Line>(line);
                }
                continue;
            }
            // Before a block, a line that would end data is header.
            if (m_choice.inBlock() && endBlock(line, reading.ending)) {
                break;
            }
            before = line;
        }
        if (m_choice.inBlock()) {
            endBlock(std::nullopt, Ending::None);
        }
        finish();
    }

private:
    // A line that ends no data, within a block or before one.
    void take(const Line& line, std::string_view text, const Reading& reading, const std::optional<Line>& before)
    {
        if (reading.named) {
            m_firstNamed = m_firstNamed.value_or(line);
        }
        if (!m_choice.inBlock()) {
            if (reading.shape == SpectrumLineReader::Shape::None) {
                if (reading.likeData && !m_firstLikeData) {
                    m_firstLikeData = line;
                }
                return;
            }
            // The line right before may be the first data line, spoiled.
            m_choice.startBlock(line, before,
                                before && SpectrumLineReader::mayStandForData(m_lineReader.textOf(before->text), false));
            m_reading.enterBlock(before);
        }
        if (reading.shape == SpectrumLineReader::Shape::None) {
            m_choice.passOver(SpectrumLineReader::mayStandForData(text, reading.timeLine));
        } else if (const std::optional<SpectrumDataChoice::Run> run =
                       m_choice.track(line, reading.shape, m_lineReader.signatureOf(reading), reading.counts)) {
            // The block holds the data in the form of `run`: read again from its start to this line in that form.
            m_reading.forgetRefusals();
            m_lineReader.adopt(run->shape, m_lineReader.textOf(run->first.text), run->signature, m_lines,
                               m_choice.block().start.at, line.at.index + 1);
            if (m_rowsOfCounts) {
                m_reading.startRows();
            }
            m_reading.readAgain(m_choice.block(), line.at.index + 1);
            return;
        }
        // Rows are stored as they come; refused only if this block turns out to be the data.
        if (m_choice.settled() || (m_rowsOfCounts && !m_choice.holdsData())) {
            m_reading.takeOrDefer(line, text, reading, m_choice.block());
        }
    }

    // Ends the block being read; true when the data are known.
    bool endBlock(const std::optional<Line>& end, Ending ending)
    {
        const SpectrumDataChoice::Ended ended = m_choice.endBlock(end, ending);
        if (ended.formChange) {
            m_reading.defer(std::make_exception_ptr(m_reading.formChangeError(*ended.formChange)),
                            ended.formChange->at.index);
        }
        if (ended.dropped && m_rowsOfCounts) {
            m_reading.startRows();
        }
        return ended.dataKnown;
    }

    void finish()
    {
        const Outcome outcome = m_choice.outcome();
        switch (outcome.kind) {
            case Outcome::Kind::Held:
                m_reading.makeFinal();
                m_reading.finish(outcome.block, m_choice.firstBlockStart());
                if (outcome.open) {
                    // Neither block holds the data; where data that go on are cut apart among them, that is
                    // what is wrong in the file.
                    m_reading.refuseCutData(outcome.block.start.at, outcome.openEnd ? outcome.openEnd->at.index + 1
                                                                                     : static_cast<std::size_t>(-1));
                    throw SpectrumReadError("Two blocks of data lines could each be the spectrum in spectrum file: " +
                                            m_path + SpectrumLines::lineSuffix(outcome.open->first.at.index) +
                                            " and" + SpectrumLines::lineSuffix(outcome.open->second.at.index));
                }
                return;
            case Outcome::Kind::Read:
                readBlock(outcome.block);
                return;
            case Outcome::Kind::None:
                break;
        }
        // No line of the file is shaped like a data line.
        if (m_firstLikeData) {
            throw m_lineReader.likeDataError(*m_firstLikeData, m_path);
        }
        if (m_firstNamed) {
            throw SpectrumReadError("A name before the channel in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(m_firstNamed->at.index));
        }
        m_reading.refuseShortRange();
    }

    // No block read as the data as it came: it is `block`, read whole now.
    void readBlock(const SpectrumDataChoice::Block& block)
    {
        if (block.tie) {
            throw m_reading.formChangeError(*block.tie);
        }
        const SpectrumDataChoice::Run& best = block.best;
        const std::size_t end = block.end ? block.end->at.index : static_cast<std::size_t>(-1);
        m_lineReader.adopt(best.shape, m_lineReader.textOf(best.first.text), best.signature, m_lines, block.start.at,
                           end);
        m_reading.startRows();
        m_reading.readAgain(block, end);
        m_reading.makeFinal();
        m_reading.finish(block, m_choice.firstBlockStart());
    }

    const SpectrumLines& m_lines;
    const std::string& m_path;
    bool m_rowsOfCounts;
    SpectrumLineReader::Rows m_rows;
    SpectrumLineReader m_lineReader;
    SpectrumDataChoice m_choice;
    SpectrumDataReading m_reading;
    std::optional<Line> m_firstLikeData;  // before any block
    std::optional<Line> m_firstNamed;     // the first line with the columns after a name
};

void SpectrumDataBlock::read(const SpectrumLines& lines, const Rules& rules, const std::string& path,
                             const Numbering& numbering, SpectrumLines::Position first, std::vector<double>& counts)
{
    Reader(lines, rules, path, numbering, counts).read(first);
}

} // namespace dorvane

#include "core/SpectrumDataReading.h"

#include "config/CLocaleNumber.h"
#include "core/SpectrumReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace dorvane {

using Ending = SpectrumLineReader::Ending;
using RowRefusal = SpectrumLineReader::RowRefusal;

SpectrumDataReading::SpectrumDataReading(const SpectrumLines& lines, const SpectrumDataBlock::Rules& rules,
                                         const std::string& path, const SpectrumDataBlock::Numbering& numbering,
                                         SpectrumLineReader& lineReader, SpectrumLineReader::Rows& rows)
    : m_lines(lines), m_rules(rules), m_path(path), m_numbering(numbering), m_lineReader(lineReader), m_rows(rows),
      m_rowsOfCounts(numbering.implicit)
{
}

void SpectrumDataReading::begin(Position first)
{
    m_firstIndex = first.index;
    // The range line says where the counts are: no later block may take their place.
    m_final = m_numbering.stopBound.has_value();
    if (!m_rowsOfCounts) {
        return;
    }
    startRows();
    // Rows of one count each, the commonest, get their room at once:
    // growing by doubling would move every count read so far again and
    // again, and hold up to twice the room.
    if (!m_numbering.stopBound) {
        m_rows.counts.reserve(
            std::min(m_lines.linesAboutFrom(first), static_cast<std::size_t>(SpectrumReader::maxChannel) + 1));
    }
}

SpectrumDataReading::Reading SpectrumDataReading::classify(const Line& line, std::string_view previous)
{
    return m_lineReader.classify(m_lineReader.textOf(line.text), previous);
}

void SpectrumDataReading::defer(std::exception_ptr refusal, std::size_t lineIndex)
{
    // The first line refused is the one named.
    if (!m_deferred || lineIndex < m_deferredLine) {
        m_deferred = std::move(refusal);
        m_deferredLine = lineIndex;
    }
    m_blockFailed = true;
}

void SpectrumDataReading::forgetRefusals()
{
    m_deferred = nullptr;
    m_deferredLine = 0;
    m_blockFailed = false;
}

void SpectrumDataReading::refuseDeferred() const
{
    if (m_deferred) {
        std::rethrow_exception(m_deferred);
    }
}

void SpectrumDataReading::readAgain(const Block& block, std::size_t endIndex)
{
    startReading();
    m_previousLine = block.before;
    Line line;
    // A block begins with a data-shaped line, which no marker's values line is.
    std::string_view previous;
    for (Position at = block.start.at; at.index < endIndex && m_lines.read(at, line); at = line.next) {
        const std::string_view text = m_lineReader.textOf(line.text);
        const Reading reading = m_lineReader.classify(text, previous, m_rowsOfCounts);
        previous = line.text;
        if (!text.empty()) {
            takeOrDefer(line, text, reading, block);
        }
    }
}

// The reading of the data from their block's start, as it begins.
void SpectrumDataReading::startReading()
{
    m_rows.counts.clear();
    m_given.clear();
    m_lastChannel.reset();
    m_rows.next = m_numbering.firstChannel;
    m_rows.lastLineCounts = 0;
    m_rangeFilled = false;
    m_firstData.reset();
    m_likeDataSince.reset();
    m_otherFormSince.reset();
    m_pendingSince.reset();
    m_brokenSince.reset();
    m_pending = 0;
    m_afterData = false;
    m_leadingRows = 0;
    m_leadingNext = m_numbering.firstChannel;
}

void SpectrumDataReading::startRows()
{
    m_lineReader.setLeadingRows(false);
    m_leadingRuledOut = false;
    forgetRefusals();
    startReading();
}

// One line of the data's block that ends no data, read in the data's form.
void SpectrumDataReading::take(const Line& line, std::string_view text, const Reading& reading, const Block& block)
{
    if (reading.timeLine) {
        // The definition's own time line stands for no data line, nor right before one.
        m_previousLine.reset();
        return;
    }
    const bool rightAfterData = m_afterData;
    m_afterData = false;
    // A cell the data's columns passed over as no line's is filled: where that makes it a data line's,
    // the columns are counted again and the data read again.
    if (reading.fillsPassedCell && m_lineReader.passCellsAgain(m_lines, block.start.at, line.at.index + 1)) {
        readAgain(block, line.at.index + 1);
        return;
    }
    if (reading.data) {
        if (m_otherFormSince) {
            throw formChangeError(*m_otherFormSince);
        }
        if (m_likeDataSince) {
            throw likeDataError(*m_likeDataSince);
        }
        if (m_rowsOfCounts) {
            if (!m_firstData) {
                refuseSpoiledStart(reading);
            }
            if (reading.refusal != RowRefusal::None) {
                throw rowError(reading, line.at.index);
            }
            if ((m_lineReader.leadingRows() || !m_leadingRuledOut) && followRows(line, reading, block)) {
                return;
            }
            m_rangeFilled = m_numbering.stopBound && m_rows.next >= *m_numbering.stopBound;
        } else {
            if (m_firstData) {
                refuseMissingChannels(reading);
            } else {
                refuseSpoiledStart(reading);
            }
            store(reading, m_firstData ? m_firstData->at : line.at, line.at.index);
        }
        if (!m_firstData) {
            m_firstData = line;
        }
        if (m_pending != 0) {
            m_pending = 0;
            m_pendingSince.reset();
            m_brokenSince.reset();
        }
        m_afterData = true;
        m_previousLine = line;
        return;
    }
    m_previousLine = line;
    if (reading.emptyCell) {
        throw likeDataError(line);
    }
    if (!m_firstData) {
        return;
    }
    if (reading.broken && !m_brokenSince) {
        m_brokenSince = line;
    }
    ++m_pending;
    if (!m_pendingSince) {
        m_pendingSince = line;
    }
    if (reading.otherForm) {
        if (m_otherFormSince) {
            throw formChangeError(*m_otherFormSince);
        }
        if (rightAfterData) {
            m_otherFormSince = line;
        }
        return;
    }
    if (m_rowsOfCounts ? standsForCounts(text, reading) : reading.likeData) {
        if (!m_rowsOfCounts && namesNextChannel(reading) &&
            (reading.countMissing || reading.count.kind == SpectrumField::Kind::PartlyNumber)) {
            throw likeDataError(line);
        }
        m_likeDataSince = m_likeDataSince.value_or(line);
    }
}

// Rows of counts begin with the channel of their first count when the
// first two rows and every later one do so (the channel "0" before the
// first row's counts, "8" before the next one's after eight counts): once
// two do, the block is read again so; once one does not, it is read as
// bare counts again. True when the block has been read again.
bool SpectrumDataReading::followRows(const Line& line, const Reading& reading, const Block& block)
{
    if (m_lineReader.leadingRows()) {
        if (!reading.leadingBroken) {
            return false;
        }
        m_lineReader.setLeadingRows(false);
        m_leadingRuledOut = true;
        readAgain(block, line.at.index + 1);
        return true;
    }
    if (m_leadingRuledOut) {
        return false;
    }
    // A first row of a channel and one count may as well be two counts.
    const SpectrumField& first = reading.channel;
    const std::size_t fewestCounts = m_leadingRows == 0 ? 3 : 2;
    if (reading.channelGiven || reading.counts < fewestCounts || first.kind != SpectrumField::Kind::Number ||
        first.value != m_leadingNext) {
        m_leadingRuledOut = true;
        return false;
    }
    m_leadingNext = first.value + static_cast<double>(reading.counts - 1);
    if (++m_leadingRows < 2) {
        return false;
    }
    m_lineReader.setLeadingRows(true);
    readAgain(block, line.at.index + 1);
    return true;
}

// The line right before the first data line is a spoiled data line
// when it begins like one naming the channel before the first one, or
// when it is a data line that cannot be read (a broken one: "0 5#", "--0
// 12"), among rows of counts one of as many fields ("12*", "--12 47 84
// ...", not "2026-12-01 10:00:00").
void SpectrumDataReading::refuseSpoiledStart(const Reading& first)
{
    if (!m_previousLine) {
        return;
    }
    const std::string_view previousText = m_lineReader.textOf(m_previousLine->text);
    // The line before it is no time line: it is known to be none.
    const Reading before = m_lineReader.classify(previousText, {});
    // The first line after the start line is the first row, and so are
    // counts with a comment after them right before the rows: a row with
    // a comment ("12 ; peak", "12 counts", "12 13 # Ch0") is refused, its
    // counts never moved.
    if (m_rowsOfCounts && before.likeData && before.channel.kind == SpectrumField::Kind::Number &&
        ((m_rules.startMode != "immediate" && m_previousLine->at.index == m_firstIndex) ||
         m_lineReader.commentAfterCounts(previousText))) {
        throw likeDataError(*m_previousLine);
    }
    if (!before.likeData) {
        return;
    }
    const bool spoiled =
        m_rowsOfCounts ? before.broken && before.counts == first.counts
                       : before.broken || (wholeChannel(first) && wholeChannel(before) &&
                                           std::trunc(before.channel.value) + 1.0 == std::trunc(first.channel.value));
    if (spoiled) {
        throw likeDataError(*m_previousLine);
    }
}

// Lines between two data lines stand for the channels missing between
// them, as many as they could hold.
inline void SpectrumDataReading::refuseMissingChannels(const Reading& reading)
{
    if (m_lastChannel && missingChannels(static_cast<double>(*m_lastChannel), m_pending, reading)) {
        throw missingError(*m_pendingSince, static_cast<double>(*m_lastChannel));
    }
}

// Whether `pending` lines between the data line of channel `last` and
// this one could hold the channels missing between them.
bool SpectrumDataReading::missingChannels(double last, std::size_t pending, const Reading& reading)
{
    if (pending == 0 || !wholeChannel(reading)) {
        return false;
    }
    const double channel = std::trunc(reading.channel.value);
    return channel > last + 1.0 && channel <= last + 1.0 + static_cast<double>(pending);
}

// The first line standing where channels after `last` are missing: a
// spoiled data line, or a line that is none.
SpectrumReadError SpectrumDataReading::missingError(const Line& standing, double last)
{
    if (classify(standing, {}).likeData) {
        return likeDataError(standing);
    }
    return SpectrumReadError("Channel " + std::to_string(static_cast<std::uint64_t>(last) + 1) +
                             " missing in spectrum file: " + m_path + SpectrumLines::lineSuffix(standing.at.index));
}

// Among rows of counts, a line that is none but begins like one, or holds
// a digit elsewhere ("x10"), could stand for counts.
bool SpectrumDataReading::standsForCounts(std::string_view text, const Reading& reading) const
{
    return reading.likeData || SpectrumLineReader::mayStandForData(text, reading.timeLine);
}

bool SpectrumDataReading::wholeChannel(const Reading& reading)
{
    return reading.channel.kind == SpectrumField::Kind::Number && !reading.channel.outOfRange &&
           std::isfinite(reading.channel.value);
}

bool SpectrumDataReading::namesNextChannel(const Reading& reading) const
{
    return m_lastChannel && reading.channel.beginsAsNumber() &&
           std::trunc(reading.channel.value) == static_cast<double>(*m_lastChannel) + 1.0;
}

// Stores a pair data line's count at its channel.
void SpectrumDataReading::store(const Reading& reading, Position first, std::size_t lineIndex)
{
    const std::size_t channel = channelOf(reading, lineIndex);
    const double count = checkedCount(reading.count, lineIndex);
    if (channel == m_given.size()) {
        m_given.push_back(false);
    } else if (channel > m_given.size()) {
        m_given.resize(channel + 1, false);
    }
    // Two lines for one channel mean a file put together wrongly;
    // keeping either count would hide that.
    if (m_given[channel]) {
        throw SpectrumReadError("Channel " + std::to_string(channel) + " given twice in spectrum file: " + m_path +
                                SpectrumLines::lineSuffix(lineIndex) + ", first given on" +
                                SpectrumLines::lineSuffix(firstLineGiving(channel, first, lineIndex)));
    }
    m_given[channel] = true;
    SpectrumDataBlock::storeCountAt(m_rows.counts, channel, count);
    m_lastChannel = channel;
}

// The data line from `first` on, before line `before`, that gives `channel`.
std::size_t SpectrumDataReading::firstLineGiving(std::size_t channel, Position first, std::size_t before)
{
    Line line;
    // The first data line is no marker's values line.
    std::string_view previous;
    for (Position at = first; at.index < before && m_lines.read(at, line); at = line.next) {
        const Reading reading = classify(line, previous);
        previous = line.text;
        if (reading.data && channelOf(reading, line.at.index) == channel) {
            return line.at.index;
        }
    }
    return before;
}

std::size_t SpectrumDataReading::channelOf(const Reading& reading, std::size_t lineIndex) const
{
    return SpectrumDataBlock::checkedChannel(reading.channel.outOfRange ? std::nan("") : reading.channel.value, m_path,
                                             lineIndex);
}

double SpectrumDataReading::checkedCount(const SpectrumField& count, std::size_t lineIndex) const
{
    if (!SpectrumLineReader::validCount(count)) {
        throw SpectrumReadError("Invalid counts in spectrum file: " + m_path + SpectrumLines::lineSuffix(lineIndex));
    }
    return count.value;
}

SpectrumReadError SpectrumDataReading::rowError(const Reading& row, std::size_t lineIndex) const
{
    const std::string where = " in spectrum file: " + m_path + SpectrumLines::lineSuffix(lineIndex);
    switch (row.refusal) {
        case RowRefusal::ChannelNotTheirs:
            return SpectrumReadError("Channel " +
                                     cLocaleNumberText(row.channel.outOfRange ? std::nan("") : row.channel.value) +
                                     ": before the counts of channel " +
                                     std::to_string(static_cast<std::uint64_t>(row.storedFrom)) + where);
        case RowRefusal::PastLimit:
            return SpectrumReadError("Channel number out of range" + where);
        case RowRefusal::InvalidCount:
        case RowRefusal::None:
            break;
    }
    return SpectrumReadError("Invalid counts" + where);
}

SpectrumReadError SpectrumDataReading::formChangeError(const Line& line) const
{
    return SpectrumReadError("Data lines change their form in spectrum file: " + m_path +
                             SpectrumLines::lineSuffix(line.at.index));
}

void SpectrumDataReading::finish(const Block& block, const std::optional<Line>& firstBlockStart)
{
    // The first line refused is the one named: a cut before the data's block comes before what it refuses.
    if (firstBlockStart) {
        refuseCutData(firstBlockStart->at, block.start.at.index);
    }
    refuseDeferred();
    // A data line that cannot be read is never dropped, last as elsewhere.
    if (m_brokenSince) {
        throw likeDataError(*m_brokenSince);
    }
    if (block.end && dataContinueAfter(*block.end, block.ending, dataEnd(), m_pending)) {
        throw continuedError(*block.end);
    }
    refuseShortRange();
}

void SpectrumDataReading::refuseShortRange() const
{
    if (m_numbering.stopBound && !m_rangeFilled) {
        throw SpectrumReadError("Fewer counts than the range line gives in spectrum file: " + m_path +
                                SpectrumLines::lineSuffix(m_numbering.rangeLine));
    }
}

void SpectrumDataReading::refuseCutData(Position from, std::size_t endIndex)
{
    std::optional<DataEnd> last;   // of the last data line, until a line after it ends data
    std::optional<Line> standing;  // since then: the first line (rows: that could stand for counts)
    std::size_t after = 0;
    // Of the last data line of another form than the data's, until a line after it ends data: cut short
    // blocks of one form are as cut as the data.
    std::optional<DataEnd> lastOther;
    std::size_t afterOther = 0;
    Line line;
    std::string_view previous;
    for (Position at = from; at.index < endIndex && m_lines.read(at, line); at = line.next) {
        const std::string_view text = m_lineReader.textOf(line.text);
        const Reading reading = m_lineReader.classify(text, previous);
        previous = line.text;
        const Ending ending = reading.ending;
        if ((text.empty() && ending != Ending::Blank) || reading.timeLine) {
            continue;
        }
        if (reading.data) {
            if (last && standing) {
                if (m_rowsOfCounts) {
                    throw likeDataError(*standing);
                }
                if (last->channel && missingChannels(*last->channel, after, reading)) {
                    throw missingError(*standing, *last->channel);
                }
            }
            last = dataEndOf(reading);
            standing.reset();
            after = 0;
            lastOther.reset();
            continue;
        }
        if (ending != Ending::None) {
            if ((last && dataContinueAfter(line, ending, *last, after)) ||
                (lastOther && dataContinueAfter(line, ending, *lastOther, afterOther))) {
                throw continuedError(line);
            }
            last.reset();
            lastOther.reset();
            continue;
        }
        if (reading.shape != SpectrumLineReader::Shape::None) {
            lastOther = dataEndOf(reading);
            lastOther->shape = reading.shape;
            if (const std::string* signature = m_lineReader.signatureOf(reading)) {
                lastOther->signature = *signature;
            }
            afterOther = 0;
        } else {
            ++afterOther;
        }
        if (!last) {
            continue;
        }
        ++after;
        if (!standing && (!m_rowsOfCounts || standsForCounts(text, reading))) {
            standing = line;
        }
    }
}

SpectrumDataReading::DataEnd SpectrumDataReading::dataEnd() const
{
    DataEnd end;
    if (m_lastChannel) {
        end.channel = static_cast<double>(*m_lastChannel);
    }
    end.rowCounts = m_rows.lastLineCounts;
    end.nextChannel = m_rows.next;
    return end;
}

SpectrumDataReading::DataEnd SpectrumDataReading::dataEndOf(const Reading& reading) const
{
    DataEnd end;
    if (!m_rowsOfCounts && wholeChannel(reading)) {
        end.channel = std::trunc(reading.channel.value);
    }
    end.rowCounts = reading.counts;
    end.nextChannel = reading.channel.value + static_cast<double>(reading.counts);
    return end;
}

// Whether the first data line after `endedAt`, before any section title,
// goes on with data that end as `last` says; `between` lines that are
// not blank stand between them and `endedAt`. The end marker and a blank
// line the definition stops on stand for no data line: after them, a data
// line that names a channel goes on with the data where it names the very
// one they stopped before, past more such lines and lines of no data; bare
// counts never do.
bool SpectrumDataReading::dataContinueAfter(const Line& endedAt, Ending ending, const DataEnd& last,
                                            std::size_t between)
{
    if (ending == Ending::None) {
        return false;
    }
    const bool definitionsEnd = ending == Ending::Marker || ending == Ending::Blank;
    // Data lines of another form than the data's: the first line of any form is the one that may go on.
    const bool ownForm = last.shape != SpectrumLineReader::Shape::None;
    ++between;
    Line line;
    std::string_view previous = endedAt.text;
    for (Position at = endedAt.next; m_lines.read(at, line); at = line.next) {
        const std::string_view text = m_lineReader.textOf(line.text);
        const Reading reading = m_lineReader.classify(text, previous);
        previous = line.text;
        if (reading.ending == Ending::Title ||
            (!definitionsEnd && (reading.ending == Ending::Marker || reading.ending == Ending::Blank))) {
            return false;
        }
        if (text.empty() || reading.timeLine) {
            continue;
        }
        if (ownForm ? reading.shape == SpectrumLineReader::Shape::None : !reading.data) {
            ++between;
            continue;
        }
        if (ownForm && (reading.shape != last.shape || (reading.shape == SpectrumLineReader::Shape::Labelled &&
                                                        *m_lineReader.signatureOf(reading) != last.signature))) {
            return false;
        }
        if (!m_rowsOfCounts) {
            if (!last.channel || !wholeChannel(reading)) {
                return false;
            }
            const double channel = std::trunc(reading.channel.value);
            if (definitionsEnd) {
                return channel == *last.channel + 1.0;
            }
            return channel > *last.channel && channel <= *last.channel + 1.0 + static_cast<double>(between);
        }
        if (reading.channelGiven) {
            return reading.channel.value == last.nextChannel;
        }
        // Bare counts show no channel: after the definition's own end, a total is as likely as more counts.
        return !definitionsEnd && ending != Ending::Title && reading.counts == last.rowCounts;
    }
    return false;
}

SpectrumReadError SpectrumDataReading::continuedError(const Line& endedAt) const
{
    return SpectrumReadError("Data lines follow the line that ends the data in spectrum file: " + m_path +
                             SpectrumLines::lineSuffix(endedAt.at.index));
}

} // namespace dorvane

#include "core/SpectrumLineReader.h"

#include "core/SpectrumReader.h"
#include "core/species/AsciiClass.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

namespace {

// A line that titles a part of the file: a line in square brackets
// ("[Calibration]", "[DATA1,8 ]"), or words that end in ':' ("$ROI:",
// "ROIs:"). What follows it is another part, whatever its numbers. A
// comment ("# detector reset") titles nothing.
bool isSectionTitle(std::string_view line, char delimiter)
{
    if (line.size() < 2) {
        return false;
    }
    if (line.front() == '[' && line.back() == ']') {
        return true;
    }
    return line.back() == ':' && (line.front() == '$' || ascii::isAlpha(line.front())) &&
           !SpectrumFields::holdNumber(line, delimiter);
}

} // namespace

SpectrumLineReader::SpectrumLineReader(const SpectrumDataBlock::Rules& rules, bool rowsOfCounts, Rows& rows)
    : m_rules(rules), m_rowsOfCounts(rowsOfCounts), m_rows(rows)
{
    if (rowsOfCounts) {
        return;
    }
    // A negative column names no field: no line is a data line.
    m_usable = rules.channelColumn >= 0 && rules.countsColumn >= 0;
    m_channelColumn = static_cast<std::size_t>(std::max(rules.channelColumn, 0LL));
    m_countColumn = static_cast<std::size_t>(std::max(rules.countsColumn, 0LL));
    m_lastColumn = std::max(m_channelColumn, m_countColumn);
}

SpectrumLineReader::Reading SpectrumLineReader::classify(std::string_view text, std::string_view previous, bool store)
{
    const Ending unread = endingUnread(text);
    // The definition's time lines come first: its values after a marker are no counts, its marker no title.
    const bool timeLine = unread == Ending::None && !text.empty() && !m_rules.times.empty() &&
                          m_rules.isTimeLine(text, previous);
    Reading reading = unread != Ending::None || text.empty() || timeLine ? Reading{} : readFields(text, store);
    reading.timeLine = timeLine;
    if (reading.ending == Ending::None && !timeLine && !text.empty()) {
        reading.shape = shapeOf(text, reading);
    }
    reading.ending = unread != Ending::None || reading.data || timeLine || text.empty() ? unread
                                                                                        : endingRead(text, reading);
    return reading;
}

// What ends data among lines read that are no data lines: a section
// title, and a line without numbers where the definition stops on one.
SpectrumLineReader::Ending SpectrumLineReader::endingRead(std::string_view text, const Reading& reading) const
{
    if (isSectionTitle(text, m_rules.delimiter)) {
        return Ending::Title;
    }
    if (m_rules.stopOnNonNumeric && !reading.anyNumber && !SpectrumFields::holdNumber(text, m_rules.delimiter)) {
        return Ending::Words;
    }
    return Ending::None;
}

SpectrumLineReader::Reading SpectrumLineReader::readFields(std::string_view line, bool store)
{
    SpectrumFields cursor(line, m_rules.delimiter);
    std::string_view text;
    if (!cursor.next(text)) {
        return Reading{};
    }
    const SpectrumField first = SpectrumField::of(text);
    if (first.beginsAsNumber()) {
        if (m_rowsOfCounts) {
            return readCounts(first, cursor, line, store);
        }
        Reading reading = readPlain(line, first, cursor);
        reading.beginsWithNumber = true;
        return reading;
    }
    return m_form == Form::Labelled ? readLabelled(text, cursor) : Reading{};
}

// The shape of a line: the form of a data line it has, whatever the data's
// form. A labelled one's signature is the data's, or, for another form,
// m_signature until the next line is classified.
inline SpectrumLineReader::Shape SpectrumLineReader::shapeOf(std::string_view text, Reading& reading)
{
    if (m_rowsOfCounts) {
        return reading.data ? Shape::Counts : Shape::None;
    }
    if (reading.data && m_form == Form::Labelled) {
        return Shape::Labelled;
    }
    if (reading.beginsWithNumber) {
        return reading.plainShape ? Shape::Plain : Shape::None;
    }
    SpectrumField channel;
    const WordLine kind = wordLine(text, &m_signature, &channel);
    reading.named = kind == WordLine::Named;
    if (kind != WordLine::Labelled) {
        return Shape::None;
    }
    // Its own channel, by which data lines of its form are followed across a line that ends data; one
    // like a data line of the data's keeps the channel it was read with.
    if (!reading.likeData) {
        reading.channel = channel;
    }
    return Shape::Labelled;
}

// A plain pair line, from its first field on (the cursor past it): its
// fields are the columns. Among labelled data lines it is none, but a data
// line of the other form.
inline SpectrumLineReader::Reading SpectrumLineReader::readPlain(std::string_view line, const SpectrumField& first,
                                                          SpectrumFields& cursor) const
{
    // Under a separator that is a character, every separator parts a
    // column: an empty cell stands for its column ("0,,12"), but for the
    // cells the data's columns pass over. A line whose own numbers make a
    // data line is of the plain form whatever its empty cells.
    const bool cells = m_rules.delimiter != '\0';
    Reading reading = cells ? readCells(line, Cells::Data) : readColumns(first, cursor);
    reading.plainShape = reading.data || (cells && readCells(line, Cells::Numbers).data);
    if (m_form == Form::Labelled) {
        reading.otherForm = reading.plainShape;
        reading.data = false;
        reading.likeData = false;
        reading.broken = false;
        reading.fillsPassedCell = false;
    }
    return reading;
}

namespace {

// A pair line like a data line whose channel and count are numbers, one
// written wrongly, the other whole.
bool brokenPair(const SpectrumLineReader::Reading& reading)
{
    return reading.likeData && reading.channel.beginsAsNumber() && reading.count.beginsAsNumber() &&
           (reading.channel.kind == SpectrumField::Kind::Number || reading.count.kind == SpectrumField::Kind::Number);
}

// The columns of a plain line as `next` gives its fields after the first:
// every column up to the last one read holds a number at its start, an
// empty one (where a delimiter parts them) only where it is not read.
template <typename Next>
SpectrumLineReader::Reading readColumnsWith(const SpectrumField& first, Next next, std::size_t channelColumn,
                                            std::size_t countColumn, std::size_t lastColumn)
{
    SpectrumLineReader::Reading reading;
    reading.anyNumber = true;
    std::string_view text = first.text;
    SpectrumField field = first;
    std::size_t column = 0;
    bool ended = false;
    for (;;) {
        const bool read = column == channelColumn || column == countColumn;
        // An empty column is no word: one that is not read may stand among the columns.
        if (!field.beginsAsNumber() && !(text.empty() && !read)) {
            reading.emptyCell = text.empty() && read;
            reading.emptyColumn = column;
            break;
        }
        reading.partlyNumber = reading.partlyNumber || field.kind == SpectrumField::Kind::PartlyNumber;
        if (column == channelColumn) {
            reading.channel = field;
        }
        if (column == countColumn) {
            reading.count = field;
        }
        if (column == lastColumn) {
            break;
        }
        ++column;
        if (!next(text)) {
            ended = true;
            break;
        }
        field = SpectrumField::of(text);
    }
    const bool allColumns = column == lastColumn && !ended && field.beginsAsNumber();
    reading.data = allColumns && reading.channel.kind == SpectrumField::Kind::Number &&
                   reading.count.kind == SpectrumField::Kind::Number;
    reading.likeData = !reading.data && reading.channel.beginsAsNumber();
    reading.broken = brokenPair(reading);
    reading.countMissing = ended && column <= countColumn;
    return reading;
}

} // namespace

SpectrumLineReader::Reading SpectrumLineReader::readColumns(const SpectrumField& first, SpectrumFields& cursor) const
{
    return readColumnsWith(first, [&cursor](std::string_view& text) { return cursor.next(text); },
                           m_channelColumn, m_countColumn, m_lastColumn);
}

SpectrumLineReader::Reading SpectrumLineReader::readCells(std::string_view line, Cells cells) const
{
    SpectrumFields cursor(line, m_rules.delimiter, true);
    std::size_t cell = 0;
    bool fillsPassedCell = false;
    const auto next = [&](std::string_view& text) {
        while (cursor.next(text)) {
            const std::size_t at = cell++;
            const bool passed = cells == Cells::Numbers ? text.empty() : passedCell(at);
            if (!passed) {
                return true;
            }
            fillsPassedCell = fillsPassedCell || !text.empty();
        }
        return false;
    };
    std::string_view first;
    if (!next(first)) {
        return Reading{};
    }
    Reading reading = readColumnsWith(SpectrumField::of(first), next, m_channelColumn, m_countColumn, m_lastColumn);
    reading.fillsPassedCell = fillsPassedCell;
    return reading;
}

// A labelled line compared with the labelled data lines' fields.
SpectrumLineReader::Reading SpectrumLineReader::readLabelled(std::string_view firstText, SpectrumFields& cursor) const
{
    Reading reading;
    std::size_t position = 0;
    std::size_t numbers = 0;
    bool matches = true;
    for (std::string_view text = firstText;; ++position) {
        if (position >= m_labels.size()) {
            matches = false;
            break;
        }
        const LabelField& label = m_labels[position];
        if (label.number) {
            const SpectrumField field = SpectrumField::of(text);
            reading.anyNumber = reading.anyNumber || field.beginsAsNumber();
            if (numbers == m_channelColumn) {
                reading.channel = field;
            }
            if (numbers == m_countColumn) {
                reading.count = field;
            }
            ++numbers;
            if (field.kind != SpectrumField::Kind::Number) {
                reading.partlyNumber = field.kind == SpectrumField::Kind::PartlyNumber;
                matches = false;
                break;
            }
        } else if (text != label.text) {
            matches = false;
            break;
        }
        if (!cursor.next(text)) {
            matches = position + 1 == m_labels.size();
            reading.countMissing = position < m_countPosition;
            break;
        }
    }
    reading.data = matches;
    reading.likeData = !matches && position >= m_channelPosition && reading.channel.beginsAsNumber();
    reading.broken = brokenPair(reading);
    return reading;
}

// What a line that begins with a word is: the shape of a labelled data
// line (its fields words and whole numbers, the columns read among its
// numbers, each number after a label), a line with the columns after a
// name, or neither. A labelled line's signature, which tells its words and
// where its numbers stand, goes to `signature`, its number in the channel's
// column to `channel`.
SpectrumLineReader::WordLine SpectrumLineReader::wordLine(std::string_view line, std::string* signature,
                                                          SpectrumField* channel) const
{
    signature->clear();
    std::size_t numbers = 0;
    bool countLabelled = false;
    bool everyNumberLabelled = true;
    SpectrumFields cursor(line, m_rules.delimiter);
    std::optional<SpectrumField> previous;
    for (std::string_view text; cursor.next(text);) {
        const SpectrumField field = SpectrumField::of(text);
        if (field.kind == SpectrumField::Kind::PartlyNumber || (!previous && field.beginsAsNumber())) {
            return WordLine::Other;
        }
        const bool number = field.kind == SpectrumField::Kind::Number;
        if (number) {
            const bool labelled = previous && previous->isLabel();
            everyNumberLabelled = everyNumberLabelled && labelled;
            if (numbers == m_countColumn) {
                countLabelled = labelled;
            }
            if (numbers == m_channelColumn) {
                *channel = field;
            }
        }
        numbers += number ? 1 : 0;
        // A number is a mark, a word its length and its text: no two shapes share a signature.
        if (number) {
            signature->push_back('#');
        } else {
            const auto length = static_cast<std::uint32_t>(text.size());
            signature->push_back('w');
            signature->append(reinterpret_cast<const char*>(&length), sizeof length);
            signature->append(text);
        }
        previous = field;
    }
    if (numbers <= m_lastColumn) {
        return WordLine::Other;
    }
    if (!countLabelled) {
        return WordLine::Named;
    }
    // A number right after a number is no column of a labelled line: "ROI 1: 100 110" is a region.
    return everyNumberLabelled ? WordLine::Labelled : WordLine::Other;
}

// A row of counts: every field a count, but for the channel of its first
// count before them. The counts of a row go to the next channels as they
// are met; those of a line that turns out to be none are taken back.
SpectrumLineReader::Reading SpectrumLineReader::readCounts(const SpectrumField& first, SpectrumFields& cursor,
                                                           std::string_view line, bool store)
{
    Reading reading;
    reading.anyNumber = true;
    reading.channel = first;
    std::vector<double>& counts = m_rows.counts;
    const std::size_t sizeBefore = counts.size();
    const double nextBefore = m_rows.next;
    const std::optional<double>& bound = m_rows.bound;
    bool allNumbers = true;
    bool storing = store;
    std::optional<double> prefix;
    bool badCount = false;
    bool pastLimit = false;
    SpectrumField field = first;
    std::string_view text;
    bool more = cursor.next(text);
    const bool closed = first.kind == SpectrumField::Kind::Number && first.text.back() == ':';
    if (m_leading && !closed) {
        reading.leadingBroken = !more || first.kind != SpectrumField::Kind::Number || first.value != m_rows.next;
        storing = storing && !reading.leadingBroken;
    }
    if (more && (closed || (m_leading && first.kind == SpectrumField::Kind::Number))) {
        prefix = first.outOfRange ? std::nan("") : first.value;
        reading.channelGiven = true;
        // Counts after a channel that is not theirs would be stored shifted.
        storing = storing && *prefix == m_rows.next;
        field = SpectrumField::of(text);
        more = cursor.next(text);
    }
    if (storing && line.size() > longLine) {
        // A long line may hold many counts: they get their room at once,
        // not by the doubling that would hold them twice over, and a line
        // of more counts than a spectrum may hold stores none. Room for
        // one line alone would move every count of the lines before it
        // again for each long line: past the room there is, it at least
        // doubles.
        std::size_t fields = 0;
        SpectrumFields all(line, m_rules.delimiter);
        for (std::string_view piece; all.next(piece);) {
            ++fields;
        }
        const double end = m_rows.next + static_cast<double>(fields - (prefix ? 1 : 0));
        if (!bound && end > SpectrumReader::maxChannel + 1.0) {
            pastLimit = true;
            storing = false;
        } else {
            const auto room = static_cast<std::size_t>(std::min(end, bound.value_or(end)));
            if (room > counts.capacity()) {
                counts.reserve(std::max(room, 2 * counts.capacity()));
            }
        }
    }
    reading.allBeginAsNumbers = true;
    for (;;) {
        allNumbers = allNumbers && field.kind == SpectrumField::Kind::Number;
        reading.allBeginAsNumbers = reading.allBeginAsNumbers && field.beginsAsNumber();
        reading.wholeNumbers += field.kind == SpectrumField::Kind::Number ? 1 : 0;
        reading.partlyNumber = reading.partlyNumber || field.kind == SpectrumField::Kind::PartlyNumber;
        ++reading.counts;
        // From a field that is no count on, the line is only looked at.
        storing = storing && allNumbers;
        if (storing && !(bound && m_rows.next >= *bound)) {
            if (m_rows.next > SpectrumReader::maxChannel) {
                // No count is stored past the limit: the line is refused once known to be a data line.
                pastLimit = true;
                storing = false;
            } else {
                badCount = badCount || !validCount(field);
                SpectrumDataBlock::storeCountAt(counts, static_cast<std::size_t>(m_rows.next), field.value);
                m_rows.next += 1.0;
            }
        }
        if (!more) {
            break;
        }
        field = SpectrumField::of(text);
        more = cursor.next(text);
    }
    reading.data = allNumbers;
    reading.likeData = !allNumbers;
    reading.broken = reading.likeData && reading.allBeginAsNumbers && (reading.counts == 1 || reading.wholeNumbers > 0);
    if (!store) {
        return reading;
    }
    if (!reading.data) {
        counts.resize(sizeBefore);
        m_rows.next = nextBefore;
        return reading;
    }
    if (reading.leadingBroken) {
        return reading;
    }
    reading.storedFrom = nextBefore;
    if (prefix && *prefix != nextBefore) {
        reading.refusal = RowRefusal::ChannelNotTheirs;
    } else if (pastLimit) {
        reading.refusal = RowRefusal::PastLimit;
    } else if (badCount) {
        reading.refusal = RowRefusal::InvalidCount;
    }
    m_rows.lastLineCounts = reading.counts;
    return reading;
}

void SpectrumLineReader::adopt(Shape shape, std::string_view first, const std::string& signature,
                               const SpectrumLines& lines, SpectrumLines::Position from, std::size_t endIndex)
{
    m_passedCells = 0;
    if (shape == Shape::Plain) {
        m_form = Form::Plain;
        passCellsAgain(lines, from, endIndex);
    } else if (shape == Shape::Labelled) {
        adoptLabelled(first);
        m_adoptedSignature = signature;
    }
}

bool SpectrumLineReader::passCellsAgain(const SpectrumLines& lines, SpectrumLines::Position from,
                                        std::size_t endIndex)
{
    const std::uint64_t before = m_passedCells;
    m_passedCells = 0;
    if (m_rules.delimiter == '\0') {
        return before != 0;
    }
    // Every delimiter parts a column, but a column read that no line of
    // the data fills is none: the columns count the cells after it, as
    // the lines' own numbers do ("0,,5" in every line, a tab before
    // every line).
    const std::uint64_t filled = filledCells(lines, from, endIndex);
    std::size_t column = 0;
    for (std::size_t cell = 0; cell < 64 && column <= m_lastColumn; ++cell) {
        const bool read = column == m_channelColumn || column == m_countColumn;
        if (read && (filled >> cell & 1u) == 0) {
            m_passedCells |= std::uint64_t{1} << cell;
        } else {
            ++column;
        }
    }
    return m_passedCells != before;
}

std::uint64_t SpectrumLineReader::filledCells(const SpectrumLines& lines, SpectrumLines::Position from,
                                              std::size_t endIndex)
{
    std::uint64_t filled = 0;
    Line line;
    for (SpectrumLines::Position at = from; at.index < endIndex && lines.read(at, line); at = line.next) {
        const std::string_view text = textOf(line.text);
        if (text.empty() || !(readCells(text, Cells::Data).data || readCells(text, Cells::Numbers).data)) {
            continue;
        }
        SpectrumFields cursor(text, m_rules.delimiter, true);
        std::size_t cell = 0;
        for (std::string_view piece; cell < 64 && cursor.next(piece); ++cell) {
            filled |= piece.empty() ? 0u : std::uint64_t{1} << cell;
        }
    }
    return filled;
}

void SpectrumLineReader::adoptLabelled(std::string_view line)
{
    m_form = Form::Labelled;
    m_labels.clear();
    SpectrumFields cursor(line, m_rules.delimiter);
    for (std::string_view text; cursor.next(text);) {
        m_labels.push_back(LabelField{SpectrumField::of(text).kind == SpectrumField::Kind::Number, text});
    }
    std::size_t seen = 0;
    for (std::size_t position = 0; position < m_labels.size(); ++position) {
        if (!m_labels[position].number) {
            continue;
        }
        if (seen == m_channelColumn) {
            m_channelPosition = position;
        }
        if (seen == m_countColumn) {
            m_countPosition = position;
        }
        ++seen;
    }
}

bool SpectrumLineReader::commentAfterCounts(std::string_view text) const
{
    SpectrumFields cursor(text, m_rules.delimiter);
    std::size_t counts = 0;
    for (std::string_view field; cursor.next(field); ++counts) {
        if (SpectrumField::of(field).kind != SpectrumField::Kind::Number) {
            return counts > 0 && (field.front() == '#' || field.front() == ';' || field.substr(0, 2) == "//");
        }
    }
    return false;
}

bool SpectrumLineReader::mayStandForData(std::string_view text, bool timeLine)
{
    return !timeLine && std::any_of(text.begin(), text.end(), ascii::isDigit);
}

SpectrumReadError SpectrumLineReader::likeDataError(const Line& line, const std::string& path)
{
    const Reading reading = readFields(textOf(line.text), false);
    const std::string what = reading.emptyCell ? "Empty cell in column " + std::to_string(reading.emptyColumn)
                             : reading.partlyNumber ? "Invalid number"
                                                    : "Invalid counts";
    return SpectrumReadError(what + " in spectrum file: " + path + SpectrumLines::lineSuffix(line.at.index));
}

} // namespace dorvane

#include "core/SpectrumDataBlock.h"

#include "config/CLocaleNumber.h"
#include "core/ParserDefinitionKeys.h"
#include "core/SpectrumField.h"
#include "core/SpectrumFields.h"
#include "core/SpectrumLabel.h"
#include "core/SpectrumReadError.h"
#include "core/SpectrumReader.h"
#include "core/species/AsciiClass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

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

// The fewest channels a measured spectrum has. A run of data lines this long
// is a spectrum; fewer lines of one shape in a row may be a header ("Detector:
// 1 Angle: 165", "Peak: 1 Ch: 310 Area: 5000").
constexpr double spectrumChannels = 16.0;

// How many times longer than an earlier block's a run in a later block must
// be for that block to hold the data, the earlier one a header.
constexpr double headerRatio = 4.0;

} // namespace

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
    return rules;
}

bool SpectrumDataBlock::Rules::isTimeLine(std::string_view line, std::string_view previous) const
{
    return std::any_of(times.begin(), times.end(), [line, previous](const SpectrumTimeLine& time) {
        return time.roleOf(line, previous) != SpectrumTimeLine::Role::None;
    });
}

std::optional<SpectrumLines::Position> SpectrumDataBlock::firstDataLine(const SpectrumLines& lines,
                                                                      const Rules& rules)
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
    return std::nullopt;
}

bool SpectrumDataBlock::lineStartsData(std::string_view trimmedLine, const Rules& rules)
{
    if (rules.startMode == "immediate") {
        return true;
    }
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

void SpectrumDataBlock::storeCountAt(std::vector<double>& counts, std::size_t channel, double value)
{
    // Channels mostly come in order, each one past the last.
    if (channel == counts.size()) {
        counts.push_back(value);
        return;
    }
    if (channel > counts.size()) {
        counts.resize(channel + 1, 0.0);
    }
    counts[channel] = value;
}

// The data part of a file begins after the start line (at the first line
// when the data start at once). Each rule is made in one place:
//
// What a data line is (readLine). A field is a number when all of it is
// one, or a number closed by one ':', ',' or ';' ("12:", "0,"); "100,5" and
// "5keV" are only partly numbers. A line that begins with a number is a
// plain line: its fields are the columns, every column up to the last one
// read holds a number at its start ("0 12,300 10" read in columns 0 and 2),
// and the columns read are numbers; under a delimiter every delimiter parts
// a column ("0,,12" read in columns 0 and 2), and an empty cell in a column
// read ("9,,509") refuses the line. A count-only line is read whole: all its fields are
// counts, but for the channel of its first count before them, closed by ':'
// ("8: 542 12 ...") or, when every row of the data begins so, plain ("0 1
// 941 ...", "8 542 ..."); so a line with a word beside its number ("2048
// channels", "12345 total counts") is never one. A line that begins with a
// word is a labelled line (pairs only): its fields are words and whole
// numbers, its numbers are the columns, and its count follows a label, a
// word or a number closed by ':' ("Ch: 12 Counts: 340", "Channel 12 Counts
// 340", "Channel 12: 340", "Channel 12 = 340", "Ch: 12 Counts: 340 cts"); its
// form is its words, which later data lines repeat. So "ROI 10 20" (its
// count follows a number) and "Live time: 600 s" (one number) are no data
// lines.
//
// What a line is (classify), the one rule every walk asks: a line that ends
// data (the end marker, a blank line where the definition stops on one, a
// line "-1", a section title ("[Calibration]", "[DATA1,8 ]", "$ROI:",
// "ROIs:"), a line without numbers where the definition stops on one), a
// data line of the data's form, one that begins like one, one of the other
// form, the definition's own time line (never a spoiled data line), or a
// header or footer line. The end marker and a blank line the definition
// stops on end the data part: no line after them is read.
//
// Where the data are (read, track, endBlock, finishHeld), found by one walk
// over the data part. From the first line shaped like a data line of either
// form, lines fall into blocks that the lines ending data part; lines before
// a block's first such line are header. A run is data lines of one form in a
// row (one line of another form does not part it, two in a row do; a
// spoiled line counts for the run after it). The first block whose run
// reaches a spectrum's channels (16) is read as the data as it comes; once
// it ends, the blocks after it are only measured. A later block with a run four times the
// longest of the block read as the data takes its place, whatever that
// one's length: the blocks before it were header tables; and so does, in
// one block, a run of another form four times the run whose form the data
// were read in. Two blocks with a spectrum's run, neither four times the
// other's, leave the data open: the file is refused naming the first line of
// both, unless the definition says which: the data start after its start
// line (the first block) or end at its end marker (the block it ends).
// Where no block holds a spectrum's run, the data are the first block,
// unless a later one holds a run four times as long as its longest.
// Refusals of the block read as the data wait until it is known to hold
// them.
//
// The data's form (track): the form of the longest run of their block. A
// second form as long, or one with a spectrum's run of its own in the data's
// block and more than a quarter of the data's run, is refused naming the
// first line of its run: the data change their form.
//
// What stands around the data (dataContinueAfter, refuseDataBefore): a data
// line that goes on with them after the line that ended them, before any
// other section title, refuses that line. It goes on with them when it names
// a channel after the last one read, no further than the lines between could
// have held, or, in rows of bare counts, when it holds as many counts as the
// last row (after a section title, bare counts belong to that section). The
// blocks before the data's are header, but data lines of the data's form in
// them that go on across a line that ends data, or stand apart for missing
// channels, are refused as in the data.
//
// Refused, naming the line: a data line whose count is not a number of zero
// or more or whose channel cannot be an index, a channel given twice, a
// channel before counts that is not theirs; a line that begins like a data
// line (its channel or first count stands where a data line has it) but is
// none, when a data line follows it, when it names the channel after the
// last one read without a readable count (a cut last line), when it stands
// right before the first data line naming the channel before it (a spoiled
// first line), or when the file has no data line; among rows of counts, a
// line with a number that is no row, when a row follows it, and a line
// right after the start line that begins with a count but is no row ("12 ;
// peak", "12 counts"): its count is never dropped; lines that stand
// where channels are missing between two data lines, as many as could hold
// them; a file without data lines whose lines hold the columns after a name
// ("RBS 0 12"); and a plain line that would be a data line right after a
// labelled data line, when a data line or another such plain line follows
// it (the last one is a footer). Other lines among the data ("Live time: 580
// s" among pairs, labelled lines among plain ones) are passed over.
class SpectrumDataBlock::Reader {
public:
    using Line = SpectrumLines::Line;
    using Position = SpectrumLines::Position;

    Reader(const SpectrumLines& lines, const Rules& rules, const std::string& path, const Numbering& numbering,
           std::vector<double>& counts)
        : m_lines(lines), m_rules(rules), m_path(path), m_numbering(numbering), m_counts(counts)
    {
        if (numbering.implicit) {
            return;
        }
        // A negative column names no field: no line is a data line.
        m_usable = rules.channelColumn >= 0 && rules.countsColumn >= 0;
        m_channelColumn = static_cast<std::size_t>(std::max(rules.channelColumn, 0LL));
        m_countColumn = static_cast<std::size_t>(std::max(rules.countsColumn, 0LL));
        m_lastColumn = std::max(m_channelColumn, m_countColumn);
    }

    // Reads the data part from line `first` on into the counts. Lines are
    // read once as a rule: pairs from the line where their block turns out
    // to hold the data, its lines before that being read again, and rows of
    // counts as they come; a file whose data hold no spectrum's run is read
    // again in its data's block.
    void read(Position first)
    {
        if (!m_usable) {
            return;
        }
        m_firstIndex = first.index;
        // The range line says where the counts are: no later block may take their place.
        m_final = m_numbering.stopBound.has_value();
        if (m_numbering.implicit) {
            startRows();
            // Rows of one count each, the commonest, get their room at once:
            // growing by doubling would move every count read so far again
            // and again, and hold up to twice the room.
            if (!m_numbering.stopBound) {
                m_counts.reserve(
                    std::min(m_lines.linesAboutFrom(first), static_cast<std::size_t>(SpectrumReader::maxChannel) + 1));
            }
        }
        Line line;
        std::optional<Line> before;  // the last line that is not blank, outside a block
        for (Position at = first; m_lines.read(at, line); at = line.next) {
            const std::string_view text = textOf(line.text);
            // Rows of counts are stored as they come while their block may hold the data.
            const Reading reading = classify(text, m_numbering.implicit && !m_blockFailed && !m_data);
            if (reading.ending == Ending::Marker || (reading.ending == Ending::Blank && m_inBlock)) {
                if (m_inBlock) {
                    endBlock(line, reading.ending);
                }
                break;
            }
            if (text.empty()) {
                continue;
            }
            if (reading.ending == Ending::None) {
                take(line, text, reading, before);
                if (m_rangeFilled) {
                    break;
                }
                if (!m_inBlock) {
                    before = line;
                }
                continue;
            }
            // Before a block, a line that would end data is header.
            if (m_inBlock) {
                endBlock(line, reading.ending);
            }
            before = line;
        }
        if (m_inBlock) {
            endBlock(std::nullopt, Ending::None);
        }
        if (m_data) {
            finishHeld();
            return;
        }
        if (m_candidate) {
            readBlock(*m_candidate);
            return;
        }
        // No line of the file is shaped like a data line.
        if (m_firstLikeData) {
            throw likeDataError(*m_firstLikeData);
        }
        if (m_firstNamed) {
            throw SpectrumReadError("A name before the channel in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(m_firstNamed->at.index));
        }
        refuseShortRange();
    }

private:
    // A line's text as its fields are read: without white space around it,
    // but for tabs where a tab parts the columns (an empty first cell is a
    // column). A line of white space alone is blank.
    std::string_view textOf(std::string_view line) const
    {
        const std::string_view trimmed = SpectrumFields::trim(line);
        if (m_rules.delimiter != '\t' || trimmed.empty()) {
            return trimmed;
        }
        std::size_t begin = 0;
        std::size_t end = line.size();
        while (begin < end && line[begin] != '\t' && ascii::isSpace(line[begin])) {
            ++begin;
        }
        while (end > begin && line[end - 1] != '\t' && ascii::isSpace(line[end - 1])) {
            --end;
        }
        return line.substr(begin, end - begin);
    }

    // The form pairs are read in; rows of counts have one.
    enum class Form { Unknown, Plain, Labelled };

    // What a line does to the data.
    enum class Ending {
        None,
        Marker,    // the definition's end marker
        Blank,     // a blank line where the definition stops on one
        Sentinel,  // "-1"
        Title,     // a section title
        Words,     // a line without numbers where the definition stops on one
    };

    // The form of a line shaped like a data line, as runs tell them apart.
    enum class Shape { None, Plain, Labelled, Counts };

    // Why a row of counts cannot be stored.
    enum class RowRefusal {
        None,
        ChannelNotTheirs,  // the channel before its counts is not the one they go to
        PastLimit,         // a count would go past the highest channel
        InvalidCount,
    };

    // What one line is to the reader.
    struct Reading {
        bool data = false;           // a data line of the data's form
        bool likeData = false;       // none, but it begins like one
        bool otherForm = false;      // a data line of the other form: a plain one among labelled lines
        bool anyNumber = false;      // a field begins as a number (when known to be so)
        bool countMissing = false;   // like data: the line ends before its count
        bool partlyNumber = false;   // a field read is only partly a number
        SpectrumField channel;       // pairs: the channel it names; rows: its first field
        SpectrumField count;         // pairs: its count
        std::size_t counts = 0;      // rows: how many counts it holds
        std::size_t wholeNumbers = 0;  // rows: how many of its fields are whole numbers
        bool allBeginAsNumbers = false;  // rows: every field begins as a number
        bool channelGiven = false;   // rows: the channel of its first count stands before them
        bool leadingBroken = false;  // rows read after their channels: this one is none such
        bool beginsWithNumber = false;
        bool plainShape = false;     // pairs: a plain data line by its columns, whatever the data's form
        Ending ending = Ending::None;  // what the line does to the data
        Shape shape = Shape::None;    // the form of a data line it has, whatever the data's form
        bool named = false;           // its columns follow a name: "RBS 0 12"
        bool timeLine = false;       // none, but the definition's own time line
        bool emptyCell = false;      // pairs: a column read is an empty cell ("9,,509")
        std::size_t emptyColumn = 0;
        RowRefusal refusal = RowRefusal::None;  // rows read to be stored: why the row cannot be
        double storedFrom = 0.0;     // rows read to be stored: the channel of their first count
    };

    // A field of a labelled data line: a number, or a word that every
    // labelled data line repeats.
    struct LabelField {
        bool number = false;
        std::string_view text;
    };

    // What a line that begins with a word is to the choice of the form.
    enum class WordLine {
        Other,
        Labelled,  // a labelled data line's shape: its count follows a label
        Named,     // the columns read are among its numbers, but its count follows a number: "RBS 0 12"
    };

    // Data lines of one form in a row: lines of no form do not part them,
    // nor does one line of another form (two in a row do).
    struct Run {
        Shape shape = Shape::None;
        std::string signature;  // labelled: its words and where its numbers stand
        double length = 0.0;    // in channels
        Line first;
    };

    // One block, as the choice of the data keeps it.
    struct Block {
        Line start;
        std::optional<Line> before;  // the last line before it that is not blank
        std::optional<Line> end;     // the line that ended it; none where the file ends
        Ending ending = Ending::None;
        Run best;                    // its longest run
        std::optional<Line> tie;     // the first line of a later run of another form as long
    };

    // Where the data read so far end, for the test of what goes on with them.
    struct DataEnd {
        std::optional<double> channel;  // pairs: the last channel
        std::size_t rowCounts = 0;      // rows: how many counts the last one held
        double nextChannel = 0.0;       // rows: the channel of the next count
    };

    // What a line is, the one rule every walk over the lines asks: a line
    // that ends data (and how), or a data line of the data's form, one that
    // begins like one, one of the other form, the definition's own time
    // line, or a header or footer line. With `storing`, a row's counts are
    // stored as they are met.
    Reading classify(std::string_view text, bool storing = false)
    {
        const Ending unread = endingUnread(text);
        Reading reading = unread != Ending::None || text.empty() ? Reading{} : readLine(text, storing);
        reading.ending = unread != Ending::None || reading.data ? unread : endingRead(text, reading);
        return reading;
    }

    // What ends data and is told without reading the line: the end marker,
    // a blank line where the definition stops on one, "-1".
    Ending endingUnread(std::string_view text) const
    {
        if (!m_rules.endMarker.empty() && text == m_rules.endMarker) {
            return Ending::Marker;
        }
        if (text.empty()) {
            return m_rules.stopOnBlank ? Ending::Blank : Ending::None;
        }
        if (text == "-1") {
            return Ending::Sentinel;
        }
        return Ending::None;
    }

    // What ends data among lines read that are no data lines: a section
    // title, and a line without numbers where the definition stops on one.
    Ending endingRead(std::string_view text, const Reading& reading) const
    {
        if (isSectionTitle(text, m_rules.delimiter)) {
            return Ending::Title;
        }
        // The definition's own time line is no line without numbers, whatever parts its fields.
        if (reading.timeLine) {
            return Ending::None;
        }
        if (m_rules.stopOnNonNumeric && !reading.anyNumber && !SpectrumFields::holdNumber(text, m_rules.delimiter)) {
            return Ending::Words;
        }
        return Ending::None;
    }

    // A line that ends no data, within a block or before one.
    void take(const Line& line, std::string_view text, const Reading& reading, const std::optional<Line>& before)
    {
        const Shape shape = reading.shape;
        const std::string* signature = signatureOf(reading);
        if (reading.named) {
            m_firstNamed = m_firstNamed.value_or(line);
        }
        if (!m_inBlock) {
            if (shape == Shape::None) {
                if (reading.likeData) {
                    if (!m_firstLikeData) {
                        m_firstLikeData = line;
                    }
                }
                return;
            }
            startBlock(line, before);
        }
        if (track(line, text, shape, signature, reading)) {
            return;
        }
        if (m_settled) {
            takeDataOrDefer(line, text, reading);
        } else if (m_numbering.implicit && !m_data) {
            // Rows are stored as they come; refused only if this block turns out to be the data.
            takeDataOrDefer(line, text, reading);
        }
    }

    // Reads a line of the block that may hold the data: a refusal waits
    // until the block is known to hold them, unless it is known already.
    void takeDataOrDefer(const Line& line, std::string_view text, const Reading& reading)
    {
        if (m_blockFailed) {
            return;
        }
        try {
            takeData(line, text, reading);
        } catch (const SpectrumReadError&) {
            if (m_final) {
                throw;
            }
            deferRefusal(std::current_exception(), line.at.index);
        }
    }

    void deferRefusal(std::exception_ptr refusal, std::size_t lineIndex)
    {
        // The first line refused is the one named.
        if (!m_deferred || lineIndex < m_deferredLine) {
            m_deferred = std::move(refusal);
            m_deferredLine = lineIndex;
        }
        m_blockFailed = true;
    }

    // The shape of a line: the form of a data line it has, whatever the
    // data's form. A labelled one's signature is the data's, or, for another
    // form, m_signature until the next line is classified.
    Shape shapeOf(std::string_view text, Reading& reading)
    {
        if (m_numbering.implicit) {
            return reading.data ? Shape::Counts : Shape::None;
        }
        if (reading.data && m_form == Form::Labelled) {
            return Shape::Labelled;
        }
        if (reading.beginsWithNumber) {
            return reading.plainShape ? Shape::Plain : Shape::None;
        }
        const WordLine kind = wordLine(text, &m_signature);
        reading.named = kind == WordLine::Named;
        return kind == WordLine::Labelled ? Shape::Labelled : Shape::None;
    }

    const std::string* signatureOf(const Reading& reading) const
    {
        if (reading.shape != Shape::Labelled) {
            return nullptr;
        }
        return reading.data && m_form == Form::Labelled ? &m_adoptedSignature : &m_signature;
    }

    void startBlock(const Line& line, const std::optional<Line>& before)
    {
        m_inBlock = true;
        m_block = Block{};
        m_block.start = line;
        m_block.before = before;
        if (!m_firstBlock) {
            m_firstBlock = line;
        }
        m_run = Run{};
        m_interloper = Run{};
        m_runIsBest = false;
        // The line right before may be the first data line, spoiled.
        m_spoiltLines = before && mayStandForData(textOf(before->text), m_rules.isTimeLine(SpectrumFields::trim(before->text), std::string_view())) ? 1 : 0;
        m_previousLine = before;
        // The range line says where the counts are: right after it.
        m_settled = m_settled || m_numbering.stopBound.has_value();
    }

    // Counts a line into the runs of its block. The block turns out to be
    // the data when a run first holds a spectrum's channels; pairs are then
    // read from the block's start in that run's form (true: this line is
    // read with them).
    bool track(const Line& line, std::string_view text, Shape shape, const std::string* signature,
               const Reading& reading)
    {
        // A spoiled data line ("x31 599", "31 599*", a line with a digit)
        // counts as one for the run of the data line after it.
        if (shape == Shape::None) {
            if (mayStandForData(text, reading.timeLine)) {
                ++m_spoiltLines;
            }
            return false;
        }
        const double channels = shape == Shape::Counts ? static_cast<double>(reading.counts)
                                                       : 1.0 + static_cast<double>(m_spoiltLines);
        m_spoiltLines = 0;
        // Rows of counts have one form: in the data, each row only makes their run longer.
        if (m_settled && shape == Shape::Counts && m_runIsBest) {
            m_run.length += channels;
            m_block.best.length = m_run.length;
            m_adopted.length = m_run.length;
            return false;
        }
        if (m_run.length > 0.0 && !sameForm(m_run, shape, signature)) {
            // One line of another form does not part a run: two in a row do.
            if (!m_interloper.length || !sameForm(m_interloper, shape, signature)) {
                m_interloper.shape = shape;
                m_interloper.signature.assign(signature != nullptr ? *signature : std::string());
                m_interloper.length = channels;
                m_interloper.first = line;
                return false;
            }
            std::swap(m_run, m_interloper);
            m_interloper.length = 0.0;
            m_runIsBest = false;
        } else if (m_run.length == 0.0) {
            m_run.shape = shape;
            m_run.signature.assign(signature != nullptr ? *signature : std::string());
            m_run.first = line;
        } else {
            m_run.length += m_interloper.length;
            m_interloper.length = 0.0;
        }
        m_run.length += channels;
        Run& best = m_block.best;
        if (m_runIsBest) {
            best.length = m_run.length;
        } else if (m_run.length > best.length) {
            best = m_run;
            m_runIsBest = true;
            m_block.tie.reset();
        } else if (m_run.length == best.length && !sameForm(best, m_run.shape, &m_run.signature)) {
            m_block.tie = m_block.tie.value_or(m_run.first);
        }
        if (m_settled) {
            if (sameForm(m_adopted, m_run.shape, &m_run.signature)) {
                m_adopted.length = std::max(m_adopted.length, m_run.length);
                return false;
            }
            // A run of another form many times longer: the data's run was a table before it.
            if (m_run.length >= headerRatio * m_adopted.length) {
                m_formRival.reset();
                settle(m_run, line);
                return true;
            }
            // One as common may as well be the spectrum: unless it grows so long, the form change is refused.
            if (!m_formRival && m_run.length >= spectrumChannels && headerRatio * m_run.length > m_adopted.length) {
                m_formRival = m_run.first;
            }
            return false;
        }
        const Block* holding = m_data ? &*m_data : m_candidate ? &*m_candidate : nullptr;
        if (best.length < spectrumChannels || (holding && !takesPlaceOf(best, *holding))) {
            return false;
        }
        if (m_data) {
            // The block read as the data so far was a header table.
            considerRival(*m_data);
            m_data.reset();
        } else if (m_numbering.implicit) {
            // Its rows have been stored as they came.
            m_settled = true;
            m_adopted = best;
            return false;
        }
        settle(best, line);
        return true;
    }

    // The block being read holds the data in the form of `run`: read again
    // from its start to `line` in that form.
    void settle(const Run& run, const Line& line)
    {
        m_settled = true;
        m_adopted = run;
        m_deferred = nullptr;
        m_blockFailed = false;
        adopt(run);
        if (m_numbering.implicit) {
            startRows();
        }
        readAgain(line.at.index + 1);
    }

    // A block that could be the spectrum beside the data's: the longest is kept.
    void considerRival(const Block& block)
    {
        if (block.best.length >= spectrumChannels && (!m_rival || block.best.length > m_rival->best.length)) {
            m_rival = block;
        }
    }

    // Whether a block whose longest run is `run` holds the data in place of
    // the earlier block that would: that one was a header, its lines of one
    // shape few against the data's.
    static bool takesPlaceOf(const Run& run, const Block& earlier)
    {
        return run.length >= headerRatio * earlier.best.length;
    }

    static bool sameForm(const Run& run, Shape shape, const std::string* signature)
    {
        return run.shape == shape && (shape != Shape::Labelled || run.signature == *signature);
    }

    // Ends the block being read at `end` (none where the file ends).
    void endBlock(const std::optional<Line>& end, Ending ending)
    {
        m_inBlock = false;
        m_block.end = end;
        m_block.ending = ending;
        if (m_settled) {
            // Held as the data while the blocks after it are looked at.
            m_settled = false;
            if (m_formRival) {
                deferRefusal(std::make_exception_ptr(formChangeError(*m_formRival)), m_formRival->at.index);
                m_formRival.reset();
            }
            m_data = m_block;
            return;
        }
        if (m_data) {
            considerRival(m_block);
            return;
        }
        if (!m_candidate || takesPlaceOf(m_block.best, *m_candidate)) {
            m_candidate = m_block;
        }
        if (m_numbering.implicit) {
            startRows();
        }
    }

    // The walk has ended with a block read as the data. Another block that
    // could as well be the spectrum leaves them open, unless the definition
    // says which: the data start after its start line (the first block), or
    // end at its end marker (the block it ends).
    void finishHeld()
    {
        m_final = true;
        const Block data = *m_data;
        std::optional<std::pair<Line, Line>> open;  // the first lines of two blocks that may each be the spectrum
        if (m_rival && !takesPlaceOf(data.best, *m_rival) && !takesPlaceOf(m_rival->best, data)) {
            const Block& earlier = m_rival->start.at.index < data.start.at.index ? *m_rival : data;
            const Block& later = &earlier == &data ? *m_rival : data;
            const Block* chosen = nullptr;
            if (m_rules.startMode != "immediate") {
                chosen = &earlier;
            } else if (later.ending == Ending::Marker) {
                chosen = &later;
            }
            if (chosen == nullptr) {
                open = std::make_pair(earlier.best.first, later.best.first);
            } else if (chosen != &data) {
                readBlock(*chosen);
                return;
            }
        }
        // What the block read refuses comes first: it names what is wrong in the file.
        if (m_deferred) {
            std::rethrow_exception(m_deferred);
        }
        m_block = data;
        finishData();
        if (open) {
            throw SpectrumReadError("Two blocks of data lines could each be the spectrum in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(open->first.at.index) + " and" +
                                    SpectrumLines::lineSuffix(open->second.at.index));
        }
    }

    // No block read as the data: it is `block` (the first one, or one that
    // took its place), read whole now.
    void readBlock(const Block& block)
    {
        m_final = true;
        m_block = block;
        if (m_block.tie) {
            throw formChangeError(*m_block.tie);
        }
        m_settled = true;
        adopt(m_block.best);
        startRows();
        readAgain(m_block.end ? m_block.end->at.index : static_cast<std::size_t>(-1));
        finishData();
    }

    void adopt(const Run& run)
    {
        if (run.shape == Shape::Plain) {
            m_form = Form::Plain;
        } else if (run.shape == Shape::Labelled) {
            adoptLabelled(textOf(run.first.text));
            m_adoptedSignature = run.signature;
        }
    }

    // Reads the block being read again, from its start to the line before
    // line `endIndex`, in the data's form.
    void readAgain(std::size_t endIndex)
    {
        startReading();
        m_previousLine = m_block.before;
        Line line;
        for (Position at = m_block.start.at; at.index < endIndex && m_lines.read(at, line); at = line.next) {
            const std::string_view text = textOf(line.text);
            if (!text.empty()) {
                takeDataOrDefer(line, text, classify(text, m_numbering.implicit));
            }
        }
    }

    // The reading of the data from their block's start, as it begins.
    void startReading()
    {
        m_counts.clear();
        m_given.clear();
        m_lastChannel.reset();
        m_nextChannel = m_numbering.firstChannel;
        m_lastLineCounts = 0;
        m_rangeFilled = false;
        m_firstData.reset();
        m_likeDataSince.reset();
        m_otherFormSince.reset();
        m_pendingSince.reset();
        m_pending = 0;
        m_afterData = false;
        m_leadingRows = 0;
        m_leadingNext = m_numbering.firstChannel;
    }

    // A block's rows are read as bare counts until they show otherwise.
    void startRows()
    {
        m_leading = false;
        m_leadingRuledOut = false;
        m_blockFailed = false;
        m_deferred = nullptr;
        m_deferredLine = 0;
        startReading();
    }

    // One line of the data's block that ends no data, read in the data's form.
    void takeData(const Line& line, std::string_view text, const Reading& reading)
    {
        const bool rightAfterData = m_afterData;
        m_afterData = false;
        if (reading.data) {
            if (m_otherFormSince) {
                throw formChangeError(*m_otherFormSince);
            }
            if (m_likeDataSince) {
                throw likeDataError(*m_likeDataSince);
            }
            if (m_numbering.implicit) {
                if (!m_firstData) {
                    refuseSpoiledStart(reading);
                }
                if (reading.refusal != RowRefusal::None) {
                    throw rowError(reading, line.at.index);
                }
                if (followRows(line, reading)) {
                    return;
                }
                m_rangeFilled = m_numbering.stopBound && m_nextChannel >= *m_numbering.stopBound;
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
        if (m_numbering.implicit ? standsForCounts(text, reading) : reading.likeData) {
            if (!m_numbering.implicit && namesNextChannel(reading) &&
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
    bool followRows(const Line& line, const Reading& reading)
    {
        if (m_leading) {
            if (!reading.leadingBroken) {
                return false;
            }
            m_leading = false;
            m_leadingRuledOut = true;
            readAgain(line.at.index + 1);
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
        m_leading = true;
        readAgain(line.at.index + 1);
        return true;
    }

    // The line right before the first data line is a spoiled data line
    // when it begins like one naming the channel before the first one, or,
    // among rows of counts, when it is a row of as many fields, each
    // beginning as a number, with a whole one among them where there are
    // several ("12*", "12* 47 84 ...", not "2026-12-01 10:00:00").
    void refuseSpoiledStart(const Reading& first)
    {
        if (!m_previousLine) {
            return;
        }
        const Reading before = classify(textOf(m_previousLine->text));
        // The first line after the start line is the first row, and so are
        // counts with a comment after them right before the rows: a row with
        // a comment ("12 ; peak", "12 counts", "12 13 # Ch0") is refused, its
        // counts never moved.
        if (m_numbering.implicit && before.likeData && before.channel.kind == SpectrumField::Kind::Number &&
            ((m_rules.startMode != "immediate" && m_previousLine->at.index == m_firstIndex) ||
             commentAfterCounts(textOf(m_previousLine->text)))) {
            throw likeDataError(*m_previousLine);
        }
        if (!before.likeData) {
            return;
        }
        const bool spoiled =
            m_numbering.implicit
                ? before.allBeginAsNumbers && before.counts == first.counts &&
                      (before.counts == 1 || before.wholeNumbers > 0)
                : wholeChannel(first) && wholeChannel(before) &&
                      std::trunc(before.channel.value) + 1.0 == std::trunc(first.channel.value);
        if (spoiled) {
            throw likeDataError(*m_previousLine);
        }
    }

    // Whether counts begin the line and a comment follows them ("12 ; peak",
    // "12 13 14 # Ch0", "12 // Ch0").
    bool commentAfterCounts(std::string_view line) const
    {
        SpectrumFields cursor(line, m_rules.delimiter);
        std::size_t counts = 0;
        for (std::string_view field; cursor.next(field); ++counts) {
            if (SpectrumField::of(field).kind != SpectrumField::Kind::Number) {
                return counts > 0 && (field.front() == '#' || field.front() == ';' || field.substr(0, 2) == "//");
            }
        }
        return false;
    }

    // Lines between two data lines stand for the channels missing between
    // them, as many as they could hold.
    void refuseMissingChannels(const Reading& reading)
    {
        if (m_lastChannel && missingChannels(static_cast<double>(*m_lastChannel), m_pending, reading)) {
            throw missingError(*m_pendingSince, static_cast<double>(*m_lastChannel));
        }
    }

    // Whether `pending` lines between the data line of channel `last` and
    // this one could hold the channels missing between them.
    static bool missingChannels(double last, std::size_t pending, const Reading& reading)
    {
        if (pending == 0 || !wholeChannel(reading)) {
            return false;
        }
        const double channel = std::trunc(reading.channel.value);
        return channel > last + 1.0 && channel <= last + 1.0 + static_cast<double>(pending);
    }

    // The first line standing where channels after `last` are missing: a
    // spoiled data line, or a line that is none.
    SpectrumReadError missingError(const Line& standing, double last)
    {
        if (classify(textOf(standing.text)).likeData) {
            return likeDataError(standing);
        }
        return SpectrumReadError("Channel " + std::to_string(static_cast<std::uint64_t>(last) + 1) +
                                 " missing in spectrum file: " + m_path + SpectrumLines::lineSuffix(standing.at.index));
    }

    // Among rows of counts, a line that is none but begins like one, or holds
    // a digit elsewhere ("x10"), could stand for counts.
    bool standsForCounts(std::string_view text, const Reading& reading) const
    {
        return reading.likeData || mayStandForData(text, reading.timeLine);
    }

    // A line that is no data line but holds a digit may be a spoiled one;
    // the definition's own time line never is.
    static bool mayStandForData(std::string_view text, bool timeLine)
    {
        return !timeLine && std::any_of(text.begin(), text.end(), ascii::isDigit);
    }

    static bool wholeChannel(const Reading& reading)
    {
        return reading.channel.kind == SpectrumField::Kind::Number && !reading.channel.outOfRange &&
               std::isfinite(reading.channel.value);
    }

    // The data's block has been read: what stands around it must not go on with it.
    void finishData()
    {
        refuseDataBefore();
        if (m_block.end && dataContinueAfter(*m_block.end, m_block.ending, dataEnd(), m_pending)) {
            throw continuedError(*m_block.end);
        }
        refuseShortRange();
    }

    void refuseShortRange() const
    {
        if (m_numbering.stopBound && !m_rangeFilled) {
            throw SpectrumReadError("Fewer counts than the range line gives in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(m_numbering.rangeLine));
        }
    }

    // The blocks before the data's are header, but for data lines of the
    // data's form in them that the data's rules refuse: data going on after
    // a line that ends them, and lines standing where data are missing.
    void refuseDataBefore()
    {
        std::optional<DataEnd> last;   // of the last data line, until a line after it ends data
        std::optional<Line> standing;  // since then: the first line (rows: that could stand for counts)
        std::size_t after = 0;
        Line line;
        for (Position at = m_firstBlock->at; at.index < m_block.start.at.index && m_lines.read(at, line);
             at = line.next) {
            const std::string_view text = textOf(line.text);
            if (text.empty()) {
                continue;
            }
            const Reading reading = classify(text);
            const Ending ending = reading.ending;
            if (reading.data) {
                if (last && standing) {
                    if (m_numbering.implicit) {
                        throw likeDataError(*standing);
                    }
                    if (last->channel && missingChannels(*last->channel, after, reading)) {
                        throw missingError(*standing, *last->channel);
                    }
                }
                last = dataEndOf(reading);
                standing.reset();
                after = 0;
                continue;
            }
            if (!last) {
                continue;
            }
            if (ending != Ending::None) {
                if (dataContinueAfter(line, ending, *last, after)) {
                    throw continuedError(line);
                }
                last.reset();
                continue;
            }
            ++after;
            if (!standing && (!m_numbering.implicit || standsForCounts(text, reading))) {
                standing = line;
            }
        }
    }

    DataEnd dataEnd() const
    {
        DataEnd end;
        if (m_lastChannel) {
            end.channel = static_cast<double>(*m_lastChannel);
        }
        end.rowCounts = m_lastLineCounts;
        end.nextChannel = m_nextChannel;
        return end;
    }

    DataEnd dataEndOf(const Reading& reading) const
    {
        DataEnd end;
        if (!m_numbering.implicit && wholeChannel(reading)) {
            end.channel = std::trunc(reading.channel.value);
        }
        end.rowCounts = reading.counts;
        end.nextChannel = reading.channel.value + static_cast<double>(reading.counts);
        return end;
    }

    // Whether the first data line after `endedAt`, before any section title,
    // goes on with data that end as `last` says; `between` lines that are
    // not blank stand between them and `endedAt`. The end marker and a
    // blank line the definition stops on end the data whatever follows.
    bool dataContinueAfter(const Line& endedAt, Ending ending, const DataEnd& last, std::size_t between)
    {
        if (ending == Ending::None || ending == Ending::Marker || ending == Ending::Blank) {
            return false;
        }
        ++between;
        Line line;
        for (Position at = endedAt.next; m_lines.read(at, line); at = line.next) {
            const std::string_view text = textOf(line.text);
            const Reading reading = classify(text);
            if (reading.ending == Ending::Marker || reading.ending == Ending::Blank || reading.ending == Ending::Title) {
                return false;
            }
            if (text.empty()) {
                continue;
            }
            if (!reading.data) {
                ++between;
                continue;
            }
            if (!m_numbering.implicit) {
                if (!last.channel || !wholeChannel(reading)) {
                    return false;
                }
                const double channel = std::trunc(reading.channel.value);
                return channel > *last.channel && channel <= *last.channel + 1.0 + static_cast<double>(between);
            }
            if (reading.channelGiven) {
                return reading.channel.value == last.nextChannel;
            }
            return ending != Ending::Title && reading.counts == last.rowCounts;
        }
        return false;
    }

    SpectrumReadError continuedError(const Line& endedAt) const
    {
        return SpectrumReadError("Data lines follow the line that ends the data in spectrum file: " + m_path +
                                 SpectrumLines::lineSuffix(endedAt.at.index));
    }

    void adoptLabelled(std::string_view line)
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

    // Reads a line in the data's form. With `storing`, a row's counts are
    // stored as they are met (and `refusal` tells why a row cannot be);
    // without, the line is only looked at.
    Reading readLine(std::string_view line, bool storing = false)
    {
        Reading reading = readFields(line, storing);
        if (!reading.data && m_rules.isTimeLine(SpectrumFields::trim(line), std::string_view())) {
            reading.timeLine = true;
            reading.likeData = false;
        }
        reading.shape = shapeOf(line, reading);
        return reading;
    }

    Reading readFields(std::string_view line, bool storing)
    {
        SpectrumFields cursor(line, m_rules.delimiter);
        std::string_view text;
        if (!cursor.next(text)) {
            return Reading{};
        }
        const SpectrumField first = SpectrumField::of(text);
        if (first.beginsAsNumber()) {
            if (m_numbering.implicit) {
                return readCounts(first, cursor, line, storing);
            }
            Reading reading = readPlain(line, first, cursor);
            reading.beginsWithNumber = true;
            return reading;
        }
        return m_form == Form::Labelled ? readLabelled(text, cursor) : Reading{};
    }

    // A row of counts: every field a count, but for the channel of its first
    // count before them. The counts of a row go to the next channels as they
    // are met, so that a line of millions of counts costs the counts alone;
    // those of a line that turns out to be none are taken back.
    Reading readCounts(const SpectrumField& first, SpectrumFields& cursor, std::string_view line, bool store)
    {
        Reading reading;
        reading.anyNumber = true;
        reading.channel = first;
        const std::size_t sizeBefore = m_counts.size();
        const double nextBefore = m_nextChannel;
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
            reading.leadingBroken = !more || first.kind != SpectrumField::Kind::Number || first.value != m_nextChannel;
            storing = storing && !reading.leadingBroken;
        }
        if (more && (closed || (m_leading && first.kind == SpectrumField::Kind::Number))) {
            prefix = first.outOfRange ? std::nan("") : first.value;
            reading.channelGiven = true;
            // Counts after a channel that is not theirs would be stored shifted.
            storing = storing && *prefix == m_nextChannel;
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
            const double end = m_nextChannel + static_cast<double>(fields - (prefix ? 1 : 0));
            if (!m_numbering.stopBound && end > SpectrumReader::maxChannel + 1.0) {
                pastLimit = true;
                storing = false;
            } else {
                const auto room = static_cast<std::size_t>(std::min(end, m_numbering.stopBound.value_or(end)));
                if (room > m_counts.capacity()) {
                    m_counts.reserve(std::max(room, 2 * m_counts.capacity()));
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
            if (storing && !(m_numbering.stopBound && m_nextChannel >= *m_numbering.stopBound)) {
                if (m_nextChannel > SpectrumReader::maxChannel) {
                    // No count is stored past the limit: the line is refused once known to be a data line.
                    pastLimit = true;
                    storing = false;
                } else {
                    badCount = badCount || !validCount(field);
                    storeCountAt(m_counts, static_cast<std::size_t>(m_nextChannel), field.value);
                    m_nextChannel += 1.0;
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
        if (!store) {
            return reading;
        }
        if (!reading.data) {
            m_counts.resize(sizeBefore);
            m_nextChannel = nextBefore;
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
        m_lastLineCounts = reading.counts;
        return reading;
    }

    SpectrumReadError rowError(const Reading& row, std::size_t lineIndex) const
    {
        const std::string where = " in spectrum file: " + m_path + SpectrumLines::lineSuffix(lineIndex);
        switch (row.refusal) {
            case RowRefusal::ChannelNotTheirs:
                return SpectrumReadError("Channel " + cLocaleNumberText(row.channel.outOfRange ? std::nan("")
                                                                                             : row.channel.value) +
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

    // Lines longer than this may hold many counts.
    static constexpr std::size_t longLine = 65536;

    // A plain pair line, from its first field on (the cursor past it): its
    // fields are the columns. Among labelled data lines it is none, but may
    // be a data line of the other form.
    Reading readPlain(std::string_view line, const SpectrumField& first, SpectrumFields& cursor) const
    {
        Reading reading;
        if (m_rules.delimiter != '\0') {
            // Under a separator that is a character, every separator parts a
            // column: an empty cell stands for its column ("0,,12").
            SpectrumFields columns(line, m_rules.delimiter, true);
            std::string_view text;
            columns.next(text);
            reading = readColumns(SpectrumField::of(text), columns, true);
        } else {
            reading = readColumns(first, cursor, false);
        }
        reading.plainShape = reading.data;
        if (m_form == Form::Labelled) {
            reading.otherForm = reading.data;
            reading.data = false;
            reading.likeData = false;
        }
        return reading;
    }

    Reading readColumns(const SpectrumField& first, SpectrumFields& cursor, bool emptyColumns) const
    {
        Reading reading;
        reading.anyNumber = true;
        std::string_view text = first.text;
        SpectrumField field = first;
        std::size_t column = 0;
        bool ended = false;
        for (;;) {
            const bool read = column == m_channelColumn || column == m_countColumn;
            // An empty column is no word: one that is not read may stand among the columns.
            if (!field.beginsAsNumber() && !(emptyColumns && text.empty() && !read)) {
                reading.emptyCell = emptyColumns && text.empty() && read;
                reading.emptyColumn = column;
                break;
            }
            reading.partlyNumber = reading.partlyNumber || field.kind == SpectrumField::Kind::PartlyNumber;
            if (column == m_channelColumn) {
                reading.channel = field;
            }
            if (column == m_countColumn) {
                reading.count = field;
            }
            if (column == m_lastColumn) {
                break;
            }
            ++column;
            if (!cursor.next(text)) {
                ended = true;
                break;
            }
            field = SpectrumField::of(text);
        }
        const bool allColumns = column == m_lastColumn && !ended && field.beginsAsNumber();
        reading.data = allColumns && reading.channel.kind == SpectrumField::Kind::Number &&
                       reading.count.kind == SpectrumField::Kind::Number;
        reading.likeData = !reading.data && reading.channel.beginsAsNumber();
        reading.countMissing = ended && column <= m_countColumn;
        return reading;
    }

    // A labelled line compared with the labelled data lines' fields.
    Reading readLabelled(std::string_view firstText, SpectrumFields& cursor) const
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
        return reading;
    }

    // What a line that begins with a word is: the shape of a labelled data
    // line (its fields words and whole numbers, the columns read among its
    // numbers, its count after a label), a line with the columns after a
    // name, or neither. A labelled line's signature, which tells its words
    // and where its numbers stand, goes to `signature`.
    WordLine wordLine(std::string_view line, std::string* signature) const
    {
        signature->clear();
        std::size_t numbers = 0;
        bool countLabelled = false;
        SpectrumFields cursor(line, m_rules.delimiter);
        std::optional<SpectrumField> previous;
        for (std::string_view text; cursor.next(text);) {
            const SpectrumField field = SpectrumField::of(text);
            if (field.kind == SpectrumField::Kind::PartlyNumber || (!previous && field.beginsAsNumber())) {
                return WordLine::Other;
            }
            const bool number = field.kind == SpectrumField::Kind::Number;
            if (number && numbers == m_countColumn) {
                countLabelled = previous && previous->isLabel();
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
        return countLabelled ? WordLine::Labelled : WordLine::Named;
    }

    bool namesNextChannel(const Reading& reading) const
    {
        return m_lastChannel && reading.channel.beginsAsNumber() &&
               std::trunc(reading.channel.value) == static_cast<double>(*m_lastChannel) + 1.0;
    }

    SpectrumReadError formChangeError(const Line& line) const
    {
        return SpectrumReadError("Data lines change their form in spectrum file: " + m_path +
                                 SpectrumLines::lineSuffix(line.at.index));
    }

    SpectrumReadError likeDataError(const Line& line)
    {
        const Reading reading = readLine(textOf(line.text));
        const std::string what = reading.emptyCell ? "Empty cell in column " + std::to_string(reading.emptyColumn)
                                 : reading.partlyNumber ? "Invalid number"
                                                        : "Invalid counts";
        return SpectrumReadError(what + " in spectrum file: " + m_path + SpectrumLines::lineSuffix(line.at.index));
    }

    // Every chi-square form divides by counts or takes their logarithm.
    static bool validCount(const SpectrumField& count)
    {
        return !count.outOfRange && std::isfinite(count.value) && count.value >= 0.0;
    }

    double checkedCount(const SpectrumField& count, std::size_t lineIndex) const
    {
        if (!validCount(count)) {
            throw SpectrumReadError("Invalid counts in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(lineIndex));
        }
        return count.value;
    }

    std::size_t channelOf(const Reading& reading, std::size_t lineIndex) const
    {
        return checkedChannel(reading.channel.outOfRange ? std::nan("") : reading.channel.value, m_path, lineIndex);
    }

    // Stores a pair data line's count at its channel.
    void store(const Reading& reading, Position first, std::size_t lineIndex)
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
            throw SpectrumReadError("Channel " + std::to_string(channel) + " given twice in spectrum file: " +
                                    m_path + SpectrumLines::lineSuffix(lineIndex) + ", first given on" +
                                    SpectrumLines::lineSuffix(firstLineGiving(channel, first, lineIndex)));
        }
        m_given[channel] = true;
        storeCountAt(m_counts, channel, count);
        m_lastChannel = channel;
    }

    // The data line from `first` on, before line `before`, that gives `channel`.
    std::size_t firstLineGiving(std::size_t channel, Position first, std::size_t before)
    {
        Line line;
        for (Position at = first; at.index < before && m_lines.read(at, line); at = line.next) {
            const std::string_view text = textOf(line.text);
            if (text.empty()) {
                continue;
            }
            const Reading reading = classify(text);
            if (reading.data && channelOf(reading, line.at.index) == channel) {
                return line.at.index;
            }
        }
        return before;
    }

    const SpectrumLines& m_lines;
    const Rules& m_rules;
    const std::string& m_path;
    const Numbering& m_numbering;
    std::vector<double>& m_counts;
    bool m_usable = true;
    std::size_t m_channelColumn = 0;
    std::size_t m_countColumn = 0;
    std::size_t m_lastColumn = 0;

    // The data's form. Labelled: the fields that its data lines repeat, and
    // where their channel and their count stand among them.
    Form m_form = Form::Unknown;
    std::vector<LabelField> m_labels;
    std::size_t m_channelPosition = 0;
    std::size_t m_countPosition = 0;
    std::string m_adoptedSignature;
    std::string m_signature;  // of the last line that begins with a word

    // Where the data are.
    bool m_inBlock = false;
    Block m_block;                     // the block being read
    Run m_run;                         // the run going on in it
    bool m_runIsBest = false;          // that run is the block's longest
    Run m_interloper;                  // one line of another form after it
    std::size_t m_spoiltLines = 0;     // lines with a digit since the block's last line of a form
    bool m_settled = false;            // the block being read is read as the data
    Run m_adopted;                     // the run whose form the data are read in, at its longest
    std::optional<Line> m_formRival;   // a run of another form in it that may as well be the spectrum
    std::optional<Block> m_data;       // the block read as the data, once ended
    std::optional<Block> m_rival;      // the longest other block that could be the spectrum
    std::optional<Block> m_candidate;  // the block that holds the data, as long as none holds a spectrum's run
    bool m_final = false;              // no block may take the place of the one read: refusals are made at once
    std::size_t m_firstIndex = 0;      // the first line of the data part
    std::optional<Line> m_firstBlock;  // the first line of the first block
    std::optional<Line> m_firstLikeData;  // before any block
    std::optional<Line> m_firstNamed;     // the first line with the columns after a name
    bool m_blockFailed = false;           // rows: a line of the block is refused, if the block holds the data
    std::exception_ptr m_deferred;        // the first refusal of the block read as the data
    std::size_t m_deferredLine = 0;

    // The reading of the data.
    std::optional<Line> m_firstData;
    std::optional<Line> m_likeDataSince;   // since the last data line
    std::optional<Line> m_otherFormSince;  // a data line of the other form, right after a data line
    std::optional<Line> m_pendingSince;    // the first line since the last data line that is none
    std::size_t m_pending = 0;             // lines since the last data line that are none, not blank
    bool m_afterData = false;              // the last line that is not blank is a data line
    std::optional<Line> m_previousLine;    // the last line that is not blank
    std::vector<bool> m_given;             // the channels stored so far
    std::optional<std::size_t> m_lastChannel;
    double m_nextChannel = 0.0;
    std::size_t m_lastLineCounts = 0;      // rows: how many the last one held
    bool m_rangeFilled = false;
    // Rows: whether they begin with the channel of their first count.
    bool m_leading = false;
    bool m_leadingRuledOut = false;
    std::size_t m_leadingRows = 0;
    double m_leadingNext = 0.0;
};

void SpectrumDataBlock::read(const SpectrumLines& lines, const Rules& rules, const std::string& path,
                             const Numbering& numbering, SpectrumLines::Position first, std::vector<double>& counts)
{
    Reader(lines, rules, path, numbering, counts).read(first);
}

} // namespace dorvane

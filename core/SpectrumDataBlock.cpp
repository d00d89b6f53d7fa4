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
#include <limits>
#include <string>
#include <unordered_map>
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

} // namespace

SpectrumDataBlock::Rules SpectrumDataBlock::rules(const toml::table& dataTable, const std::string& defaultStartMode)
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
    return rules;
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
// when the data start at once) and holds the data lines. The rule, in two
// sentences:
//
//   A data line is a line whose fields that the definition reads are
//   numbers, in the form of the data: the form that most lines shaped like
//   data lines share, from the start of the data to the end marker (of two
//   forms as common, the one met first). The lines before the first data
//   line are header.
//
// So header lines of whatever shape, alike or not ("Detector: 1 Angle:
// 165" above "Detector: 2 Angle: 170", "ROI 1: 120 180"), never outvote a
// spectrum's many data lines; they stay header.
//
// A field is a number when all of it is one, or a number closed by one ':',
// ',' or ';' ("12:", "0,"); "100,5" and "5keV" are only partly numbers. A
// line that begins with a number is a plain line: its fields are the
// columns, every column up to the last one read holds a number at its start
// ("0 12,300 10" read in columns 0 and 2), and the columns read are numbers;
// where two delimiters in a row leave a column read without a field, each
// delimiter parts a column ("0,,12" read in columns 0 and 2). A count-only
// line is read whole: all its fields are counts, but for a channel closed by
// ':' before them ("8: 542 12 ..."), which must be the channel of its first
// count; so a line with a word beside its number ("2048 channels", "12345
// total counts") is never one, and count-only data have one form. A line
// that begins with a word is a labelled line (pairs only): its fields are
// words and whole numbers, its numbers are the columns, and its count
// follows a label, a word or a number closed by ':' ("Ch: 12 Counts: 340",
// "Channel 12 Counts 340", "Channel 12: 340", "Channel 12 = 340", "Ch: 12
// Counts: 340 cts"); its form is its words, which later data lines repeat.
// So "ROI 10 20" (its count follows a number) and "Live time: 600 s" (one
// number) are no data lines.
//
// From the first data line on, the data end at the end marker, at a blank
// line when the definition stops on blank lines, at a line without numbers
// or a section title ("[Calibration]", "[DATA1,8 ]", "$ROI:", "ROIs:") when
// it stops on lines without numbers, and at a line "-1" (an end sentinel);
// what follows is another part of the file. Only a line that continues the
// data refuses the line that ended them: the first data line after it,
// before any section title, when it names a channel above the last one read
// (pairs) or holds as many counts as the last data line (count-only). A
// section title, the end marker and a blank line the definition stops on
// end the data whatever follows.
//
// Refused, naming the line: a data line whose count is not a number of zero
// or more or whose channel cannot be an index, a channel given twice, a
// channel before counts that is not theirs, and a line that begins like a
// data line (its channel or first count stands where a data line has it)
// but is none, when a data line follows it, when it names the channel after
// the last one read without a readable count (a cut last line), or when the
// file has no data line; a file without data lines whose lines hold the
// columns after a name ("RBS 0 12"); and a plain line that would be a data
// line right after a labelled data line, when a data line or another such
// plain line follows it before the data end (the data change their form;
// the last one is a footer). Other lines among the data ("Live time: 580 s"
// among pairs, labelled lines among plain ones, the numbers of a section
// under its title when the data do not stop on words) are passed over.
class SpectrumDataBlock::Reader {
public:
    Reader(const SpectrumLines& lines, const Rules& rules, const std::string& path, Numbering numbering)
        : m_lines(lines), m_rules(rules), m_path(path), m_numbering(numbering)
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

    // Reads the data part from line `first` on into counts.
    void read(SpectrumLines::Position first, std::vector<double>& counts)
    {
        if (!m_usable) {
            return;
        }
        // Pairs: the data part is read in the form of its first data-shaped
        // line while every line votes; only when most lines share another
        // form is it read again in that form, so that a file is read once.
        m_voting = !m_numbering.implicit;
        std::exception_ptr refusal;
        try {
            readData(first, counts);
        } catch (const SpectrumReadError&) {
            if (!m_voting) {
                throw;
            }
            refusal = std::current_exception();
        }
        if (!m_voting) {
            return;
        }
        finishVote();
        m_voting = false;
        const std::optional<std::size_t> chosen = chosenForm();
        if (chosen != m_adopted) {
            counts.clear();
            m_given.clear();
            m_lastChannel.reset();
            m_form = Form::Unknown;
            if (chosen) {
                adopt(*chosen);
            }
            readData(first, counts);
            return;
        }
        if (refusal) {
            std::rethrow_exception(refusal);
        }
    }

private:
    enum class Form { Unknown, Plain, Labelled };

    // What one line of the data part is to the reader.
    struct Reading {
        bool data = false;          // a data line of the data's form
        bool likeData = false;      // none, but it begins like one
        bool otherForm = false;     // a data line of the other form: a plain one among labelled lines
        bool anyNumber = false;     // a field begins as a number (when known to be so)
        bool countMissing = false;  // like data: the line ends before its count
        bool partlyNumber = false;  // a field read is only partly a number
        SpectrumField channel;              // pairs: the channel it names
        SpectrumField count;                // pairs: its count
        std::size_t counts = 0;     // count-only: how many counts it holds
        bool beginsWithNumber = false;
        bool plainShape = false;    // pairs: a plain data line by its columns, whatever the data's form
    };

    // A labelled form that lines vote for.
    struct Candidate {
        std::string_view line;  // a line of the form, the first one met
        std::size_t first = 0;  // its index
        std::size_t votes = 0;
    };
    // The plain form among the forms voted for; labelled ones are numbered from 0.
    static constexpr std::size_t plainForm = std::numeric_limits<std::size_t>::max();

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

    // One pass over the data part from line `first` on, in the form
    // adopted (when voting, the form of the first data-shaped line).
    void readData(SpectrumLines::Position first, std::vector<double>& counts)
    {
        std::optional<SpectrumLines::Line> firstData;
        std::optional<SpectrumLines::Line> firstLikeData;  // before the first data line
        std::optional<SpectrumLines::Line> likeDataSince;  // since the last data line
        std::optional<SpectrumLines::Line> otherFormSince;  // a data line of the other form, right after a data line
        bool afterData = false;              // the last line that is not blank is a data line
        std::optional<SpectrumLines::Line> endedAt;         // a line that ended the data without being asked to
        bool rangeFilled = false;
        m_nextChannel = m_numbering.firstChannel;
        m_unvoted = first;
        SpectrumLines::Line line;
        for (SpectrumLines::Position at = first; !rangeFilled && m_lines.read(at, line); at = line.next) {
            const std::string_view text = SpectrumFields::trim(line.text);
            if (!m_rules.endMarker.empty() && text == m_rules.endMarker) {
                break;
            }
            m_unvoted = line.next;
            if (text.empty()) {
                if (firstData && m_rules.stopOnBlank) {
                    break;
                }
                continue;
            }
            if (text == "-1") {
                if (firstData) {
                    endedAt = line;
                    break;
                }
                continue;
            }
            const bool rightAfterData = afterData;
            afterData = false;
            Reading reading = readLine(text, &counts, line.at.index);
            if (m_voting && vote(text, reading, line)) {
                // The line's form is adopted: it is read in it.
                reading = readLine(text, &counts, line.at.index);
            }
            if (reading.data) {
                if (otherFormSince) {
                    throw formChangeError(*otherFormSince);
                }
                if (likeDataSince) {
                    throw likeDataError(*likeDataSince);
                }
                firstData = firstData.value_or(line);
                if (m_numbering.implicit) {
                    rangeFilled = m_numbering.stopBound && m_nextChannel >= *m_numbering.stopBound;
                } else {
                    store(reading, firstData->at, line.at.index, counts);
                }
                afterData = true;
                continue;
            }
            if (!firstData) {
                if (reading.likeData) {
                    firstLikeData = firstLikeData.value_or(line);
                }
                continue;
            }
            if (m_rules.stopOnNonNumeric &&
                ((!reading.anyNumber && !SpectrumFields::holdNumber(text, m_rules.delimiter)) ||
                 isSectionTitle(text, m_rules.delimiter))) {
                endedAt = line;
                break;
            }
            if (reading.otherForm) {
                if (otherFormSince) {
                    throw formChangeError(*otherFormSince);
                }
                if (rightAfterData) {
                    otherFormSince = line;
                }
                continue;
            }
            if (reading.likeData) {
                if (!m_numbering.implicit && namesNextChannel(reading) &&
                    (reading.countMissing || reading.count.kind == SpectrumField::Kind::PartlyNumber)) {
                    throw likeDataError(line);
                }
                likeDataSince = likeDataSince.value_or(line);
            }
        }
        if (!firstData && firstLikeData) {
            throw likeDataError(*firstLikeData);
        }
        if (!firstData && m_firstNamed) {
            throw SpectrumReadError("A name before the channel in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(m_firstNamed->at.index));
        }
        if (endedAt && !isSectionTitle(SpectrumFields::trim(endedAt->text), m_rules.delimiter) &&
            dataContinueAfter(*endedAt)) {
            throw SpectrumReadError("Data lines follow the line that ends the data in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(endedAt->at.index));
        }
        if (m_numbering.stopBound && !rangeFilled) {
            throw SpectrumReadError("Fewer counts than the range line gives in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(m_numbering.rangeLine));
        }
    }

    // Pairs: the data take the form that most lines of a data form share,
    // counted from the start of the data to the end marker, so that header
    // lines shaped like data lines of another form, however many alike,
    // decide nothing against the data. Of two forms as common, the one met
    // first is taken. Labelled forms are told apart by their words.
    //
    // Counts the vote of one line as readLine read it; true when the line's
    // form is adopted for the pass, no form having been before.
    bool vote(std::string_view text, const Reading& reading, const SpectrumLines::Line& line)
    {
        if (reading.beginsWithNumber) {
            if (!reading.plainShape) {
                return false;
            }
            ++m_plainVotes;
            m_plainFirst = m_plainFirst.value_or(line.at.index);
            if (m_form != Form::Unknown) {
                return false;
            }
            m_form = Form::Plain;
            m_adopted = plainForm;
            return true;
        }
        if (m_form == Form::Labelled && reading.data) {
            ++m_candidates[*m_adopted].votes;
            return false;
        }
        const std::optional<std::size_t> candidate = labelledForm(text, line);
        if (!candidate) {
            return false;
        }
        ++m_candidates[*candidate].votes;
        if (m_form != Form::Unknown) {
            return false;
        }
        adopt(*candidate);
        return true;
    }

    // The votes of the lines after those the pass read, to the end marker.
    void finishVote()
    {
        SpectrumLines::Line line;
        for (SpectrumLines::Position at = m_unvoted; m_lines.read(at, line); at = line.next) {
            const std::string_view text = SpectrumFields::trim(line.text);
            if (!m_rules.endMarker.empty() && text == m_rules.endMarker) {
                break;
            }
            if (text.empty() || text == "-1") {
                continue;
            }
            SpectrumFields cursor(text, m_rules.delimiter);
            std::string_view firstText;
            cursor.next(firstText);
            const SpectrumField first = SpectrumField::of(firstText);
            if (first.beginsAsNumber()) {
                if (readPlain(text, first, cursor).plainShape) {
                    ++m_plainVotes;
                    m_plainFirst = m_plainFirst.value_or(line.at.index);
                }
            } else if (const std::optional<std::size_t> candidate = labelledForm(text, line)) {
                ++m_candidates[*candidate].votes;
            }
        }
    }

    // The labelled form of a line that begins with a word, when it has one
    // (a line with the columns after a name is kept for the refusal of a
    // file without data lines).
    std::optional<std::size_t> labelledForm(std::string_view text, const SpectrumLines::Line& line)
    {
        const WordLine kind = wordLine(text, &m_signature);
        if (kind == WordLine::Named) {
            m_firstNamed = m_firstNamed.value_or(line);
        }
        if (kind != WordLine::Labelled) {
            return std::nullopt;
        }
        // Data lines of one form come in a row: most lines are the last one's form.
        if (!m_lastCandidate || m_signature != m_lastSignature) {
            const auto [found, added] = m_bySignature.try_emplace(m_signature, m_candidates.size());
            if (added) {
                m_candidates.push_back(Candidate{text, line.at.index, 0});
            }
            m_lastCandidate = found->second;
            m_lastSignature = m_signature;
        }
        return m_lastCandidate;
    }

    // The form most lines share (plainForm or a labelled form), nothing when no line has one.
    std::optional<std::size_t> chosenForm() const
    {
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < m_candidates.size(); ++i) {
            if (!best || m_candidates[i].votes > m_candidates[*best].votes) {
                best = i;
            }
        }
        if (m_plainVotes > 0 &&
            (!best || m_plainVotes > m_candidates[*best].votes ||
             (m_plainVotes == m_candidates[*best].votes && *m_plainFirst < m_candidates[*best].first))) {
            return plainForm;
        }
        return best;
    }

    void adopt(std::size_t form)
    {
        m_adopted = form;
        if (form == plainForm) {
            m_form = Form::Plain;
            return;
        }
        adoptLabelled(m_candidates[form].line);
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

    // Reads a line of the data part. With `counts`, a count-only data line's
    // counts are stored (lineIndex names the line in a refusal); without,
    // the line is only looked at.
    Reading readLine(std::string_view line, std::vector<double>* counts = nullptr, std::size_t lineIndex = 0)
    {
        SpectrumFields cursor(line, m_rules.delimiter);
        std::string_view text;
        if (!cursor.next(text)) {
            return Reading{};
        }
        const SpectrumField first = SpectrumField::of(text);
        if (first.beginsAsNumber()) {
            if (m_numbering.implicit) {
                return readCounts(first, cursor, line, counts, lineIndex);
            }
            Reading reading = readPlain(line, first, cursor);
            reading.beginsWithNumber = true;
            return reading;
        }
        return m_form == Form::Labelled ? readLabelled(text, cursor) : Reading{};
    }

    // A count-only line: every field a count, but for a channel closed by
    // ':' before them. The counts of a data line go to the next channels as
    // they are met, so that a line of millions of counts costs the counts
    // alone; those of a line that turns out to be none are taken back.
    Reading readCounts(const SpectrumField& first, SpectrumFields& cursor, std::string_view line,
                       std::vector<double>* counts, std::size_t lineIndex)
    {
        Reading reading;
        reading.anyNumber = true;
        const std::size_t sizeBefore = counts != nullptr ? counts->size() : 0;
        const double nextBefore = m_nextChannel;
        bool allNumbers = true;
        bool storing = counts != nullptr;
        std::optional<double> prefix;
        bool badCount = false;
        bool pastLimit = false;
        SpectrumField field = first;
        std::string_view text;
        bool more = cursor.next(text);
        if (more && first.kind == SpectrumField::Kind::Number && first.text.back() == ':') {
            prefix = first.outOfRange ? std::nan("") : first.value;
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
                if (room > counts->capacity()) {
                    counts->reserve(std::max(room, 2 * counts->capacity()));
                }
            }
        }
        for (;;) {
            allNumbers = allNumbers && field.kind == SpectrumField::Kind::Number;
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
                    storeCountAt(*counts, static_cast<std::size_t>(m_nextChannel), field.value);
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
        if (counts == nullptr) {
            return reading;
        }
        if (!reading.data) {
            counts->resize(sizeBefore);
            m_nextChannel = nextBefore;
            return reading;
        }
        if (prefix && *prefix != nextBefore) {
            throw SpectrumReadError("Channel " + cLocaleNumberText(*prefix) + ": before the counts of channel " +
                                    std::to_string(static_cast<std::uint64_t>(nextBefore)) +
                                    " in spectrum file: " + m_path + SpectrumLines::lineSuffix(lineIndex));
        }
        if (pastLimit) {
            throw SpectrumReadError("Channel number out of range in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(lineIndex));
        }
        if (badCount) {
            throw SpectrumReadError("Invalid counts in spectrum file: " + m_path +
                                    SpectrumLines::lineSuffix(lineIndex));
        }
        m_lastLineCounts = reading.counts;
        return reading;
    }

    // Lines longer than this may hold many counts.
    static constexpr std::size_t longLine = 65536;

    // A plain pair line, from its first field on (the cursor past it): its
    // fields are the columns. Among labelled data lines it is none, but may
    // be a data line of the other form.
    Reading readPlain(std::string_view line, const SpectrumField& first, SpectrumFields& cursor) const
    {
        Reading reading = readColumns(first, cursor, false);
        // Two delimiters in a row part an empty column where the line would
        // otherwise lack a column read ("0,,12" read in columns 0 and 2).
        if (reading.countMissing && m_rules.delimiter != '\0') {
            SpectrumFields columnsCursor(line, m_rules.delimiter, true);
            std::string_view text;
            columnsCursor.next(text);
            const Reading columns = readColumns(SpectrumField::of(text), columnsCursor, true);
            if (columns.data) {
                reading = columns;
            }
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

    SpectrumReadError formChangeError(const SpectrumLines::Line& line) const
    {
        return SpectrumReadError("Data lines change their form in spectrum file: " + m_path +
                                 SpectrumLines::lineSuffix(line.at.index));
    }

    SpectrumReadError likeDataError(const SpectrumLines::Line& line)
    {
        const char* what = readLine(SpectrumFields::trim(line.text)).partlyNumber ? "Invalid number" : "Invalid counts";
        return SpectrumReadError(std::string(what) + " in spectrum file: " + m_path +
                                 SpectrumLines::lineSuffix(line.at.index));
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
    void store(const Reading& reading, SpectrumLines::Position first, std::size_t lineIndex,
               std::vector<double>& counts)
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
        storeCountAt(counts, channel, count);
        m_lastChannel = channel;
    }

    // The data line from `first` on, before line `before`, that gives `channel`.
    std::size_t firstLineGiving(std::size_t channel, SpectrumLines::Position first, std::size_t before)
    {
        SpectrumLines::Line line;
        for (SpectrumLines::Position at = first; at.index < before && m_lines.read(at, line); at = line.next) {
            const std::string_view text = SpectrumFields::trim(line.text);
            if (text.empty()) {
                continue;
            }
            const Reading reading = readLine(text);
            if (reading.data && channelOf(reading, line.at.index) == channel) {
                return line.at.index;
            }
        }
        return before;
    }

    // Whether the first data line after the line that ended the data, and
    // before any section title, goes on with them.
    bool dataContinueAfter(const SpectrumLines::Line& endedAt)
    {
        SpectrumLines::Line line;
        for (SpectrumLines::Position at = endedAt.next; m_lines.read(at, line); at = line.next) {
            const std::string_view text = SpectrumFields::trim(line.text);
            if (!m_rules.endMarker.empty() && text == m_rules.endMarker) {
                return false;
            }
            if (text.empty() || text == "-1") {
                continue;
            }
            if (isSectionTitle(text, m_rules.delimiter)) {
                return false;
            }
            const Reading reading = readLine(text);
            if (!reading.data) {
                continue;
            }
            if (m_numbering.implicit) {
                return reading.counts == m_lastLineCounts;
            }
            return m_lastChannel && !reading.channel.outOfRange &&
                   reading.channel.value >= static_cast<double>(*m_lastChannel) + 1.0;
        }
        return false;
    }

    const SpectrumLines& m_lines;
    const Rules& m_rules;
    const std::string& m_path;
    const Numbering m_numbering;
    bool m_usable = true;
    std::size_t m_channelColumn = 0;
    std::size_t m_countColumn = 0;
    std::size_t m_lastColumn = 0;
    Form m_form = Form::Unknown;
    // Labelled form: the fields that its data lines repeat, and where their
    // channel and their count stand among them.
    std::vector<LabelField> m_labels;
    std::size_t m_channelPosition = 0;
    std::size_t m_countPosition = 0;
    // The vote on the data's form.
    bool m_voting = false;
    std::size_t m_plainVotes = 0;
    std::optional<std::size_t> m_plainFirst;
    std::vector<Candidate> m_candidates;  // in the order met
    std::unordered_map<std::string, std::size_t> m_bySignature;
    std::string m_signature;
    std::string m_lastSignature;
    std::optional<std::size_t> m_lastCandidate;  // the form of the last labelled line
    std::optional<std::size_t> m_adopted;        // the form read in
    SpectrumLines::Position m_unvoted;                      // the first line the pass did not read
    std::optional<SpectrumLines::Line> m_firstNamed;            // the first line with the columns after a name
    std::size_t m_lastLineCounts = 0;          // count-only: how many the last data line held
    std::vector<bool> m_given;                 // the channels stored so far
    std::optional<std::size_t> m_lastChannel;
    double m_nextChannel = 0.0;
};

void SpectrumDataBlock::read(const SpectrumLines& lines, const Rules& rules, const std::string& path,
                             const Numbering& numbering, SpectrumLines::Position first, std::vector<double>& counts)
{
    Reader(lines, rules, path, numbering).read(first, counts);
}

} // namespace dorvane

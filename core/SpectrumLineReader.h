#pragma once

#include "core/SpectrumDataBlock.h"
#include "core/SpectrumField.h"
#include "core/SpectrumFields.h"
#include "core/SpectrumLines.h"
#include "core/SpectrumReadError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

// What a line of a spectrum file's data part is: a line that ends data, the
// definition's own time line, a data line of the data's form (its channel
// and count, or its row of counts), a line that begins like one but is none,
// a data line of the other form, or a header or footer line; and the form of
// data line it has whatever the data's form, by which the blocks of the file
// are measured. The one rule every walk over the lines asks.
//
// A field is a number when all of it is one, or a number closed by one ':',
// ',' or ';' ("12:", "0,"); "100,5" and "5keV" are only partly numbers.
//
// A line that begins with a number is a plain line: its fields are the
// columns, every column up to the last one read holds a number at its start
// ("0 12,300 10" read in columns 0 and 2), and the columns read are numbers.
// Under a delimiter every delimiter parts a column ("0,,12" read in columns 0
// and 2), but a column read that no line of the data fills is none: the
// columns count the cells after it, as the lines' own numbers do ("0,,12" in
// every line read in columns 0 and 1, a tab before every line). An empty
// cell in a column read ("9,,509" among full lines) makes the line none.
//
// A count-only line is read whole: all its fields are counts, but for the
// channel of its first count before them, closed by ':' ("8: 542 12 ...")
// or, when every row of the data begins so, plain ("0 1 941 ...", "8 542
// ..."); so a line with a word beside its number ("2048 channels", "12345
// total counts") is never one.
//
// A line that begins with a word is a labelled line (pairs only): its fields
// are words and whole numbers, its numbers are the columns, and each number
// follows a label, a word or a number closed by ':' ("Ch: 12 Counts: 340",
// "Channel 12 Counts 340", "Channel 12: 340", "Channel 12 = 340", "Ch: 12
// Counts: 340 cts"); its form is its words, which later data lines repeat.
// So "ROI 10 20" and "ROI 1: 100 110" (a number right after a number) and
// "Live time: 600 s" (one number) are no data lines.
//
// What ends data: the end marker, a blank line where the definition stops on
// one, a line "-1", a section title ("[Calibration]", "[DATA1,8 ]", "$ROI:",
// "ROIs:"), a line without numbers where the definition stops on one. The
// definition's own time lines (SpectrumTimeLine) are none of these, nor data.
class SpectrumLineReader {
public:
    using Line = SpectrumLines::Line;

    // What a line does to the data.
    enum class Ending {
        None,
        Marker,    // the definition's end marker
        Blank,     // a blank line where the definition stops on one
        Sentinel,  // "-1"
        Title,     // a section title
        Words,     // a line without numbers where the definition stops on one
    };

    // The form of data line a line has, whatever the data's form.
    enum class Shape { None, Plain, Labelled, Counts };

    // Why a row of counts cannot be stored.
    enum class RowRefusal {
        None,
        ChannelNotTheirs,  // the channel before its counts is not the one they go to
        PastLimit,         // a count would go past the highest channel
        InvalidCount,
    };

    // What one line is.
    struct Reading {
        Ending ending = Ending::None;  // what the line does to the data
        Shape shape = Shape::None;     // the form of a data line it has, whatever the data's form
        bool data = false;             // a data line of the data's form
        bool likeData = false;         // none, but it begins like one
        // Like one, and what it reads are numbers, one at least written
        // wrongly ("5#", "--5"), a whole one among them where there are
        // several ("12 5#", not "2026-12-01 10:00:00"): a data line that
        // cannot be read, never a header or footer line.
        bool broken = false;
        bool otherForm = false;        // a data line of the other form: a plain one among labelled lines
        bool timeLine = false;         // the definition's own time line
        bool named = false;            // its columns follow a name: "RBS 0 12"
        bool anyNumber = false;        // a field begins as a number (when known to be so)
        bool countMissing = false;     // like data: the line ends before its count
        bool partlyNumber = false;     // a field read is only partly a number
        bool beginsWithNumber = false;
        bool plainShape = false;       // pairs: a plain data line by its own numbers, whatever the data's form
        SpectrumField channel;         // pairs: the channel it names; rows: its first field
        SpectrumField count;           // pairs: its count
        // Pairs under a delimiter: a column read is an empty cell ("9,,509"), and which.
        bool emptyCell = false;
        std::size_t emptyColumn = 0;
        // Pairs under a delimiter: it fills a cell that the data's columns pass over as no line's.
        bool fillsPassedCell = false;
        // Rows of counts.
        std::size_t counts = 0;          // how many it holds
        std::size_t wholeNumbers = 0;    // how many of its fields are whole numbers
        bool allBeginAsNumbers = false;  // every field begins as a number
        bool channelGiven = false;       // the channel of its first count stands before them
        bool leadingBroken = false;      // rows read after their channels: this one is none such
        RowRefusal refusal = RowRefusal::None;  // read to be stored: why the row cannot be
        double storedFrom = 0.0;                // read to be stored: the channel of its first count
    };

    // Where rows of counts go as they are read: the counts and the channel
    // of the next one. The reading of the data keeps it; a row's counts are
    // stored as they are met, so that a line of millions of counts costs the
    // counts alone.
    struct Rows {
        explicit Rows(std::vector<double>& into) : counts(into) {}
        std::vector<double>& counts;
        double next = 0.0;
        std::size_t lastLineCounts = 0;  // how many the last row stored held
        std::optional<double> bound;     // the range line's: no count is stored from it on
    };

    SpectrumLineReader(const SpectrumDataBlock::Rules& rules, bool rowsOfCounts, Rows& rows);

    // Whether a line can be a data line at all: a negative column names no field.
    bool usable() const { return m_usable; }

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
        while (begin < end && line[begin] != '\t' && SpectrumFields::isBlank(line[begin])) {
            ++begin;
        }
        while (end > begin && line[end - 1] != '\t' && SpectrumFields::isBlank(line[end - 1])) {
            --end;
        }
        return line.substr(begin, end - begin);
    }

    // What the line of text `text` is; `previous` is the text of the line
    // right before it. With `store`, a row's counts are stored as they are
    // met (and `refusal` tells why a row cannot be); without, the line is
    // only looked at.
    Reading classify(std::string_view text, std::string_view previous, bool store = false);

    // The data's form: pairs in the form of a run of lines of `shape`
    // whose first line is `first`, its labelled signature `signature`;
    // for plain lines under a delimiter, the cells of the columns read that
    // no plain line of `lines` from `from` to before line `endIndex` fills
    // are passed over.
    void adopt(Shape shape, std::string_view first, const std::string& signature, const SpectrumLines& lines,
               SpectrumLines::Position from, std::size_t endIndex);
    // The plain form's cells passed over, counted again from the lines of
    // `lines` from `from` to before line `endIndex`: whether they changed.
    // Only a change calls for the data to be read again: a line that fills
    // a passed cell with no number leaves them as they were.
    bool passCellsAgain(const SpectrumLines& lines, SpectrumLines::Position from, std::size_t endIndex);
    // Rows of counts: whether they begin with the channel of their first count.
    void setLeadingRows(bool leading) { m_leading = leading; }
    bool leadingRows() const { return m_leading; }

    // A labelled line's signature, which tells its words and where its
    // numbers stand: the data's for a data line, else the one of the last
    // line classified that begins with a word.
    const std::string* signatureOf(const Reading& reading) const
    {
        if (reading.shape != Shape::Labelled) {
            return nullptr;
        }
        return reading.data && m_form == Form::Labelled ? &m_adoptedSignature : &m_signature;
    }

    // Among rows of counts: whether counts begin the line and a comment
    // follows them ("12 ; peak", "12 13 14 # Ch0", "12 // Ch0").
    bool commentAfterCounts(std::string_view text) const;

    // A line that is no data line but holds a digit may be a spoiled one;
    // the definition's own time line never is.
    static bool mayStandForData(std::string_view text, bool timeLine);

    // Every chi-square form divides by counts or takes their logarithm.
    static bool validCount(const SpectrumField& count)
    {
        return !count.outOfRange && std::isfinite(count.value) && count.value >= 0.0;
    }

    // Why a line that begins like a data line but is none is refused.
    SpectrumReadError likeDataError(const Line& line, const std::string& path);

private:
    // The form pairs are read in; rows of counts have one.
    enum class Form { Unknown, Plain, Labelled };

    // A field of a labelled data line: a number, or a word that every
    // labelled data line repeats.
    struct LabelField {
        bool number = false;
        std::string_view text;
    };

    // What a line that begins with a word is to the choice of the form.
    enum class WordLine {
        Other,
        Labelled,  // a labelled data line's shape: each number follows a label
        Named,     // the columns read are among its numbers, but its count follows a number: "RBS 0 12"
    };

    // How the cells of a plain line under a delimiter are counted as columns.
    enum class Cells {
        Data,     // every cell but those the data's columns pass over
        Numbers,  // the cells that are not empty: what the line's own numbers make of it
    };

    // What ends data and is told without reading the line: the end marker,
    // a blank line where the definition stops on one, "-1".
    Ending endingUnread(std::string_view text) const
    {
        if (text.empty()) {
            return m_rules.stopOnBlank ? Ending::Blank : Ending::None;
        }
        if (!m_rules.endMarker.empty() && text == m_rules.endMarker) {
            return Ending::Marker;
        }
        return text.size() == 2 && text[0] == '-' && text[1] == '1' ? Ending::Sentinel : Ending::None;
    }
    Ending endingRead(std::string_view text, const Reading& reading) const;
    Reading readFields(std::string_view line, bool store);
    Shape shapeOf(std::string_view text, Reading& reading);
    Reading readPlain(std::string_view line, const SpectrumField& first, SpectrumFields& cursor) const;
    Reading readColumns(const SpectrumField& first, SpectrumFields& cursor) const;
    Reading readCells(std::string_view line, Cells cells) const;
    Reading readLabelled(std::string_view firstText, SpectrumFields& cursor) const;
    WordLine wordLine(std::string_view line, std::string* signature, SpectrumField* channel) const;
    Reading readCounts(const SpectrumField& first, SpectrumFields& cursor, std::string_view line, bool store);
    void adoptLabelled(std::string_view line);
    // The cells (of the first 64) that plain lines from `from` to before line `endIndex` fill.
    std::uint64_t filledCells(const SpectrumLines& lines, SpectrumLines::Position from, std::size_t endIndex);
    bool passedCell(std::size_t cell) const { return cell < 64 && (m_passedCells >> cell & 1u) != 0; }

    // Lines longer than this may hold many counts.
    static constexpr std::size_t longLine = 65536;

    const SpectrumDataBlock::Rules& m_rules;
    bool m_rowsOfCounts;
    Rows& m_rows;
    bool m_usable = true;
    std::size_t m_channelColumn = 0;
    std::size_t m_countColumn = 0;
    std::size_t m_lastColumn = 0;

    // The data's form. Labelled: the fields its data lines repeat, and where
    // their channel and their count stand among them. Plain under a
    // delimiter: the cells (of the first 64) that are no column.
    Form m_form = Form::Unknown;
    std::vector<LabelField> m_labels;
    std::size_t m_channelPosition = 0;
    std::size_t m_countPosition = 0;
    std::string m_adoptedSignature;
    std::string m_signature;  // of the last line that begins with a word
    std::uint64_t m_passedCells = 0;
    bool m_leading = false;  // rows begin with the channel of their first count
};

} // namespace dorvane

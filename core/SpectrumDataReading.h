#pragma once

#include "core/SpectrumDataBlock.h"
#include "core/SpectrumDataChoice.h"
#include "core/SpectrumLineReader.h"
#include "core/SpectrumLines.h"
#include "core/SpectrumReadError.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

// The reading of the block that holds the data, in the data's form, and
// what is refused in it and around it, naming the line:
//
// In the data: a data line whose count is not a number of zero or more or
// whose channel cannot be an index, a channel given twice, a channel before
// counts that is not theirs; a line that begins like a data line (its
// channel or first count stands where a data line has it) but is none, when
// a data line follows it, when it names the channel after the last one read
// without a readable count (a cut last line), when it stands right before
// the first data line naming the channel before it (a spoiled first line),
// or when the file has no data line; a data line that cannot be read (its
// numbers written wrongly, "12 5#", "--5"), wherever it stands among the
// data, first, in the middle or last; among rows of counts, a line with a
// number that is no row, when a row follows it, and a line right after the
// start line that begins with a count but is no row ("12 ; peak", "12
// counts"): its count is never dropped; lines that stand where channels are
// missing between two data lines, as many as could hold them; an empty cell
// of a column read; and a plain line that would be a data line right after
// a labelled data line, when a data line or another such plain line follows
// it (the last one is a footer). Other lines among the data ("Live time: 580
// s" among pairs, labelled lines among plain ones, the definition's own time
// lines) are passed over.
//
// Around the data: a data line that goes on with them after the line that
// ended them, before any other section title, refuses that line. It goes on
// with them when it names a channel after the last one read, no further
// than the lines between could have held (after the end marker or a blank
// line the definition stops on, which hold none: the very channel after
// it), or, in rows of bare counts, when it holds as many counts as the last
// row (after a section title, the end marker or a blank line the definition
// stops on, bare counts belong to what follows: a total, a section). The
// blocks before the data's are header, but data lines in them that go on
// across a line that ends data, in their own form, or stand apart for
// missing channels, in the data's, are refused as in the data.
//
// A refusal of a block that may turn out to be a header waits until the
// block is known to hold the data.
class SpectrumDataReading {
public:
    using Line = SpectrumLines::Line;
    using Position = SpectrumLines::Position;
    using Reading = SpectrumLineReader::Reading;
    using Block = SpectrumDataChoice::Block;

    SpectrumDataReading(const SpectrumLines& lines, const SpectrumDataBlock::Rules& rules, const std::string& path,
                        const SpectrumDataBlock::Numbering& numbering, SpectrumLineReader& lineReader,
                        SpectrumLineReader::Rows& rows);

    // The data part begins at `first`.
    void begin(Position first);
    // A block begins after `before`, the last line before it that is not blank.
    void enterBlock(const std::optional<Line>& before) { m_previousLine = before; }

    // Reads a line of the block that may hold the data: a refusal waits
    // until the block is known to hold them, unless it is known already.
    void takeOrDefer(const Line& line, std::string_view text, const Reading& reading, const Block& block)
    {
        if (m_blockFailed) {
            return;
        }
        try {
            take(line, text, reading, block);
        } catch (const SpectrumReadError&) {
            if (m_final) {
                throw;
            }
            defer(std::current_exception(), line.at.index);
        }
    }
    // Reads the block again, from its start to the line before line
    // `endIndex`, in the data's form.
    void readAgain(const Block& block, std::size_t endIndex);
    // A block's rows are read as bare counts until they show otherwise.
    void startRows();
    // A refusal of the block read as the data, made when it is known to hold them.
    void defer(std::exception_ptr refusal, std::size_t lineIndex);
    // The refusals of a block read before it was known to hold the data are dropped.
    void forgetRefusals();
    // From now on the block read holds the data: refusals are made at once.
    void makeFinal() { m_final = true; }

    // Rows: a line of the block has been refused, if the block holds the data.
    bool blockFailed() const { return m_blockFailed; }
    // The range line's channels are all read.
    bool rangeFilled() const { return m_rangeFilled; }

    // The data's block has been read: what it refuses, now that it holds
    // the data, is refused, what stands around it must not go on with it,
    // and the range line must be filled.
    void finish(const Block& block, const std::optional<Line>& firstBlockStart);
    // The file has no data line.
    void refuseShortRange() const;
    // Data lines from `from` to before line `endIndex` that go on across a
    // line that ends data, in their own form, or stand apart for missing
    // channels in the data's: the first such line is refused.
    void refuseCutData(Position from, std::size_t endIndex);

    SpectrumReadError formChangeError(const Line& line) const;

private:
    // Where the data read so far end, for the test of what goes on with them.
    struct DataEnd {
        std::optional<double> channel;  // pairs: the last channel
        std::size_t rowCounts = 0;      // rows: how many counts the last one held
        double nextChannel = 0.0;       // rows: the channel of the next count
        // Pairs of another form than the data's: the form of their lines; none for the data's own.
        SpectrumLineReader::Shape shape = SpectrumLineReader::Shape::None;
        std::string signature;  // labelled: their signature
    };

    void take(const Line& line, std::string_view text, const Reading& reading, const Block& block);
    Reading classify(const Line& line, std::string_view previous);
    void startReading();
    bool followRows(const Line& line, const Reading& reading, const Block& block);
    // What the block read refuses: it names what is wrong in the file.
    void refuseDeferred() const;
    void refuseSpoiledStart(const Reading& first);
    void refuseMissingChannels(const Reading& reading);
    static bool missingChannels(double last, std::size_t pending, const Reading& reading);
    SpectrumReadError missingError(const Line& standing, double last);
    bool standsForCounts(std::string_view text, const Reading& reading) const;
    static bool wholeChannel(const Reading& reading);
    void store(const Reading& reading, Position first, std::size_t lineIndex);
    std::size_t firstLineGiving(std::size_t channel, Position first, std::size_t before);
    std::size_t channelOf(const Reading& reading, std::size_t lineIndex) const;
    double checkedCount(const SpectrumField& count, std::size_t lineIndex) const;
    SpectrumReadError rowError(const Reading& row, std::size_t lineIndex) const;
    SpectrumReadError likeDataError(const Line& line) { return m_lineReader.likeDataError(line, m_path); }
    bool namesNextChannel(const Reading& reading) const;
    DataEnd dataEnd() const;
    DataEnd dataEndOf(const Reading& reading) const;
    bool dataContinueAfter(const Line& endedAt, SpectrumLineReader::Ending ending, const DataEnd& last,
                           std::size_t between);
    SpectrumReadError continuedError(const Line& endedAt) const;

    const SpectrumLines& m_lines;
    const SpectrumDataBlock::Rules& m_rules;
    const std::string& m_path;
    const SpectrumDataBlock::Numbering& m_numbering;
    SpectrumLineReader& m_lineReader;
    SpectrumLineReader::Rows& m_rows;
    bool m_rowsOfCounts;

    std::size_t m_firstIndex = 0;     // the first line of the data part
    bool m_final = false;             // no block may take the place of the one read: refusals are made at once
    bool m_blockFailed = false;       // rows: a line of the block is refused, if the block holds the data
    std::exception_ptr m_deferred;    // the first refusal of the block read as the data
    std::size_t m_deferredLine = 0;

    std::optional<Line> m_firstData;
    std::optional<Line> m_likeDataSince;   // since the last data line
    std::optional<Line> m_otherFormSince;  // a data line of the other form, right after a data line
    std::optional<Line> m_pendingSince;    // the first line since the last data line that is none
    std::optional<Line> m_brokenSince;     // the first broken data line since the last data line
    std::size_t m_pending = 0;             // lines since the last data line that are none, not blank
    bool m_afterData = false;              // the last line that is not blank is a data line
    std::optional<Line> m_previousLine;    // the last line that is not blank (none: a time line)
    std::vector<bool> m_given;             // pairs: the channels stored so far
    std::optional<std::size_t> m_lastChannel;
    bool m_rangeFilled = false;
    // Rows: whether they begin with the channel of their first count.
    bool m_leadingRuledOut = false;
    std::size_t m_leadingRows = 0;
    double m_leadingNext = 0.0;
};

} // namespace dorvane

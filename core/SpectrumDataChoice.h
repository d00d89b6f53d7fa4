#pragma once

#include "core/SpectrumDataBlock.h"
#include "core/SpectrumLineReader.h"
#include "core/SpectrumLines.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dorvane {

// Which block of a file's data part holds the data. Lines fall into blocks
// that the lines ending data part (SpectrumLineReader); a block begins at
// its first line shaped like a data line of either form, and the lines
// before are header. A run is data lines of one form in a row (one line of
// another form does not part it, two in a row do; a spoiled line counts for
// the run after it). A block is as long as its longest run, and of a
// spectrum's length when that run holds 16 channels or more.
//
// The definition's end rules (its end marker, a blank line where it stops
// on one, a line without numbers or a section title where it stops on
// lines without numbers) end each block; they choose none. Where the data
// are is said by its start:
// - A start marker or label names the data: the first block of a
//   spectrum's length after it. Nothing after it competes with it, however
//   long.
// - Where the data start at the first line, the first block of a
//   spectrum's length holds them, unless a later block is four times as
//   long: then that one does, and every block before it is a header table.
//   A later block of a spectrum's length less than four times as long (nor
//   a quarter as long) competes with nothing where an end rule ended the
//   block that holds the data. Where none did (a section title or "-1"
//   parted them, the definition stopping on neither), the later block
//   holds the data where an end rule ends it; else the two leave the data
//   open, refused naming the first line of both.
// - Blocks shorter than a spectrum never hold the data while one of a
//   spectrum's length follows them. Where none is of a spectrum's length,
//   the data are the first block, unless a later one is four times as long.
// Four times as long counts both channels and lines: a table of four numbers
// a line is no longer than rows of one count as many.
//
// Within the block that holds the data, their form is that of its longest
// run; a run of another form four times as long takes its place (the run
// before it was a table), and one as common, or one with a spectrum's run of
// its own and more than a quarter of the data's run, changes the data's form
// (refused naming its first line).
class SpectrumDataChoice {
public:
    using Line = SpectrumLines::Line;
    using Shape = SpectrumLineReader::Shape;
    using Ending = SpectrumLineReader::Ending;

    // Who says where the data are.
    enum class Authority {
        Definition,  // a start line: the first spectrum after it
        Blocks,      // a start at the first line: the blocks compared, whatever ends them
    };

    // Data lines of one form in a row: lines of no form do not part them,
    // nor does one line of another form (two in a row do).
    struct Run {
        Shape shape = Shape::None;
        std::string signature;  // labelled: its words and where its numbers stand
        double length = 0.0;    // in channels
        double lines = 0.0;     // in lines
        Line first;
    };

    // One block, as the choice keeps it.
    struct Block {
        Line start;
        std::optional<Line> before;  // the last line before it that is not blank, outside a block
        std::optional<Line> end;     // the line that ended it; none where the file ends
        Ending ending = Ending::None;
        Run best;                    // its longest run
        std::optional<Line> tie;     // the first line of a later run of another form as long
    };

    // What ending a block did.
    struct Ended {
        bool dataKnown = false;           // the data are known: no line after decides anything about them
        bool dropped = false;             // the block is not read as the data (yet): rows stored from it go
        std::optional<Line> formChange;   // the data's block changes its form there: refused if it holds them
    };

    // What the walk over the data part found, once it has ended.
    struct Outcome {
        enum class Kind {
            None,  // no block: no line is shaped like a data line
            Held,  // the block read as the data as it came
            Read,  // the block to read whole now: a short one, or one that an end rule ends after the first
        };
        Kind kind = Kind::None;
        Block block;
        // Two blocks that could each be the spectrum: the first lines of both,
        // and the line that ended the later one (none where the file ends).
        std::optional<std::pair<Line, Line>> open;
        std::optional<Line> openEnd;
    };

    SpectrumDataChoice(const SpectrumDataBlock::Rules& rules, bool rowsOfCounts, bool rangeLine);

    bool inBlock() const { return m_inBlock; }
    // The block being read is read as the data.
    bool settled() const { return m_settled; }
    // A block ended earlier holds the data: a later one is only measured.
    bool holdsData() const { return m_data.has_value(); }
    const Block& block() const { return m_block; }
    const std::optional<Line>& firstBlockStart() const { return m_firstBlock; }

    // A block begins at `line`; `spoiltBefore`: the line before it may be its first data line, spoiled.
    void startBlock(const Line& line, const std::optional<Line>& before, bool spoiltBefore);
    // A line of the block of no form: one that may be a spoiled data line
    // counts for the run of the data line after it.
    void passOver(bool mayStandForData);
    // Counts a data-shaped line of the block into its runs; `rowCounts` is
    // a row's counts. When the block turns out to hold the data in the form
    // of a run, that run: the block is to be read again in its form, from
    // its start to this line.
    std::optional<Run> track(const Line& line, Shape shape, const std::string* signature, std::size_t rowCounts)
    {
        // A line of the data's form right after another only makes their run longer.
        if (m_settled && m_runIsBest && m_spoiltLines == 0 && m_interloper.length == 0.0 &&
            sameForm(m_run, shape, signature) && sameForm(m_adopted, shape, signature)) {
            m_run.length += shape == Shape::Counts ? static_cast<double>(rowCounts) : 1.0;
            m_run.lines += 1.0;
            m_block.best.length = m_run.length;
            m_block.best.lines = m_run.lines;
            m_adopted.length = std::max(m_adopted.length, m_run.length);
            return std::nullopt;
        }
        return trackRun(line, shape, signature, rowCounts);
    }
    // Ends the block being read at `end` (none where the file ends).
    Ended endBlock(const std::optional<Line>& end, Ending ending);
    // The walk has ended.
    Outcome outcome() const;

private:
    // Whether a block whose longest run is `run` holds the data in place of
    // the earlier block that would: that one was a header, its lines of one
    // shape few against the data's.
    static bool takesPlaceOf(const Run& run, const Block& earlier);
    static bool sameForm(const Run& run, Shape shape, const std::string* signature)
    {
        return run.shape == shape && (shape != Shape::Labelled || run.signature == *signature);
    }
    std::optional<Run> trackRun(const Line& line, Shape shape, const std::string* signature, std::size_t rowCounts);
    void settle(const Run& run);
    // A block of a spectrum's length after the one that holds the data, which it did not take the place of.
    void considerLater(const Block& block);
    // Whether one of the definition's end rules ended the block.
    bool endedByRule(const Block& block) const;

    Authority m_authority;
    bool m_stopsOnWords;
    bool m_rowsOfCounts;
    bool m_rangeLine;

    bool m_inBlock = false;
    Block m_block;                     // the block being read
    Run m_run;                         // the run going on in it
    bool m_runIsBest = false;          // that run is the block's longest
    Run m_interloper;                  // one line of another form after it
    std::size_t m_spoiltLines = 0;     // lines with a digit since the block's last line of a form
    bool m_settled = false;            // the block being read is read as the data
    Run m_adopted;                     // the run whose form the data are read in, at its longest
    std::optional<Line> m_formRival;   // a run of another form in it that may as well be the spectrum
    std::optional<Block> m_data;       // the block that holds the data, once ended
    bool m_dataRead = false;           // that block was read as the data as it came
    // Two blocks that could each be the spectrum: the first lines of both, and the line that ended the later.
    std::optional<std::pair<Line, Line>> m_open;
    std::optional<Line> m_openEnd;
    std::optional<Block> m_candidate;  // the block that holds the data, as long as none holds a spectrum's run
    std::optional<Line> m_firstBlock;  // the first line of the first block
};

} // namespace dorvane

#include "core/SpectrumDataChoice.h"

#include <algorithm>
#include <utility>

namespace dorvane {

namespace {

// The fewest channels a measured spectrum has. A run of data lines this long
// is a spectrum; fewer lines of one shape in a row may be a header ("Detector:
// 1 Angle: 165", "Peak: 1 Ch: 310 Area: 5000").
constexpr double spectrumChannels = 16.0;

// How many times longer than an earlier block's a run in a later block must
// be for that block to hold the data, the earlier one a header.
constexpr double headerRatio = 4.0;

// A start line names the data; a start at the first line names no line, so
// the blocks are compared whatever ends them.
SpectrumDataChoice::Authority authorityOf(const SpectrumDataBlock::Rules& rules)
{
    return rules.startMode == "immediate" ? SpectrumDataChoice::Authority::Blocks
                                          : SpectrumDataChoice::Authority::Definition;
}

} // namespace

SpectrumDataChoice::SpectrumDataChoice(const SpectrumDataBlock::Rules& rules, bool rowsOfCounts, bool rangeLine)
    : m_authority(authorityOf(rules)), m_stopsOnWords(rules.stopOnNonNumeric), m_rowsOfCounts(rowsOfCounts),
      m_rangeLine(rangeLine)
{
}

void SpectrumDataChoice::startBlock(const Line& line, const std::optional<Line>& before, bool spoiltBefore)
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
    m_spoiltLines = spoiltBefore ? 1 : 0;
    // The range line says where the counts are: right after it.
    m_settled = m_settled || m_rangeLine;
}

void SpectrumDataChoice::passOver(bool mayStandForData)
{
    // A spoiled data line ("x31 599", "31 599*", a line with a digit)
    // counts as one for the run of the data line after it.
    if (mayStandForData) {
        ++m_spoiltLines;
    }
}

std::optional<SpectrumDataChoice::Run> SpectrumDataChoice::trackRun(const Line& line, Shape shape,
                                                                    const std::string* signature,
                                                                    std::size_t rowCounts)
{
    const double lines = 1.0 + static_cast<double>(m_spoiltLines);
    // A spoiled line stands for a data line, of one channel at least: among rows too ("12 ; peak").
    const double channels =
        shape == Shape::Counts ? static_cast<double>(rowCounts + m_spoiltLines) : lines;
    m_spoiltLines = 0;
    // Rows of counts have one form: in the data, each row only makes their run longer.
    if (m_settled && shape == Shape::Counts && m_runIsBest) {
        m_run.length += channels;
        m_run.lines += lines;
        m_block.best.length = m_run.length;
        m_block.best.lines = m_run.lines;
        m_adopted.length = m_run.length;
        return std::nullopt;
    }
    if (m_run.length > 0.0 && !sameForm(m_run, shape, signature)) {
        // One line of another form does not part a run: two in a row do.
        if (m_interloper.length == 0.0 || !sameForm(m_interloper, shape, signature)) {
            m_interloper.shape = shape;
            m_interloper.signature.assign(signature != nullptr ? *signature : std::string());
            m_interloper.length = channels;
            m_interloper.lines = lines;
            m_interloper.first = line;
            return std::nullopt;
        }
        std::swap(m_run, m_interloper);
        m_interloper.length = 0.0;
        m_interloper.lines = 0.0;
        m_runIsBest = false;
    } else if (m_run.length == 0.0) {
        m_run.shape = shape;
        m_run.signature.assign(signature != nullptr ? *signature : std::string());
        m_run.first = line;
    } else {
        m_run.length += m_interloper.length;
        m_run.lines += m_interloper.lines;
        m_interloper.length = 0.0;
        m_interloper.lines = 0.0;
    }
    m_run.length += channels;
    m_run.lines += lines;
    Run& best = m_block.best;
    if (m_runIsBest) {
        best.length = m_run.length;
        best.lines = m_run.lines;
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
            return std::nullopt;
        }
        // A run of another form many times longer: the data's run was a table before it.
        if (m_run.length >= headerRatio * m_adopted.length) {
            m_formRival.reset();
            settle(m_run);
            return m_run;
        }
        // One as common may as well be the spectrum: unless it grows so long, the form change is refused.
        if (!m_formRival && m_run.length >= spectrumChannels && headerRatio * m_run.length > m_adopted.length) {
            m_formRival = m_run.first;
        }
        return std::nullopt;
    }
    // A block shorter than a spectrum holds nothing against one; the one that holds the data, against one
    // four times as long.
    if (best.length < spectrumChannels || (m_data && !takesPlaceOf(best, *m_data))) {
        return std::nullopt;
    }
    if (m_data) {
        // The block that held the data so far was a header table, and so was every block before this one.
        m_data.reset();
        m_open.reset();
        m_openEnd.reset();
    } else if (m_rowsOfCounts) {
        // Its rows have been stored as they came.
        settle(best);
        return std::nullopt;
    }
    settle(best);
    return best;
}

void SpectrumDataChoice::settle(const Run& run)
{
    m_settled = true;
    m_adopted = run;
}

SpectrumDataChoice::Ended SpectrumDataChoice::endBlock(const std::optional<Line>& end, Ending ending)
{
    m_inBlock = false;
    m_block.end = end;
    m_block.ending = ending;
    Ended ended;
    if (m_settled) {
        // Held as the data; where the data start at the first line, while
        // the blocks after it are measured.
        m_settled = false;
        ended.formChange = m_formRival;
        m_formRival.reset();
        m_data = m_block;
        m_dataRead = true;
        ended.dataKnown = m_authority == Authority::Definition;
        return ended;
    }
    if (m_data) {
        if (m_block.best.length >= spectrumChannels) {
            considerLater(m_block);
        }
        return ended;
    }
    if (!m_candidate || takesPlaceOf(m_block.best, *m_candidate)) {
        m_candidate = m_block;
    }
    ended.dropped = true;
    return ended;
}

SpectrumDataChoice::Outcome SpectrumDataChoice::outcome() const
{
    Outcome outcome;
    if (!m_data) {
        if (m_candidate) {
            outcome.kind = Outcome::Kind::Read;
            outcome.block = *m_candidate;
        }
        return outcome;
    }
    outcome.kind = m_dataRead ? Outcome::Kind::Held : Outcome::Kind::Read;
    outcome.block = *m_data;
    outcome.open = m_open;
    outcome.openEnd = m_openEnd;
    return outcome;
}

void SpectrumDataChoice::considerLater(const Block& block)
{
    const Block& data = *m_data;
    // A table a quarter as long, or any block after data an end rule ended, competes with nothing.
    if (m_open || takesPlaceOf(data.best, block) || endedByRule(data)) {
        return;
    }
    if (endedByRule(block)) {
        m_data = block;
        m_dataRead = false;
        return;
    }
    m_open = std::make_pair(data.best.first, block.best.first);
    m_openEnd = block.end;
}

bool SpectrumDataChoice::endedByRule(const Block& block) const
{
    // Where the definition stops on lines without numbers, every line that ends data ends them by its rule.
    return block.ending == Ending::Marker || block.ending == Ending::Blank ||
           (m_stopsOnWords && block.ending != Ending::None);
}

bool SpectrumDataChoice::takesPlaceOf(const Run& run, const Block& earlier)
{
    return run.length >= headerRatio * earlier.best.length && run.lines >= headerRatio * earlier.best.lines;
}

} // namespace dorvane

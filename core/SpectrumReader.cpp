/*
 * Reads a spectrum text file into SpectrumData as a TOML parser definition describes it. readLines
 * bounds and checks the file and its encoding before building SpectrumLines, which the times and
 * the data then walk over. The data table's layout picks parsePairs or parseCountOnly. Both build
 * SpectrumDataBlock rules, find the first data line and have SpectrumDataBlock fill the counts.
 * Count-only also sets the channel numbering from index_mode, start_channel and an optional range
 * line.
 */
#include "core/SpectrumReader.h"

#include "config/FileReadError.h"
#include "config/RegularFile.h"
#include "core/ParserDefinitionKeys.h"
#include "core/SpectrumDataBlock.h"
#include "core/SpectrumField.h"
#include "core/SpectrumFields.h"
#include "core/SpectrumReadError.h"
#include "core/SpectrumTimes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace dorvane {

SpectrumData SpectrumReader::readWithDefinition(const std::string& path, const toml::table& definition)
{
    const SpectrumLines lines = readLines(path);

    SpectrumData data;
    if (const toml::table* timeTable = definition["time"].as_table()) {
        data.realTime = SpectrumTimes::readTime(lines, (*timeTable)["real"].as_table(), path);
        data.liveTime = SpectrumTimes::readTime(lines, (*timeTable)["live"].as_table(), path);
    }

    const toml::table* dataTable = definition["data"].as_table();
    const toml::table* timeTable = definition["time"].as_table();
    if (dataTable == nullptr) {
        throw SpectrumReadError("Parser definition missing [data] table.");
    }

    // The layout is lowercased, so "Pairs" matches too. A missing key becomes empty, which ends at
    // the unsupported-layout error with an empty name.
    const std::string layout =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(*dataTable, "layout").value_or(""));
    // "pairs" and "channel-count-pairs" are two names for the same reading.
    if (layout == "pairs" || layout == "channel-count-pairs") {
        parsePairs(data, lines, *dataTable, timeTable, path);
    } else if (layout == "count-only") {
        parseCountOnly(data, lines, *dataTable, timeTable, path);
    } else {
        throw SpectrumReadError("Unsupported parser definition data.layout: " + layout);
    }
    return data;
}

SpectrumLines SpectrumReader::readLines(const std::string& path)
{
    // A FIFO or device named like a spectrum would block the reading worker
    // beyond any stop request, or never end; only regular files of a bounded
    // size are read, and the content read is that of the file checked.
    std::string content;
    try {
        content = readRegularFile(path, maxFileBytes);
    } catch (const FileReadError& error) {
        // Each listed reason except NotRegular gets its own message naming the path; NotRegular
        // leaves the switch and is refused with the error's own text.
        switch (error.reason()) {
            case FileReadError::Reason::Missing:
            case FileReadError::Reason::CannotOpen:
                throw SpectrumReadError("Failed to open spectrum file: " + path);
            case FileReadError::Reason::TooLarge:
                throw SpectrumReadError("Spectrum file larger than 256 MiB: " + path);
            case FileReadError::Reason::ReadFailed:
                throw SpectrumReadError("I/O error while reading spectrum file: " + path);
            case FileReadError::Reason::NotRegular:
                break;
        }
        throw SpectrumReadError(error.what());
    }
    // The encoding is checked on the whole content before any line is built.
    if (const std::optional<std::string> encoding = SpectrumLines::unreadEncoding(content)) {
        throw SpectrumReadError("Spectrum file in " + *encoding + ", not in ASCII or UTF-8: " + path);
    }
    return SpectrumLines(std::move(content));
}

std::vector<double> SpectrumReader::numericFields(std::string_view line, const std::string& separator)
{
    std::vector<double> values;
    SpectrumFields fields(line, SpectrumFields::delimiterOf(separator));
    for (std::string_view text; fields.next(text);) {
        const SpectrumField field = SpectrumField::of(text);
        // A field is kept only when it begins as a number and is neither spoilt nor out of range;
        // other fields are dropped, so "10 abc 20" gives {10, 20}.
        if (field.beginsAsNumber() && !field.spoilt && !field.outOfRange) {
            values.push_back(field.value);
        }
    }
    return values;
}

void SpectrumReader::parsePairs(SpectrumData& data, const SpectrumLines& lines, const toml::table& dataTable,
                                const toml::table* timeTable, const std::string& path)
{
    // Pairs pass "immediate" where count-only passes "marker"; the rules then locate the first
    // data line.
    const SpectrumDataBlock::Rules rules = SpectrumDataBlock::rules(dataTable, timeTable, "immediate");
    const SpectrumLines::Position first = SpectrumDataBlock::firstDataLine(lines, rules, path);
    SpectrumDataBlock::read(lines, rules, path, SpectrumDataBlock::Numbering{}, first, data.counts);
}

void SpectrumReader::parseCountOnly(SpectrumData& data, const SpectrumLines& lines, const toml::table& dataTable,
                                    const toml::table* timeTable, const std::string& path)
{
    const SpectrumDataBlock::Rules rules = SpectrumDataBlock::rules(dataTable, timeTable, "marker");
    SpectrumLines::Position first = SpectrumDataBlock::firstDataLine(lines, rules, path);

    SpectrumDataBlock::Numbering numbering;
    const std::string indexMode =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(dataTable, "index_mode").value_or("implicit"));
    // Any index_mode other than "explicit", case ignored and a misspelt one included, numbers the
    // lines implicitly.
    numbering.implicit = indexMode != "explicit";
    const long long startChannel = ParserDefinitionKeys::integerKey(dataTable, "start_channel").value_or(0);
    // Implicit numbering is bounded like any other channel number, so that
    // neither a huge start channel nor an endless file drives the allocation.
    // Clamped just past the bound, the first store raises the range error.
    numbering.firstChannel = startChannel > 0 ? std::min(static_cast<double>(startChannel), maxChannel + 1.0) : 0.0;

    // A range line is looked for only when the rules name a start other than "immediate". It is
    // the line at `first`, and it is read only when use_range_line is true and such a line exists.
    const bool startLineSeen = rules.startMode != "immediate";
    SpectrumLines::Line rangeLine;
    if (startLineSeen && ParserDefinitionKeys::booleanKey(dataTable, "use_range_line").value_or(false) &&
        lines.read(first, rangeLine)) {
        const std::vector<double> range = numericFields(rangeLine.text, rules.separator);
        // The range line is passed over as data even when its numbers go unused, for example under
        // explicit numbering.
        first = rangeLine.next;
        // Lines that name their channels take neither a first channel nor a bound from it.
        if (numbering.implicit && range.size() >= 2 && range[1] >= range[0]) {
            const double firstOfRange = range[0];
            const double lastOfRange = range[1];
            if (!std::isfinite(firstOfRange) || !std::isfinite(lastOfRange) || firstOfRange > maxChannel ||
                lastOfRange > maxChannel) {
                throw SpectrumReadError("Channel number out of range in spectrum file: " + path +
                                        SpectrumLines::lineSuffix(rangeLine.at.index));
            }
            // Example: "100 199" gives firstChannel 100 and stopBound 100 + trunc(100) = 200.
            // "-3.7 10.2" gives firstChannel 0 and stopBound trunc(14.9) = 14.
            numbering.firstChannel = std::trunc(std::max(firstOfRange, 0.0));
            // The range names its own first channel, so the data end where the range ends.
            numbering.stopBound = numbering.firstChannel + std::trunc(lastOfRange - firstOfRange + 1.0);
            numbering.rangeLine = rangeLine.at.index;
        }
    }
    SpectrumDataBlock::read(lines, rules, path, numbering, first, data.counts);
}

} // namespace dorvane

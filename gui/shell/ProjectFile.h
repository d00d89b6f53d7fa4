#pragma once

#include "core/ResultEntry.h"
#include "core/ResultRepository.h"

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace dorvane {

class InputConfig;

// The entry of a result row, and for a row of an opened file that saves
// write back as the file has it, that row: a row that is no result keeps its
// Status text, its tables and its values as they were read, whatever the
// window shows of it (the entry).
struct RowEntry : ResultEntry {
    RowEntry() = default;
    // Not explicit: an entry of the store is a row written from that entry.
    RowEntry(ResultEntry entry, std::shared_ptr<const toml::table> fileRow = nullptr)
        : ResultEntry(std::move(entry)), fileRow(std::move(fileRow)) {}

    std::shared_ptr<const toml::table> fileRow;  // null: the row is written from the entry
};

// One result of a project file: the sample name (UTF-8) and a copy of its entry.
using ResultRow = std::pair<std::string, RowEntry>;

// The result each point of a run holds while it is fitted, by sample name:
// the one it had when the run started, replaced by each fit of the run that
// finishes the point (a point listed twice is fitted twice).
using HeldResults = std::unordered_map<std::string, std::shared_ptr<const ResultEntry>>;

// Whether a point that a run fits still holds its held result rather than
// the store's entry: that result was Finished and the store shows a fit that
// has not finished (the point waits in the queue, is being fitted, or its fit
// was cut off). The end of such a run gives the point its held result back;
// until then a save or an export writes that result.
bool keepsHeldResult(const ResultEntry& held, FitStatus now);

// Whether a save during a run writes the point's held result instead of
// the store's entry: keepsHeldResult, or the point waits or is being fitted
// and held the end of an earlier fit (one that failed or was cut off), which
// it still is until its new fit ends.
bool writesHeldResult(const ResultEntry& held, FitStatus now);

// A row of an opened project file that is no result (openedResultRow), kept
// as the file has it, with the sequence number of the entry the store holds
// for it. As long as the point holds that entry, no fit of it has ended
// since, and saves write the row as it was read.
struct RowAsRead {
    std::uint64_t sequence = 0;
    std::shared_ptr<const toml::table> fileRow;
};
using RowsAsRead = std::unordered_map<std::string, RowAsRead>;

// The results of a store whose fits ended (Finished, Error or Aborted), the
// way project files list them: first the samples of the sample list in list
// order (a repeated name gives a row each time), then the samples that the
// list does not name, sorted by name so that the same results always give
// the same file. A point that waits for a fit or is being fitted has no row
// of its own: while a run fits points, a point that writesHeldResult is
// written with its held result, so that a save during a run never holds
// fewer results than the project and the run's ended fits did; without a
// run, held is empty. A point whose entry (or held result, while it waits,
// is being fitted or writes it) is still the one stored for a row of asRead
// is written as that row was read, whatever its status: its row carries the
// file's row.
std::vector<ResultRow> heldResultRows(const ResultRepository::EntryMap* snapshot,
                                      const std::vector<std::string>& sampleList, const HeldResults& held,
                                      const RowsAsRead& asRead = {});

// Number of names in the sample list (each occurrence) whose result is Finished.
int countFinishedSamples(const ResultRepository::EntryMap* snapshot, const std::vector<std::string>& sampleList);

// One element of BatchResults: Sample, Chi2, Breakdown, Parameters, EvalCount, Status.
toml::table batchResultTable(const std::string& sample, const ResultEntry& entry);
// The elements of the rows: a row that carries the file's row is that row, unchanged.
toml::array batchResultsArray(const std::vector<ResultRow>& rows);

// The whole project document: Config (when config is not null), the tables
// besideConfig holds (what the file had beside Config, kept as it had them)
// and BatchResults, a row that carries the file's row written as that row.
std::string projectDocumentText(const toml::table* config, const std::vector<ResultRow>& rows,
                                const toml::table* besideConfig = nullptr);

// The configuration table with every relative path it names (the spectrum
// and result folders, each method's reference file), which is meant from
// fromFolder, rewritten to name the same file or folder from toFolder.
// Absolute paths and empty reference files are kept as they are.
toml::table rebasedProjectPaths(const toml::table& config, const std::filesystem::path& fromFolder,
                                const std::filesystem::path& toFolder);

// Writes the project document so that the file at path is either left as it
// was or replaced by the complete new document. Relative paths of config are
// meant from the current folder, and are written so that they resolve from
// the file's own folder. Returns an empty string on success, otherwise the
// reason why nothing was written.
std::string writeProjectFile(const std::string& path, const toml::table* config, const std::vector<ResultRow>& rows,
                             const toml::table* besideConfig = nullptr);
// The same with the relative paths of config meant from the absolute folder
// pathsFrom instead of the current one, for a writer whose current folder
// may have moved since (the end-of-run export, on a thread of its own). An
// empty pathsFrom writes the paths as they are.
std::string writeProjectFileFrom(const std::string& path, const toml::table* config, const std::vector<ResultRow>& rows,
                                 const std::filesystem::path& pathsFrom, const toml::table* besideConfig = nullptr);

// The result rows of a project file whose Sample is one of `samples`, in file
// order. BatchResults is taken from the root, or else from inside Config.
// Values that cannot be used fall back to those of a fit that has not ended:
// status Running, chi-square +infinity, no evaluations. A file that does not
// parse gives no row.
std::vector<ResultRow> readProjectResults(const std::string& path, const std::unordered_set<std::string>& samples);
// Every row of a document that is parsed already, by the same rules; as an
// opened project holds them (openedResultRow) when fittedParameters is given.
std::vector<ResultRow> documentResults(const toml::table& root,
                                       const std::vector<std::string>* fittedParameters = nullptr);

// The row of one BatchResults table by the rules above; nothing when it names
// no sample.
std::optional<ResultRow> projectResultRow(const toml::table& row);

// The row of one BatchResults table as an opened project holds it. A
// result (isStoredResult with the project's fitted parameters) is taken as
// read; it carries the file's row when its entry would not write that row
// again (keys the program does not write, a table it does not, a value of
// another type), so that saves keep what they could not read. Any other row
// gives its point no values and carries the file's row, which saves write
// back unchanged: it keeps the status the file gives (Error and Aborted tell
// how a fit ended, an unknown Status text reads as Running), except that a
// row marked Finished without its values waits for a fit (InQueue), so that
// Resume fits it. A row that names no sample comes with an empty name and
// the file's row: no point holds it, and saves write it back as read.
std::optional<ResultRow> openedResultRow(const toml::table& row, const std::vector<std::string>& fittedParameters);

// The parameters a result of the project whose file has this root must hold
// a value for (fittedParameterNames of the configuration the root holds).
using FittedParametersOf = std::function<std::vector<std::string>(const toml::table& root)>;

// A project file read once for its configuration and its results. The rows of
// the root's BatchResults are read as the file is (a large map never becomes
// a tree of TOML nodes), for every sample they name, since the sample list is
// known only once the configuration is loaded.
struct ProjectResults {
    toml::table document;           // without the root's BatchResults
    std::vector<ResultRow> rows;
    bool rowsFromDocument = false;  // the root had no BatchResults: rows come from inside Config
    // Set when the rows are read as an opened project holds them.
    std::optional<std::vector<std::string>> fittedParameters;
};
// Throws toml::parse_error for a file that cannot be read or parsed. Without
// fittedParametersOf the rows are as the file has them; with it, as an
// opened project holds them (openedResultRow), fittedParametersOf being asked
// once the file is known to parse, before the first row is read.
ProjectResults readProjectFile(const std::string& path, const FittedParametersOf& fittedParametersOf = {});
// Every row of project, also of samples that its sample list does not name
// (a live session, or a sample list edited after a run, leaves such rows);
// takes project's rows.
std::vector<ResultRow> projectResults(ProjectResults& project);
// The rows of project whose Sample is one of samples, as readProjectResults
// gives them; takes project's rows.
std::vector<ResultRow> listedResults(ProjectResults& project, const std::unordered_set<std::string>& samples);

// A sample name of a project file that the program refuses, and why.
struct RefusedSampleName {
    std::string name;
    std::string fault;
};
// The first sample name, of the sample list or of the rows, whose characters
// the program cannot keep (sampleNameCharacterFault): opened, the window would
// show and save another name than the one its result is stored under, or read
// another sample's spectra.
std::optional<RefusedSampleName> firstRefusedSampleName(const std::vector<std::string>& sampleList,
                                                        const std::vector<ResultRow>& rows);

// Identifies a configuration apart from its sample list: the 64-bit FNV-1a
// hash of its TOML text without Analysis.Sample_list and
// Analysis.Number_of_samples, as unsigned decimal text.
std::string configurationFingerprint(const InputConfig& config);

}  // namespace dorvane

#pragma once

// The end-of-run export: the fit results of the finished points as a project
// file and, when asked, as a depth-profile workbook. The job runs on a pool
// thread over copies made on the GUI thread, and reports file by file what
// was written and what was not (with the reason), so that the notice never
// names a file that does not exist.

#include "gui/shell/ProjectFile.h"

#include <QString>

#include <toml++/toml.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dorvane {

struct ResultExportJob {
    // UTF-8 and absolute: the job runs while opening a project may move the
    // current folder (absoluteExportFolder).
    std::string directory;
    // The absolute folder that the relative paths of configTable are meant from.
    std::filesystem::path configFolder;
    bool exportDorv = false;
    bool exportXlsx = false;
    std::string baseName;   // file name without extension, unique in directory (reserveResultExportName)
    std::vector<ResultRow> rows;
    // How many of rows are no finished fit of a point the sample list names:
    // results the project holds of points the list does not name (of
    // another list, say), and points whose fit failed or was cut off. No
    // depth profile of the list shows them.
    std::size_t rowsWithoutListedFit = 0;
    std::shared_ptr<const toml::table> configTable;  // null: no configuration
    // What the project file had beside its configuration, written there.
    std::shared_ptr<const toml::table> besideConfig;
};

struct ExportFileFailure {
    std::string path;
    std::string reason;
};

struct ResultExportOutcome {
    std::vector<std::string> written;      // in writing order: project file, then workbook
    std::vector<ExportFileFailure> failed;
    // No point of the sample list is fitted: a project file written holds
    // no fit result of the list.
    bool noFittedPoint = false;
    // A workbook was asked for, but no point of the sample list is fitted:
    // there is no depth profile to put in it. Nothing went wrong, so this is
    // no failure.
    bool noFittedPointForWorkbook = false;
};

// What the notice of an export is asked to say, fixed by whoever asks for
// the export: it ends later, when another run may have started.
struct ResultExportWording {
    QString title;    // empty: that of a finished or an aborted run
    // Leads the text whatever was written, so that a verdict on the run
    // (a failed run's) is told also when no file could be saved; may be empty.
    QString summary;
    // Holds %1 for the written files, one per line; empty: the text of a
    // finished or an aborted run.
    QString message;
    // Takes the place of message when no point is fitted, so that the box
    // does not speak of fit results; empty: message, or the text of a
    // finished or an aborted run that fitted nothing.
    QString messageWithoutFit;
    bool aborted = false;  // picks the defaults of an aborted run
    bool pointsFailed = false;  // the summary tells of points that ended in Error: the box warns
};

// A box that tells how a run ended: its export's notice, or its failure.
struct ResultExportNotice {
    QString title;
    QString text;
    bool warning = false;  // the run failed, or some requested file was not written
};

// The result folder fixed against the current folder when the export is
// scheduled; an absolute folder is kept as written.
std::string absoluteExportFolder(const std::string& directory);

// directory + "/" + baseName + extension (".dorv" or ".xlsx").
std::string resultExportPath(const std::string& directory, const std::string& baseName, const char* extension);

// "Result_" and the moment formatted as yyyy_MM_dd_HH_mm_ss.
std::string resultExportBaseName(const QString& timestamp);

// Returns baseName, or baseName + "_2", "_3", ... when a file of that name
// (.dorv or .xlsx) already exists in directory or an earlier export of this
// process reserved it, and reserves the returned name. Two exports in the
// same second thus never write over each other.
std::string reserveResultExportName(const std::string& directory, const std::string& baseName);

// Creates the directory, writes the project file (before the workbook) and
// then the workbook, each atomically. Never throws: every failure becomes an
// entry of `failed`.
ResultExportOutcome runResultExport(const ResultExportJob& job) noexcept;

// What writes the files of an export: runResultExport, or a test's hold around it.
using ResultExportWriter = std::function<ResultExportOutcome(const ResultExportJob& job)>;

// The notice of a finished export: the summary, then where the files are
// saved (or that none could be), that no workbook was made without a fitted
// point, then what was not written and why.
ResultExportNotice resultExportNotice(const ResultExportWording& wording, const ResultExportOutcome& outcome);

}  // namespace dorvane

/*
 * Writes the files of an export from a job copied on the GUI thread. reserveResultExportName picks
 * a base name that no file and no earlier export of the process uses. runResultExport creates the
 * folder, then writes the project file and the workbook through writeOne, so a reason or an
 * exception becomes an entry of the outcome. The workbook parses the job's configuration table and
 * builds depth-profile sheets from the rows' entries. resultExportNotice turns the outcome and the
 * caller's wording into the box's title, text and warning flag.
 */
#include "gui/analysis/ResultExportJob.h"

#include "config/InputConfig.h"
#include "config/ValidationReport.h"
#include "gui/analysis/DepthProfileSheets.h"
#include "gui/analysis/XlsxWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <exception>
#include <mutex>
#include <set>

namespace dorvane {

namespace {

// The key under which a name is reserved: folder and name made absolute and cleaned, so
// "out/../out" and "out" reserve the same stem.
std::string absoluteStem(const std::string& directory, const std::string& baseName) {
    const QString stem = QString::fromStdString(directory) + "/" + QString::fromStdString(baseName);
    return QDir::cleanPath(QFileInfo(stem).absoluteFilePath()).toStdString();
}

// Either file counts, since one export writes the project file and the workbook under the same
// base name.
bool resultFileExists(const std::string& directory, const std::string& baseName) {
    for (const char* extension : {".dorv", ".xlsx"}) {
        if (QFileInfo::exists(QString::fromStdString(resultExportPath(directory, baseName, extension)))) return true;
    }
    return false;
}

// Empty on success, otherwise the reason; the report of the parsed configuration is dropped.
std::string workbookFailure(const ResultExportJob& job, const std::string& path) {
    if (!job.configTable) return "No configuration to build the depth profiles from.";
    InputConfig config;
    ValidationReport ignored;
    config.parseTable(*job.configTable, ignored, false);
    std::vector<XlsxSheet> sheets;
    QString error;
    // The profiles are of the entries; how a row is written back is no concern of theirs.
    const std::vector<std::pair<std::string, ResultEntry>> entries(job.rows.begin(), job.rows.end());
    if (!buildDepthProfileSheets(config, entries, sheets, &error)) {
        return error.isEmpty() ? std::string("No depth profiles are available.") : error.toStdString();
    }
    if (!writeXlsxPackage(QString::fromStdString(path), sheets, &error)) {
        return error.isEmpty() ? std::string("Failed to save .xlsx file.") : error.toStdString();
    }
    return {};
}

// Runs one file's step; an exception counts as that file's failure.
template <typename Step>
void writeOne(ResultExportOutcome& outcome, const std::string& path, Step&& step) noexcept {
    std::string reason;
    try {
        reason = step();
    } catch (const std::exception& error) {
        reason = error.what();
        if (reason.empty()) reason = "Unknown error.";
    } catch (...) {
        reason = "Unknown error.";
    }
    // Kept apart from the step's try, so that a failing push_back cannot leave this noexcept
    // function.
    try {
        if (reason.empty()) {
            outcome.written.push_back(path);
        } else {
            outcome.failed.push_back({path, reason});
        }
    } catch (...) {
        // Out of memory while noting the outcome: nothing sensible is left to report.
    }
}

}  // namespace

std::string absoluteExportFolder(const std::string& directory) {
    const std::filesystem::path folder = std::filesystem::u8path(directory);
    // An absolute folder is returned exactly as written, without normalising; when the current
    // folder cannot be read, the folder stays relative.
    if (folder.is_absolute()) return directory;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error) return directory;
    // "." and "results/" name a folder, not a file in it: no "/." or "/" at the end.
    absolute = absolute.lexically_normal();
    // "/home/u/results/." normalises to "/home/u/results/", whose filename is empty, and becomes
    // "/home/u/results"; the root keeps its slash.
    if (!absolute.has_filename() && absolute != absolute.root_path()) absolute = absolute.parent_path();
    return absolute.u8string();
}

std::string resultExportPath(const std::string& directory, const std::string& baseName, const char* extension) {
    return directory + "/" + baseName + extension;
}

std::string resultExportBaseName(const QString& timestamp) {
    return "Result_" + timestamp.toStdString();
}

std::string reserveResultExportName(const std::string& directory, const std::string& baseName) {
    static std::mutex mutex;
    static std::set<std::string> reserved;
    const std::lock_guard<std::mutex> lock(mutex);
    // Tries baseName, then baseName_2, _3 and on, skipping stems reserved earlier or taken on
    // disk; the mutex makes the check and the reservation one step across threads.
    std::string candidate = baseName;
    for (int suffix = 2; reserved.count(absoluteStem(directory, candidate)) || resultFileExists(directory, candidate);
         ++suffix) {
        candidate = baseName + "_" + std::to_string(suffix);
    }
    // The name stays reserved for the rest of the process, so an export in the same second gets
    // the next suffix even before this one has written.
    reserved.insert(absoluteStem(directory, candidate));
    return candidate;
}

ResultExportOutcome runResultExport(const ResultExportJob& job) noexcept {
    ResultExportOutcome outcome;
    // True when every row lacks a listed fit (3 rows, all 3 without one) and also when there are
    // no rows.
    outcome.noFittedPoint = job.rows.size() <= job.rowsWithoutListedFit;
    // A folder that cannot be made does not stop the export: each requested file records it as its
    // own failure.
    const bool folderReady = QDir().mkpath(QString::fromStdString(job.directory));
    const std::string folderFailure = "Could not create the folder " + job.directory + ".";
    if (job.exportDorv) {
        const std::string path = resultExportPath(job.directory, job.baseName, ".dorv");
        writeOne(outcome, path, [&] {
            if (!folderReady) return folderFailure;
            return writeProjectFileFrom(path, job.configTable.get(), job.rows, job.configFolder, job.besideConfig.get());
        });
    }
    if (job.exportXlsx) {
        if (outcome.noFittedPoint) {
            // The sheets hold the depth profiles of the list's fitted points:
            // without one there is no workbook to make, whatever the
            // settings say.
            outcome.noFittedPointForWorkbook = true;
        } else {
            const std::string path = resultExportPath(job.directory, job.baseName, ".xlsx");
            writeOne(outcome, path, [&] { return folderReady ? workbookFailure(job, path) : folderFailure; });
        }
    }
    return outcome;
}

ResultExportNotice resultExportNotice(const ResultExportWording& wording, const ResultExportOutcome& outcome) {
    ResultExportNotice notice;
    // The caller's title wins; otherwise the default follows whether the run was aborted.
    notice.title = !wording.title.isEmpty() ? wording.title
                   : wording.aborted        ? QStringLiteral("Analysis aborted")
                                            : QStringLiteral("Analysis finished");
    QString pattern;
    // messageWithoutFit when nothing was fitted and it is set, then message, then a default that
    // speaks of the saved run rather than of fit results when nothing was fitted.
    if (outcome.noFittedPoint && !wording.messageWithoutFit.isEmpty()) {
        pattern = wording.messageWithoutFit;
    } else if (!wording.message.isEmpty()) {
        pattern = wording.message;
    } else {
        pattern = (wording.aborted ? QStringLiteral("Analysis aborted. ") : QStringLiteral("Analysis finished. ")) +
                  (outcome.noFittedPoint ? QStringLiteral("The run is saved in:\n%1")
                                         : QStringLiteral("Fit results are saved in:\n%1"));
    }
    QStringList written;
    for (const std::string& path : outcome.written) written << QString::fromStdString(path);
    QStringList parts;
    if (!wording.summary.isEmpty()) parts << wording.summary;
    // The pattern's %1 is filled only when some file was written, so no place is named where
    // nothing was saved; when every file failed, one sentence says so.
    if (!written.isEmpty()) {
        parts << pattern.arg(written.join('\n'));
    } else if (!outcome.failed.empty()) {
        parts << QStringLiteral("The fit results could not be saved.");
    }
    if (outcome.noFittedPointForWorkbook) parts << QStringLiteral("No point was fitted, so there is no workbook.");
    notice.text = parts.join(QStringLiteral("\n\n"));
    notice.warning = wording.pointsFailed;
    // Any file failure forces a warning box, on top of failed points the summary tells of, and
    // lists each path with its reason.
    if (!outcome.failed.empty()) {
        notice.warning = true;
        QStringList failures;
        for (const ExportFileFailure& failure : outcome.failed) {
            failures << QStringLiteral("%1: %2").arg(QString::fromStdString(failure.path),
                                                     QString::fromStdString(failure.reason));
        }
        notice.text += QStringLiteral("\n\nNot written:\n") + failures.join('\n');
    }
    return notice;
}

}  // namespace dorvane

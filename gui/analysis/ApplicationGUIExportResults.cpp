#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "gui/shell/RunOnPool.h"
#include "gui/shell/SamplePositionRules.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScopedValueRollback>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

namespace dorvane {

namespace {

const QString kExportingStatus = QStringLiteral("Exporting results...");

void logExportFailures(const ResultExportOutcome& outcome) {
    for (const ExportFileFailure& failure : outcome.failed) {
        std::cout << "[Export] Could not write " << failure.path << ": " << failure.reason << "\n";
    }
}

}  // namespace

bool ApplicationGUI::scheduleResultExport(const std::string& directory, bool exportDorv, bool exportXlsx,
                                          const RunEndSummary& end, const std::unordered_set<std::string>* onlyPoints) {
    if (!m_repository || (!exportDorv && !exportXlsx)) return false;
    ResultExportJob job;
    // Fixed now: the job writes later, on a thread of its own, and opening
    // another project moves the current folder meanwhile.
    job.directory = absoluteExportFolder(directory);
    std::error_code noCurrentFolder;
    job.configFolder = std::filesystem::current_path(noCurrentFolder);
    job.exportDorv = exportDorv;
    job.exportXlsx = exportXlsx;
    job.rows = collectFinishedResults();
    if (onlyPoints) {
        job.rows.erase(std::remove_if(job.rows.begin(), job.rows.end(),
                                      [onlyPoints](const ResultRow& row) { return onlyPoints->count(row.first) == 0; }),
                       job.rows.end());
    }
    // Results of points the list does not name were fitted for another list,
    // and a fit that failed or was cut off gave its point no value.
    const std::vector<std::string> listed = sampleListOf(m_config.get());
    const std::unordered_set<std::string> listedNames(listed.begin(), listed.end());
    job.rowsWithoutListedFit = static_cast<std::size_t>(
        std::count_if(job.rows.begin(), job.rows.end(), [&listedNames](const ResultRow& row) {
            return listedNames.count(row.first) == 0 || !hasFittedValues(row.second);
        }));
    if (m_config) {
        job.configTable = std::make_shared<const toml::table>(m_config->toTomlTable());
        job.besideConfig = std::make_shared<const toml::table>(m_config->tablesBesideConfig());
    }
    if (m_ui.statusText) m_ui.statusText->setText(kExportingStatus);
    const std::uint64_t statusHolder = takeStatusLine();
    const std::string stamped =
        resultExportBaseName(QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss")));
    job.baseName = reserveResultExportName(job.directory, stamped);

    // What the run's end says is the caller's, fixed now: by the time the
    // files are written another run may have started, or another project be
    // open, and the window's run state may still be an earlier run's (a live
    // session that never ran a batch).
    ResultExportFinish finish;
    finish.end = end;
    finish.statusHolder = statusHolder;
    if (end.noticeDue) m_runEndNotices.expectExport(end.start);
    auto* watcher = new QFutureWatcher<ResultExportOutcome>(this);
    finish.watcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, finish = std::move(finish)] {
        admitArrival(kResultExportArrival, ArrivalGate::Repeats::EachApplied, "onResultExportFinished",
                     [this, finish] { onResultExportFinished(finish); });
    });
    // The task's function object is copied on its way to the pool; shared,
    // the rows of a large map are not copied with it.
    auto shared = std::make_shared<const ResultExportJob>(std::move(job));
    watcher->setFuture(runOnPool([shared, write = m_resultExportWriter] { return write(*shared); }));
    return true;
}

void ApplicationGUI::onResultExportFinished(const ResultExportFinish& finish) {
    finish.watcher->deleteLater();
    const ResultExportOutcome outcome = poolResult(finish.watcher->future());
    logExportFailures(outcome);
    // The line says the run's end only while nothing has taken it since
    // this export began: a run or session started since, another project,
    // another export, tell their own.
    if (m_ui.statusText && holdsStatusLine(finish.statusHolder)) {
        QString status = finish.end.status;
        if (!outcome.failed.empty()) status += QStringLiteral(" Some result files were not written.");
        m_ui.statusText->setText(status);
    }
    if (!finish.end.noticeDue) return;
    std::optional<ResultExportNotice> notice;
    // The box names the files it speaks of, so it is true in any project.
    if (!outcome.written.empty() || !outcome.failed.empty() || outcome.noFittedPointForWorkbook) {
        notice = resultExportNotice(finish.end.notice, outcome);
    }
    m_runEndNotices.exportEnded(finish.end.start, std::move(notice));
    tellRunEnds();
}

void ApplicationGUI::tellRunEnds() {
    // The loop that shows a box goes on with what its event loop let end.
    if (m_tellingRunEnds) return;
    const QScopedValueRollback<bool> telling(m_tellingRunEnds, true);
    while (const std::optional<ResultExportNotice> box = m_runEndNotices.next()) {
        if (box->warning) {
            QMessageBox::warning(this, box->title, box->text, QMessageBox::Ok);
        } else {
            QMessageBox::information(this, box->title, box->text, QMessageBox::Ok);
        }
    }
}

void ApplicationGUI::autosaveResults() {
    if (!m_repository) return;
    const std::vector<ResultRow> rows = projectFileRows();
    const std::string directory = resultDirectory();
    QDir().mkpath(QString::fromStdString(directory));
    std::string path = directory;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += "temp.dorv";
    std::optional<toml::table> table;
    std::optional<toml::table> besideConfig;
    if (m_config) {
        table = m_config->toTomlTable();
        besideConfig = m_config->tablesBesideConfig();
    }
    // A timer calls this every half hour during a run: a box would interrupt
    // the run, so a failure goes to the log view.
    const std::string failure =
        writeProjectFile(path, table ? &*table : nullptr, rows, besideConfig ? &*besideConfig : nullptr);
    if (!failure.empty()) std::cout << "[Autosave] Could not write " << path << ": " << failure << "\n";
}

QString ApplicationGUI::exportStartFolder() const {
    if (!m_exportFolder.isEmpty() && QFileInfo(m_exportFolder).isDir()) return m_exportFolder;
    if (projectIsUntitled()) {
        const std::string& remembered = !m_settings.lastSaveFolder.empty() ? m_settings.lastSaveFolder : m_settings.lastFolder;
        return remembered.empty() ? QDir::currentPath() : QString::fromStdString(remembered);
    }
    // A relative result folder is meant from the project's folder, which is
    // the current one while the project is open: the run-end export writes there.
    const QString results = QDir(QString::fromStdString(resultDirectory())).absolutePath();
    if (QFileInfo(results).isDir()) return results;
    return QFileInfo(QString::fromStdString(m_projectPath)).absolutePath();
}

std::string ApplicationGUI::resultDirectory() const {
    std::string directory = ".";
    if (m_config) {
        if (const SettingValue* value = m_config->analysis.getPtr("Result_dir")) {
            if (const auto* text = std::get_if<std::string>(value)) directory = *text;
        }
    }
    return directory.empty() ? std::string(".") : directory;
}

}  // namespace dorvane

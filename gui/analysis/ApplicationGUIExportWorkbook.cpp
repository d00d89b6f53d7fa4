/*
 * Exports the depth profiles of the finished results to an .xlsx workbook without blocking the
 * window. The export handler copies the configuration and collects the finished rows on the GUI
 * thread, then shows a modal busy dialog that has no cancel button. It hands those copies to a
 * pool task, which builds the sheets and writes the package, returning an empty string on success
 * or the failure text. When the task's future finishes, its watcher calls onDepthProfilesExported,
 * which closes the dialog and reports the outcome either in the status line or in a warning box.
 */
#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "gui/analysis/DepthProfileSheets.h"
#include "gui/analysis/XlsxWriter.h"
#include "gui/shell/RunOnPool.h"
#include "gui/shell/WidgetHelpers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

#include <exception>
#include <memory>
#include <utility>

namespace dorvane {

// Everything the finished handler needs: the watcher whose future holds the failure text, and the
// progress dialog to close.
struct ApplicationGUI::WorkbookExportFinish {
    QFutureWatcher<QString>* watcher = nullptr;
    // The dialog may already be gone (closing the window deletes its children).
    QPointer<QProgressDialog> dialog;
};

namespace {

// The whole workbook task; returns the failure text, empty on success. Any
// exception ends here, so the finished handler always runs with a message.
QString writeDepthProfileWorkbook(const InputConfig& config, const std::vector<ResultRow>& rows,
                                  const QString& path) noexcept {
    try {
        std::vector<XlsxSheet> sheets;
        QString error;
        // The profiles are of the entries; how a row is written back is no concern of theirs.
        const std::vector<std::pair<std::string, ResultEntry>> entries(rows.begin(), rows.end());
        // Either step may fail without filling `error`, so a fixed text is used instead; that way
        // an empty return only ever means success.
        if (!buildDepthProfileSheets(config, entries, sheets, &error)) {
            return error.isEmpty() ? QStringLiteral("No depth profiles are available.") : error;
        }
        if (!writeXlsxPackage(path, sheets, &error)) {
            return error.isEmpty() ? QStringLiteral("Failed to save .xlsx file.") : error;
        }
        return {};
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

}  // namespace

void ApplicationGUI::connectExportActions() {
    // An action missing from the form is simply not connected; each handler runs through guarded
    // under its own name.
    if (QAction* action = m_ui.actionExport_xlsx) {
        connect(action, &QAction::triggered, this,
                [this] { guarded("exportDepthProfilesXlsx", [this] { exportDepthProfilesXlsx(); }); });
    }
    if (QAction* action = m_ui.actionCalculate_Spectrum) {
        connect(action, &QAction::triggered, this,
                [this] { guarded("calculateSelectedSampleChi2", [this] { calculateSelectedSampleChi2(); }); });
    }
}

void ApplicationGUI::exportDepthProfilesXlsx() {
    if (!m_config || !m_repository) {
        QMessageBox::information(this, QStringLiteral("Export xlsx"), QStringLiteral("No data available to export."));
        return;
    }
    const QString path = chooseFileToWrite(this, QStringLiteral("Export depth profiles"),
                                           exportStartFolder() + "/DepthProfiles.xlsx",
                                           QStringLiteral("Excel Workbook (*.xlsx)"), QStringLiteral("xlsx"));
    if (path.isEmpty()) return;
    // The chosen folder becomes the next start folder and is saved to the preferences only if it
    // exists.
    const QDir folder = QFileInfo(path).absoluteDir();
    if (folder.exists()) {
        m_exportFolder = folder.absolutePath();
        m_settings.lastSaveFolder = folder.absolutePath().toStdString();
        savePreferences();
    }
    // The worker gets its own configuration copy and row vector, both moved into the task, so it
    // never reads m_config while the GUI goes on using it.
    auto config = std::make_shared<InputConfig>();
    config->copyFrom(*m_config);
    std::vector<ResultRow> rows = collectFinishedResults();

    // A 0..0 range makes the dialog a busy indicator; processEvents lets it paint before the work
    // starts.
    QPointer<QProgressDialog> dialog = new QProgressDialog(QStringLiteral("Exporting depth profiles..."), QString(), 0, 0, this);
    dialog->setCancelButton(nullptr);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    dialog->show();
    QApplication::processEvents();

    auto* watcher = new QFutureWatcher<QString>(this);
    const WorkbookExportFinish finish{watcher, dialog};
    // `finish` is captured by value, so the handler still has the watcher and the dialog pointer
    // after this method returns.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, finish] {
        guarded("onDepthProfilesExported", [this, &finish] { onDepthProfilesExported(finish); });
    });
    watcher->setFuture(runOnPool([config = std::move(config), rows = std::move(rows), path] {
        return writeDepthProfileWorkbook(*config, rows, path);
    }));
}

void ApplicationGUI::onDepthProfilesExported(const WorkbookExportFinish& finish) {
    // The QPointer is null if closing the window already deleted the dialog.
    if (finish.dialog) {
        finish.dialog->close();
        finish.dialog->deleteLater();
    }
    const QString failure = poolResult(finish.watcher->future());
    // The watcher is parented to this window and is deleted here, after its result has been read.
    finish.watcher->deleteLater();
    if (failure.isEmpty()) {
        tellInStatusLine(QStringLiteral("Export finished."));
    } else {
        QMessageBox::warning(this, QStringLiteral("Export xlsx"), failure, QMessageBox::Ok);
    }
}

}  // namespace dorvane

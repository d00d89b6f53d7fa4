// Where the export and save dialogs start once a project replaced another:
// in the current project's result folder or its own folder, never in a
// folder the user chose for the project opened before.
#include "tests/gui/shell/DemoProjectFiles.h"

#include "gui/analysis/PlotWidget.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>

#include <qwt_plot.h>

using dorvane::ApplicationGUI;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ProjectOptions;
using dorvane::guitest::TwoProjects;

namespace {

// What a file or folder dialog offered when it opened; the dialog is then cancelled.
struct Offer {
    QString title;
    QString folder;
    QString file;  // the name proposed in a save dialog; empty otherwise
};

// Queues a handler for the next modal widget, so it must be called before the step that opens the
// dialog. A widget that is not a QFileDialog leaves the offer empty. In save mode the proposed
// name is the first selected file, or empty if none is selected. Rejecting the dialog makes the
// step see a cancel, so nothing is written.
void readNextOffer(ModalDriver& driver, Offer& offer) {
    driver.answerNext([&offer](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (!dialog) return;
        offer.title = dialog->windowTitle();
        offer.folder = dialog->directory().absolutePath();
        if (dialog->acceptMode() == QFileDialog::AcceptSave) {
            offer.file = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        }
        dialog->reject();
    });
}

// Sends the context-menu event straight to the widget with matching local and global positions, so
// its menu opens at once. The item to pick must already be queued with chooseNextMenuItem.
void rightClick(QWidget* target, const QPoint& at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}

// True while a progress dialog is the active modal widget. The export wait uses it so the wait
// does not end while the export is still showing progress.
bool busy() {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && qobject_cast<const QProgressDialog*>(modal);
}

}  // namespace

class ApplicationGUIExportFoldersQtTest : public QObject {
    Q_OBJECT

private slots:
    // With a results subfolder the exports are expected to start there; without one, in the
    // project's own folder.
    void theDialogsStartInTheCurrentProjectsFolders_data() {
        QTest::addColumn<bool>("hasResultFolder");
        QTest::newRow("with its result folder") << true;
        QTest::newRow("before its first results") << false;
    }
    void theDialogsStartInTheCurrentProjectsFolders() {
        QFETCH(bool, hasResultFolder);
        // The current directory is put back at the end, so a change made while projects are opened
        // does not reach later tests.
        const QString before = QDir::currentPath();
        ProjectOptions options;
        options.fitted = true;
        const TwoProjects projects(options);
        auto window = dorvane::guitest::windowWithProject(projects.first());
        // Four listed samples confirm that the first project is loaded before its folders are
        // chosen.
        QCOMPARE(dorvane::guitest::listedSamples(*window).size(), 4);

        // In the first project the user exports and saves into folders of their own.
        ModalDriver driver;
        const QString exports = projects.firstFolder() + "/exports";
        QVERIFY(QDir().mkpath(exports));
        driver.chooseNextFile(exports + "/profiles.xlsx");
        dorvane::guitest::action(*window, "actionExport_xlsx")->trigger();
        // Waits up to 300000 ms for a non-empty workbook and no progress dialog, so the next
        // trigger does not meet the running export.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(exports + "/profiles.xlsx").size() > 0 && !busy(), 300000);
        // The next export of the same project starts where the last one went.
        Offer again;
        readNextOffer(driver, again);
        dorvane::guitest::action(*window, "actionExport_xlsx")->trigger();
        // The folder offered must be the one chosen for the export before.
        QCOMPARE(again.folder, exports);
        QVERIFY(QDir().mkpath(projects.firstFolder() + "/copies"));
        driver.chooseNextFile(projects.firstFolder() + "/copies/copy.dorv");
        dorvane::guitest::action(*window, "actionSave_project_as")->trigger();
        QVERIFY(QFileInfo::exists(projects.firstFolder() + "/copies/copy.dorv"));
        // Every queued answer was used, so no dialog went unanswered or was never opened.
        QVERIFY(driver.allAnswered());

        // Then opens the second one.
        driver.chooseNextFile(projects.second());
        dorvane::guitest::action(*window, "actionOpen_File")->trigger();
        QVERIFY(driver.allAnswered());
        // Two samples instead of four show that the second project replaced the first.
        QCOMPARE(dorvane::guitest::listedSamples(*window).size(), 2);
        const QString results = projects.secondFolder() + "/results";
        // The results folder is made only after the second project is open, so each row's expected
        // folder rests on what exists when each dialog opens.
        if (hasResultFolder) QVERIFY(QDir().mkpath(results));
        const QString exportFolder = hasResultFolder ? results : projects.secondFolder();

        Offer workbook;
        readNextOffer(driver, workbook);
        dorvane::guitest::action(*window, "actionExport_xlsx")->trigger();
        QCOMPARE(workbook.title, QString("Export depth profiles"));
        QCOMPARE(workbook.folder, exportFolder);
        QCOMPARE(workbook.file, QString("DepthProfiles.xlsx"));

        Offer states;
        auto* samples = dorvane::guitest::widget<QListWidget>(*window, "listWidget_samples");
        // The menu item and the dialog reader are both queued before the right click on the first
        // sample's row.
        driver.chooseNextMenuItem(QStringLiteral("Export states"));
        readNextOffer(driver, states);
        rightClick(samples->viewport(), samples->visualItemRect(samples->item(0)).center());
        QCOMPARE(states.title, QString("Choose Folder to Export States"));
        QCOMPARE(states.folder, exportFolder);

        Offer saveAs;
        readNextOffer(driver, saveAs);
        dorvane::guitest::action(*window, "actionSave_project_as")->trigger();
        QCOMPARE(saveAs.title, QString("Save Config"));
        // In both rows Save As starts in the project's own folder, neither its results nor the
        // copies folder chosen in the first project.
        QCOMPARE(saveAs.folder, projects.secondFolder());

        Offer image;
        auto* spectrumArea = dorvane::guitest::widget<QWidget>(*window, "plot_area_1");
        // The right click goes to the canvas of the spectrum plot, where the plot's context menu
        // is expected to open.
        PlotWidget* spectrum = spectrumArea->findChild<PlotWidget*>();
        QWidget* canvas = spectrum->plot()->canvas();
        driver.chooseNextMenuItem(QStringLiteral("Save as PNG..."));
        readNextOffer(driver, image);
        rightClick(canvas, canvas->rect().center());
        QCOMPARE(image.title, QString("Save Plot"));
        QCOMPARE(image.folder, exportFolder);

        QVERIFY(driver.allAnswered());
        // No message box appeared during any of these steps.
        QVERIFY(dorvane::guitest::boxes(driver).empty());
        QDir::setCurrent(before);
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIExportFoldersQtTest)
#include "ApplicationGUIExportFoldersQtTest.moc"

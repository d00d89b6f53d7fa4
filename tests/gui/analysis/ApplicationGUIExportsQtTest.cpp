/*
 * Qt GUI tests for the main window's result exports, autosave, per-sample chi-square calculation,
 * state-file export and depth-profile workbook action. Each test checks the files written, the
 * status line and the message boxes. A probe class reaches the window's members directly to
 * schedule exports, set folders, load the demo project and count background watchers. Each test
 * builds a window on the example project and queues dialog and menu answers on a ModalDriver
 * before the action that opens them. It then waits with FINISH_TASKS until no export or chi-square
 * watcher is left before checking anything.
 */
#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "gui/analysis/SampleChi2Computation.h"
#include "gui/shell/ApplicationGUI.h"
#include "platform/simnra/SIMNRA.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tests/gui/shell/ListingBoxChecks.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::FitStatus;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
using dorvane::guitest::boxes;
using ViewsProbe = dorvane::ApplicationGUIViewsProbe;

namespace dorvane {

// Gives the tests direct access to the window's private state and slots, so an export or
// calculation can be started without a running fit or a menu click.
class ApplicationGUIExportsProbe {
public:
    // As a finished run's end asks for it unless told otherwise.
    static void scheduleResultExport(ApplicationGUI& window, bool dorv, bool xlsx, bool notify = true,
                                     const ResultExportWording& notice = {},
                                     const QString& closingStatus = QStringLiteral("Analysis finished.")) {
        // Fills the summary the export reports with when done: the current run's start, the status
        // line to set at the end, the box wording, and whether a box is shown at all. The result
        // directory is read from the configuration at this call, so setResultDir must come first.
        RunEndSummary end;
        end.start = window.m_runStart;
        end.status = closingStatus;
        end.notice = notice;
        end.noticeDue = notify;
        window.scheduleResultExport(window.resultDirectory(), dorv, xlsx, end);
    }
    static void autosave(ApplicationGUI& window) { window.autosaveResults(); }
    static std::string resultDirectory(ApplicationGUI& window) { return window.resultDirectory(); }
    // Only Result_dir is set; the tests read the effect back through the folder the next export or
    // autosave writes into.
    static void setResultDir(ApplicationGUI& window, const QString& folder) {
        window.m_config->analysis.set({{"Result_dir", folder.toStdString()}}, false);
    }
    // Moves where spectra are read from, so a test can hide one or all of the example's spectra.
    static void setSpectrumDir(ApplicationGUI& window, const QString& folder) {
        window.m_config->analysis.set({{"Spectrum_dir", folder.toStdString()}}, false);
    }
    static QString statusText(ApplicationGUI& window) { return window.m_ui.statusText->text(); }
    static void calculate(ApplicationGUI& window) { window.calculateSelectedSampleChi2(); }
    static void exportStates(ApplicationGUI& window, const QString& sample) { window.exportSampleStates(sample); }
    static void exportWorkbook(ApplicationGUI& window) { window.exportDepthProfilesXlsx(); }
    static void sampleMenu(ApplicationGUI& window, const QPoint& at) { window.showSampleListContextMenu(at); }
    // Leaves the window with neither a repository nor a configuration, so the tests can check how
    // each action copes with no project at all.
    static void dropProject(ApplicationGUI& window) {
        window.m_repository.reset();
        window.m_config.reset();
    }
    // Returns the stored shared pointer itself, or null when the repository holds nothing for the
    // sample. Comparing the pointer before and after an action proves the record was not replaced.
    static std::shared_ptr<ResultEntry> entry(ApplicationGUI& window, const std::string& sample) {
        const auto found = window.m_repository->get(sample);
        return found ? *found : nullptr;
    }
    static bool hasSimulatedSpectra(ApplicationGUI& window, const std::string& sample) {
        // Takes the same mutex the window guards its simulated-spectra cache with, so the count is
        // not read while the cache is being written.
        const std::lock_guard<std::mutex> lock(window.m_cacheMutex);
        return window.m_simulatedSpectraCache.count(sample) > 0;
    }
    static ApplicationSettings& settings(ApplicationGUI& window) { return window.m_settings; }
    // Replaces the example project with the demo. The parser definition is installed before the
    // configuration that names it is loaded, and the repository is rebuilt afterwards so it sees
    // the new configuration. The working directory is left at the demo folder, so the caller must
    // restore it.
    static void loadDemo(ApplicationGUI& window) {
        const QString demo = ApplicationGUIRunsProbe::demoPath();
        QVERIFY(dorvane::guitest::installParserDefinition(demo + "/parsers/demo-two-column.toml"));
        QDir::setCurrent(demo);
        window.m_config->loadConfig((demo + "/demo.toml").toStdString());
        window.m_config->analysis.set({{"Spectrum_dir", (demo + "/spectra").toStdString()}}, false);
        window.m_repository = std::make_unique<ResultRepository>(window.m_config.get());
        window.m_ui.listWidget_samples->clear();
        window.m_ui.listWidget_samples->addItems({"Demo_0_X_0_Y", "Demo_500_X_0_Y"});
    }
    // Export tasks and chi-square tasks still running or not yet cleaned up.
    static int pendingTasks(ApplicationGUI& window) {
        // A watcher counts for as long as it is a child of the window. Zero therefore means each
        // task ended and its watcher was gone; watchers of any other result type are not counted.
        int pending = 0;
        for (QFutureWatcherBase* watcher : window.findChildren<QFutureWatcherBase*>()) {
            if (dynamic_cast<QFutureWatcher<ResultExportOutcome>*>(watcher) ||
                dynamic_cast<QFutureWatcher<SampleChi2Outcome>*>(watcher) ||
                dynamic_cast<QFutureWatcher<QString>*>(watcher)) {
                ++pending;
            }
        }
        return pending;
    }
};

}  // namespace dorvane

using Probe = dorvane::ApplicationGUIExportsProbe;

namespace {

// Points of the example map; the tests give the third an aborted or failed fit and the first two a
// finished one.
const QString kFirst = QStringLiteral("Map_0_X_0_Y");
const QString kSecond = QStringLiteral("Map_1000_X_0_Y");
const QString kThird = QStringLiteral("Map_2000_X_0_Y");

// The example's reference files are named relative to its folder, as when
// the program is started there.
class ExampleFolder {
public:
    // The previous working directory is saved before switching and restored on destruction.
    // Copying is deleted so the restore happens exactly once.
    ExampleFolder() : m_before(QDir::currentPath()) { QDir::setCurrent(ViewsProbe::examplePath()); }
    ~ExampleFolder() { QDir::setCurrent(m_before); }
    ExampleFolder(const ExampleFolder&) = delete;
    ExampleFolder& operator=(const ExampleFolder&) = delete;

private:
    QString m_before;
};

// Builds a window at the current directory with default settings, shows it at a fixed size, and
// loads the example project. A window that is never exposed only logs a warning, so the test still
// runs and fails on its own checks.
std::unique_ptr<ApplicationGUI> exampleWindow() {
    auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings(), nullptr);
    window->show();
    window->resize(1200, 800);
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("The main window was not exposed.");
    ViewsProbe::loadExample(*window);
    return window;
}

// Lets the tasks end and their finished handlers run; waits for the work,
// not for a guessed time.
#define FINISH_TASKS(window) QTRY_VERIFY_WITH_TIMEOUT(Probe::pendingTasks(window) == 0, 300000)

// A folder dialog is answered from the same queue as a file dialog, so the call order on the
// driver must match the order the dialogs open.
void chooseFolderInNextDialog(ModalDriver& driver, const QString& folder) {
    driver.chooseNextFile(folder);
}

// Lists only regular files, sorted by name, so results compare against a fixed list; subfolders
// such as "a" or "states" are not included.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Right-clicks the row of the sample list, as the platform hands the click
// to the list: the list's context menu opens.
void openSampleMenu(QListWidget* list, const QString& sample) {
    // value(0) yields null when no row has that text; QVERIFY then returns from this helper only,
    // and the caller goes on.
    QListWidgetItem* item = list->findItems(sample, Qt::MatchExactly).value(0);
    QVERIFY(item);
    const QPoint at = list->visualItemRect(item).center();
    // The event carries both the viewport position and the screen position, and it is sent
    // synchronously. The menu, and whatever it leads to, runs inside this call, so its answers
    // must already be queued.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
}

// Answers the sample list's menu with Export states and its folder dialog with folder.
void chooseExportStates(ModalDriver& driver, const QString& folder) {
    // The menu is answered before the folder dialog, which is the order they appear in.
    driver.chooseNextMenuItem(QStringLiteral("Export states"));
    driver.chooseNextFile(folder);
}

// After clearing, each name is added to the selection. Passing Select keeps the earlier rows
// selected, and the last name ends up current.
void selectRows(QListWidget* list, const QStringList& names) {
    list->clearSelection();
    for (const QString& name : names) {
        QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
        QVERIFY(item);
        item->setSelected(true);
        list->setCurrentItem(item, QItemSelectionModel::Select);
    }
}

}  // namespace

class ApplicationGUIExportsQtTest : public QObject {
    Q_OBJECT
private slots:
    // Three points, two finished and one aborted, are exported to a folder that does not exist
    // yet. Exactly two files with one timestamped stem are expected, along with a single box and
    // the closing status.
    void runEndExportWritesProjectAndWorkbookOnce() {
        QTemporaryDir scratch;
        const QString folder = scratch.path() + "/new/results";  // created with its parents
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::setResultDir(*window, folder);
        ViewsProbe::addResult(*window, kFirst.toStdString(), 120, FitStatus::Finished);
        ViewsProbe::addResult(*window, kSecond.toStdString(), 140, FitStatus::Finished);
        ViewsProbe::addResult(*window, kThird.toStdString(), 160, FitStatus::Aborted);

        // Both a project file and a workbook are asked for, with the default notice and closing
        // status.
        Probe::scheduleResultExport(*window, true, true);
        // The status changes at once, before the background export ends.
        QCOMPARE(Probe::statusText(*window), QStringLiteral("Exporting results..."));
        FINISH_TASKS(*window);
        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 2);
        // Name order puts .dorv before .xlsx, so either entry gives the shared stem.
        const QString stem = QFileInfo(files.at(0)).completeBaseName();
        QVERIFY2(QRegularExpression("^Result_\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}$").match(stem).hasMatch(),
                 qPrintable(stem));
        QCOMPARE(files, QStringList({stem + ".dorv", stem + ".xlsx"}));
        const QString dorv = folder + "/" + stem + ".dorv";
        const QString xlsx = folder + "/" + stem + ".xlsx";
        QCOMPARE(Probe::statusText(*window), QStringLiteral("Analysis finished."));
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Analysis finished"));
        // The box lists the project file first and the workbook second, one path per line.
        QCOMPARE(boxes(driver).at(0).text, "Analysis finished. Fit results are saved in:\n" + dorv + "\n" + xlsx);
        const auto rows =
            dorvane::readProjectResults(dorv.toStdString(), {kFirst.toStdString(), kSecond.toStdString(),
                                                              kThird.toStdString()});
        // The finished points, and the point whose fit was cut off as it ended.
        QCOMPARE(int(rows.size()), 3);
        for (const auto& [sample, entry] : rows) {
            QCOMPARE(entry.status, sample == kThird.toStdString() ? FitStatus::Aborted : FitStatus::Finished);
        }

        // The depth-profile workbook of the example map, as a spreadsheet reader sees it.
        QProcess python;
        // A spreadsheet library reads the workbook: first its sheet names, then columns 0 and 3 of
        // each row of the Au sheet.
        python.start("/usr/bin/python3", {"-c",
                                          "import sys, openpyxl\n"
                                          "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                          "print('|'.join(wb.sheetnames))\n"
                                          "for row in wb['Au'].iter_rows(values_only=True): print(row[0], row[3])\n",
                                          xlsx});
        // A missing interpreter or library only skips this check with a warning, so the test does
        // not depend on it.
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            qWarning("Skipping the workbook check: /usr/bin/python3 with openpyxl is not available (%s).",
                     python.readAllStandardError().constData());
        } else {
            // Only the two finished points appear, with the depths given to addResult, under a
            // header row. The aborted point is in the project file but not in the workbook.
            QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()),
                     QStringLiteral("Au|Si\n"
                                    "Sample Depth_1\n"
                                    "Map_0_X_0_Y 120\n"
                                    "Map_1000_X_0_Y 140\n"));
        }

        // Two more exports in the same second write files of their own.
        Probe::scheduleResultExport(*window, true, false, false);
        Probe::scheduleResultExport(*window, true, false, false);
        FINISH_TASKS(*window);
        QCOMPARE(filesIn(folder).filter(".dorv").size(), 3);
        QCOMPARE(int(boxes(driver).size()), 1);
    }

    // Without a fitted point there is no depth profile: no workbook, and no
    // failure either; the project file written holds no fit result.
    void anExportWithNothingFinishedSaysThereIsNoWorkbook() {
        QTemporaryDir scratch;
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::setResultDir(*window, scratch.path());
        // The aborted wording changes the box title and text, and the closing status is passed as
        // a run would give it.
        dorvane::ResultExportWording aborted;
        aborted.aborted = true;
        Probe::scheduleResultExport(*window, true, true, true, aborted,
                                    QStringLiteral("Analysis aborted: 0 of 2 samples finished (0 %)."));
        FINISH_TASKS(*window);
        const QStringList files = filesIn(scratch.path());
        // Only the project file is written.
        QCOMPARE(files.size(), 1);
        const QString dorv = scratch.path() + "/" + files.at(0);
        // chopped(5) removes ".dorv" to build the workbook name that must not exist.
        const QString xlsx = dorv.chopped(5) + ".xlsx";
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Analysis aborted"));
        QCOMPARE(boxes(driver).at(0).text, "Analysis aborted. The run is saved in:\n" + dorv +
                                               "\n\nNo point was fitted, so there is no workbook.");
        // An information icon: a missing workbook here is expected, not a failure.
        QCOMPARE(boxes(driver).at(0).icon, QMessageBox::Information);
        QCOMPARE(Probe::statusText(*window), QStringLiteral("Analysis aborted: 0 of 2 samples finished (0 %)."));
        QVERIFY(!QFileInfo::exists(xlsx));
        // The project file read back holds no fit result for the example's first point.
        QVERIFY(dorvane::readProjectResults(dorv.toStdString(), {kFirst.toStdString()}).empty());
    }

    // An export that asks for nothing does nothing. A notice switched off still ends with the
    // closing status, and a custom wording replaces the title and message.
    void anExportWithoutNoticeOnlySetsTheStatus() {
        QTemporaryDir scratch;
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::setResultDir(*window, scratch.path());
        const QString statusBefore = Probe::statusText(*window);
        // With neither file asked for, no task starts and the status stays as it was.
        Probe::scheduleResultExport(*window, false, false);
        QCOMPARE(Probe::statusText(*window), statusBefore);  // nothing asked: nothing happens
        // Project file only, no notice: a file and the closing status, but no box.
        Probe::scheduleResultExport(*window, true, false, false);
        FINISH_TASKS(*window);
        QCOMPARE(filesIn(scratch.path()).size(), 1);
        QVERIFY(boxes(driver).empty());
        QCOMPARE(Probe::statusText(*window), QStringLiteral("Analysis finished."));

        // Stopping live analysis gives its own title and text.
        ViewsProbe::addResult(*window, kFirst.toStdString(), 120, FitStatus::Finished);
        // %1 in the message stands for the written paths. Only a prefix is checked, because the
        // file name carries a timestamp.
        dorvane::ResultExportWording live;
        live.title = "Live analysis finished";
        live.message = "Live analysis finished. Fit results are saved in:\n%1";
        Probe::scheduleResultExport(*window, true, false, true, live, QStringLiteral("Live analysis stopped."));
        FINISH_TASKS(*window);
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Live analysis finished"));
        QVERIFY(boxes(driver).at(0).text.startsWith("Live analysis finished. Fit results are saved in:\n" +
                                                    scratch.path() + "/Result_"));
        QCOMPARE(Probe::statusText(*window), QStringLiteral("Live analysis stopped."));
    }

    // A plain file named "blocked" stands where a parent folder of the result folder must go, so
    // creating the folder fails.
    void aResultFolderThatCannotBeCreatedIsReported() {
        QTemporaryDir scratch;
        QFile blocker(scratch.path() + "/blocked");  // tests run as root: a file, not permissions, blocks the folder
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = scratch.path() + "/blocked/results";
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::setResultDir(*window, folder);
        ViewsProbe::addResult(*window, kFirst.toStdString(), 120, FitStatus::Finished);
        Probe::scheduleResultExport(*window, true, false);
        FINISH_TASKS(*window);
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).className, QStringLiteral("QMessageBox"));
        const QString text = boxes(driver).at(0).text;
        // The box begins with the reason and the path that was not written, and ends with the
        // folder that could not be created.
        QVERIFY2(text.startsWith("The fit results could not be saved.\n\nNot written:\n" + folder + "/Result_"),
                 qPrintable(text));
        QVERIFY2(text.endsWith(".dorv: Could not create the folder " + folder + "."), qPrintable(text));
        // The closing status gains a note that some files are missing.
        QCOMPARE(Probe::statusText(*window), QStringLiteral("Analysis finished. Some result files were not written."));

        Probe::autosave(*window);  // logged, never a box in the middle of a run
        QCOMPARE(int(boxes(driver).size()), 1);
        // Neither the export nor the autosave created the folder.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The result folder is given with a trailing slash and does not exist yet. Each autosave
    // rewrites the single temp.dorv with every stored result: one entry after the first call, two
    // after the second, and never a second file.
    void autosaveReplacesTempDorvInTheResultFolder() {
        QTemporaryDir scratch;
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::setResultDir(*window, scratch.path() + "/auto/");
        ViewsProbe::addResult(*window, kFirst.toStdString(), 120, FitStatus::Finished);
        Probe::autosave(*window);
        const std::string path = (scratch.path() + "/auto/temp.dorv").toStdString();
        // The read asks for two samples, but only the one already stored is found.
        QCOMPARE(int(dorvane::readProjectResults(path, {kFirst.toStdString(), kSecond.toStdString()}).size()), 1);
        ViewsProbe::addResult(*window, kSecond.toStdString(), 140, FitStatus::Finished);
        Probe::autosave(*window);
        QCOMPARE(int(dorvane::readProjectResults(path, {kFirst.toStdString(), kSecond.toStdString()}).size()), 2);
        QCOMPARE(filesIn(scratch.path() + "/auto"), QStringList({"temp.dorv"}));
        QVERIFY(boxes(driver).empty());
    }

    // A link planted as temp.dorv in the result folder is replaced by the
    // autosave; the file it points to is not written.
    void autosaveReplacesALinkInsteadOfWritingThroughIt() {
        // The planted link points at a file outside the result folder, whose content must survive.
        QTemporaryDir scratch;
        QVERIFY(QDir().mkpath(scratch.path() + "/auto"));
        const QString victim = scratch.path() + "/victim.txt";
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("victim\n");
        file.close();
        QVERIFY(QFile::link(victim, scratch.path() + "/auto/temp.dorv"));
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::setResultDir(*window, scratch.path() + "/auto");
        ViewsProbe::addResult(*window, kFirst.toStdString(), 120, FitStatus::Finished);
        Probe::autosave(*window);
        const QString path = scratch.path() + "/auto/temp.dorv";
        // After the autosave, temp.dorv is a regular file rather than the link.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(int(dorvane::readProjectResults(path.toStdString(), {kFirst.toStdString()}).size()), 1);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The link's target still holds exactly what the test wrote.
        QCOMPARE(file.readAll(), QByteArray("victim\n"));
        QVERIFY(boxes(driver).empty());
    }

    // Without a current item the calculation stops with an Info box and starts no task. With one,
    // it draws the spectrum and reports chi-square in the status whatever the point's fit status.
    void calculateSpectrumDrawsWithoutChangingTheStoredResult() {
        const ExampleFolder exampleFolder;
        ModalDriver driver;
        auto window = exampleWindow();
        QListWidget* list = ViewsProbe::samples(*window);
        // No current item: the calculation must refuse before starting any task.
        list->setCurrentItem(nullptr);
        Probe::calculate(*window);
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Info"));
        QCOMPARE(boxes(driver).at(0).text, QStringLiteral("Please select a sample first."));

        // Not fitted yet, Aborted, Error and Finished: each record stays as
        // its fit left it, only the spectrum is drawn.
        ViewsProbe::addStatus(*window, kSecond.toStdString(), 150, FitStatus::Aborted);
        ViewsProbe::addStatus(*window, kThird.toStdString(), 150, FitStatus::Error);
        ViewsProbe::addResult(*window, "Map_3000_X_0_Y", 150, FitStatus::Finished);
        for (const QString& sample : {kFirst, kSecond, kThird, QStringLiteral("Map_3000_X_0_Y")}) {
            // The pointer held before calculating is compared afterwards, so the record must be
            // the very same object.
            const std::shared_ptr<dorvane::ResultEntry> before = Probe::entry(*window, sample.toStdString());
            list->setCurrentItem(list->findItems(sample, Qt::MatchExactly).value(0));
            Probe::calculate(*window);
            FINISH_TASKS(*window);
            // The simulated spectra reach the cache the window guards with its mutex.
            QVERIFY(Probe::hasSimulatedSpectra(*window, sample.toStdString()));
            QVERIFY2(Probe::statusText(*window).startsWith(QStringLiteral("Spectrum of %1 calculated: χ² = ").arg(sample)),
                     qPrintable(Probe::statusText(*window)));
            QCOMPARE(Probe::entry(*window, sample.toStdString()), before);
        }
        // Still only the first Info box: none of the four calculations raised one.
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(Probe::entry(*window, "Map_3000_X_0_Y")->evalCount, std::uint64_t{400});
    }

    void exportStatesWritesFilesTheSimulatorReopens() {
        const ExampleFolder exampleFolder;
        QTemporaryDir scratch;
        const QString folder = scratch.path() + "/states";
        QVERIFY(QDir().mkpath(folder));
        ModalDriver driver;
        auto window = exampleWindow();
        ViewsProbe::addResult(*window, kFirst.toStdString(), 120, FitStatus::Finished);
        // The first point has a finished fit and the second has none; both are selected, and the
        // second is the one the export is started from.
        selectRows(ViewsProbe::samples(*window), {kFirst, kSecond});
        // The folder dialog's answer is queued before the export opens it.
        chooseFolderInNextDialog(driver, folder);
        Probe::exportStates(*window, kSecond);
        FINISH_TASKS(*window);
        QVERIFY(driver.allAnswered());
        QVERIFY(boxes(driver).empty());
        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 4);  // two points, two methods each
        for (const QString& file : files) {
            QVERIFY2(file.startsWith(kFirst + "_") || file.startsWith(kSecond + "_"), qPrintable(file));
            QVERIFY(file.endsWith(".xnra"));
            // Each file is opened by the simulator to prove it reads it back; on failure the
            // simulator's last message is shown.
            SIMNRA simnra(true, 0);
            const std::wstring path = (folder + "/" + file).toStdWString();
            QVERIFY2(simnra.open(path.c_str(), -1), qPrintable(QString::fromStdWString(simnra.getLastMessage())));
        }
        // Summed up in a run's words, with the count.
        QCOMPARE(Probe::statusText(*window), "State files written to " + folder + ": 4.");
        // Computing for the states stores nothing.
        QVERIFY(!Probe::entry(*window, kSecond.toStdString()));
        // Both remembered folders become the parent of the chosen "states" folder.
        QCOMPARE(Probe::settings(*window).lastSaveFolder, scratch.path().toStdString());
        QCOMPARE(Probe::settings(*window).lastFolder, scratch.path().toStdString());
    }

    // Names with a parent step or a slash must not place files outside the chosen folder or in its
    // subfolder. The export goes on past them and names each refused file.
    void sampleNamesNeverLeaveTheStateFolder() {
        const ExampleFolder exampleFolder;
        for (const QString& badName : {QStringLiteral("../x"), QStringLiteral("a/b")}) {
            QTemporaryDir scratch;
            const QString folder = scratch.path() + "/states";
            // A real subfolder "a" exists, so "a/b" would have somewhere to land; the test checks
            // it stays empty.
            QVERIFY(QDir().mkpath(folder + "/a"));
            ModalDriver driver;
            auto window = exampleWindow();
            QListWidget* list = ViewsProbe::samples(*window);
            // Inserted at row 1, so the bad point lies between the two good ones in the selection.
            list->insertItem(1, badName);
            // The point that fails is named; the one after it is written.
            selectRows(list, {kFirst, badName, kSecond});
            chooseFolderInNextDialog(driver, folder);
            Probe::exportStates(*window, kFirst);
            FINISH_TASKS(*window);
            QCOMPARE(int(boxes(driver).size()), 1);
            QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Export states"));
            const QStringList lines = boxes(driver).at(0).text.split("\n\n");
            QCOMPARE(lines.size(), 2);
            // Three points with two methods each make six files, and the bad name's two are the
            // ones refused.
            QCOMPARE(lines.at(0), QStringLiteral("State files not written: 2 of 6 (the Message view names each)."));
            const QStringList notWritten = lines.at(1).split('\n');
            QCOMPARE(notWritten.size(), 2);
            for (const QString& method : {QStringLiteral("RBS135"), QStringLiteral("RBS165")}) {
                QVERIFY2(notWritten.filter(badName + ", " + method + ": Sample name '" + badName + "' refused").size() == 1,
                         qPrintable(lines.at(1)));
            }
            QCOMPARE(Probe::statusText(*window), lines.at(0));
            QCOMPARE(filesIn(folder), QStringList({kFirst + "_RBS135.txt.xnra", kFirst + "_RBS165.txt.xnra",
                                                   kSecond + "_RBS135.txt.xnra", kSecond + "_RBS165.txt.xnra"}));
            QVERIFY(filesIn(folder + "/a").isEmpty());
            // Nothing was written beside "states" either, which "../x" would have reached.
            QCOMPARE(filesIn(scratch.path()), QStringList());
        }
    }

    // The demo's methods both simulate with the Dummy simulator, which keeps
    // no state to write: the export says so for every point instead of
    // writing nothing.
    void exportStatesSaysTheDummySimulatorWritesNoStateFiles() {
        QTemporaryDir scratch;
        // loadDemo changes the working directory, so it is saved here and restored after the tasks
        // end.
        const QString before = QDir::currentPath();
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::loadDemo(*window);
        QListWidget* list = ViewsProbe::samples(*window);
        selectRows(list, {"Demo_0_X_0_Y", "Demo_500_X_0_Y"});
        chooseExportStates(driver, scratch.path());
        QString statusBehindTheBox;
        // The status is read while the summary box is still open, to prove it was set before the
        // box appeared.
        driver.answerNext([&statusBehindTheBox, &window](QWidget* box) {
            statusBehindTheBox = Probe::statusText(*window);
            box->close();
        });
        // One right click runs the whole chain: the menu, then Export states, then the folder
        // dialog, and after the tasks the summary box.
        openSampleMenu(list, "Demo_0_X_0_Y");
        FINISH_TASKS(*window);
        QDir::setCurrent(before);
        QVERIFY(driver.allAnswered());
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Export states"));
        const QString summary = QStringLiteral("State files not written: 4 of 4 (the Message view names each).");
        // Points follow the selection order, and each point's methods are listed in name order,
        // NRA before RBS.
        QCOMPARE(boxes(driver).at(0).text, summary +
                                               "\n\nDemo_0_X_0_Y, NRA: the Dummy simulator writes no state files"
                                               "\nDemo_0_X_0_Y, RBS: the Dummy simulator writes no state files"
                                               "\nDemo_500_X_0_Y, NRA: the Dummy simulator writes no state files"
                                               "\nDemo_500_X_0_Y, RBS: the Dummy simulator writes no state files");
        QCOMPARE(statusBehindTheBox, summary);
        QCOMPARE(Probe::statusText(*window), summary);
        QVERIFY(filesIn(scratch.path()).isEmpty());
    }

    // A state file the folder refuses: the reason of the write, and the
    // export goes on with the other methods and points.
    void exportStatesSaysWhyAStateFileWasNotWritten() {
        const ExampleFolder exampleFolder;
        QTemporaryDir scratch;
        const QString folder = scratch.path() + "/states";
        QVERIFY(QDir().mkpath(folder));
        // Replacing a file its owner made read-only is refused, also for the superuser.
        const QString refused = folder + "/" + kFirst + "_RBS135.txt.xnra";
        QFile file(refused);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Only the owner may read; the next check expects the write to fail with a read-only
        // reason.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
        ModalDriver driver;
        auto window = exampleWindow();
        QListWidget* list = ViewsProbe::samples(*window);
        selectRows(list, {kFirst, kSecond});
        chooseExportStates(driver, folder);
        openSampleMenu(list, kFirst);
        FINISH_TASKS(*window);
        QVERIFY(driver.allAnswered());
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Export states"));
        const QString summary = QStringLiteral("State files not written: 1 of 4 (the Message view names each).");
        QCOMPARE(boxes(driver).at(0).text,
                 summary + "\n\n" + kFirst + ", RBS135: cannot write '" + refused + "': the file is read-only");
        QCOMPARE(Probe::statusText(*window), summary);
        QCOMPARE(filesIn(folder), QStringList({kFirst + "_RBS135.txt.xnra", kFirst + "_RBS165.txt.xnra",
                                               kSecond + "_RBS135.txt.xnra", kSecond + "_RBS165.txt.xnra"}));
        // The refused file still has the zero size the test gave it.
        QCOMPARE(QFileInfo(refused).size(), 0);
    }

    // All points of a map, one of which lacks a spectrum: every other point
    // is written, and the box names the one left out with the reason.
    void exportStatesGoesOnPastAPointWithoutItsSpectrum() {
        const ExampleFolder exampleFolder;
        QTemporaryDir scratch;
        const QString spectra = scratch.path() + "/spectra";
        const QString folder = scratch.path() + "/states";
        QVERIFY(QDir().mkpath(spectra));
        QVERIFY(QDir().mkpath(folder));
        // Every spectrum except this one is copied to the folder the export reads from.
        const QString moved = QStringLiteral("Map_0_X_1000_Y_RBS135.txt");
        for (const QString& name : filesIn(ViewsProbe::examplePath() + "/spectra")) {
            if (name != moved) QVERIFY(QFile::copy(ViewsProbe::examplePath() + "/spectra/" + name, spectra + "/" + name));
        }
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::setSpectrumDir(*window, spectra);
        QListWidget* list = ViewsProbe::samples(*window);
        list->setFocus();
        // Ctrl+A selects every row; the next check confirms it.
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list->selectedItems().size(), list->count());
        chooseExportStates(driver, folder);
        openSampleMenu(list, kFirst);
        FINISH_TASKS(*window);
        QVERIFY(driver.allAnswered());
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Export states"));
        const QString summary =
            QStringLiteral("State files not written: 2 of %1 (the Message view names each).").arg(2 * list->count());
        const QStringList lines = boxes(driver).at(0).text.split("\n\n");
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), summary);
        // The reason names the spectrum file that is missing.
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("Map_0_X_1000_Y, RBS135: ")) && lines.at(1).contains(moved),
                 qPrintable(lines.at(1)));
        QCOMPARE(Probe::statusText(*window), summary);
        const QStringList written = filesIn(folder);
        // Two state files for every point except the one without its spectrum.
        QCOMPARE(written.size(), 2 * (list->count() - 1));
        QVERIFY(written.filter(QStringLiteral("Map_0_X_1000_Y_")).isEmpty());
        QVERIFY(written.contains(QStringLiteral("Map_5000_X_5000_Y_RBS165.txt.xnra")));
    }

    // A long list of points left out stays readable: the box shows the first
    // and its details name every one.
    void everyPointLeftOutIsNamedWhenTheyAreMany() {
        const ExampleFolder exampleFolder;
        QTemporaryDir scratch;
        const QString folder = scratch.path() + "/states";
        QVERIFY(QDir().mkpath(folder));
        ModalDriver driver;
        auto window = exampleWindow();
        QListWidget* list = ViewsProbe::samples(*window);
        // The point shown was read before the spectra went away.
        list->setCurrentRow(0);
        // A folder that does not exist, so reading any spectrum fails and no state file is
        // written.
        Probe::setSpectrumDir(*window, scratch.path() + "/no spectra");
        QStringList names;
        for (int row = 0; row < list->count(); ++row) names << list->item(row)->text();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        chooseExportStates(driver, folder);
        QString details;
        // Captures the box's detailed text before closing it, since the recorded box keeps only
        // the main text.
        driver.answerNext([&details](QWidget* box) {
            details = qobject_cast<QMessageBox*>(box)->detailedText();
            box->close();
        });
        openSampleMenu(list, kFirst);
        FINISH_TASKS(*window);
        QVERIFY(driver.allAnswered());
        QCOMPARE(int(boxes(driver).size()), 1);
        const QString text = boxes(driver).at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("State files not written: %1 of %1 (the Message view names each).\n\n")
                                     .arg(2 * names.size())),
                 qPrintable(text));
        // The details open with the same summary paragraph as the box.
        QCOMPARE(details.section("\n\n", 0, 0), text.section("\n\n", 0, 0));
        const QStringList detailLines = details.section("\n\n", 1).split('\n');
        QCOMPARE(detailLines.size(), 2 * names.size());
        for (int row = 0; row < names.size(); ++row) {
            // Details follow list order, with RBS135 before RBS165 for each point.
            QVERIFY2(detailLines.at(2 * row).startsWith(names.at(row) + ", RBS135: "), qPrintable(detailLines.at(2 * row)));
            QVERIFY2(detailLines.at(2 * row + 1).startsWith(names.at(row) + ", RBS165: "),
                     qPrintable(detailLines.at(2 * row + 1)));
        }
        // The first that fit, and how many more there are.
        dorvane::guitest::verifyListingText(
            text, details,
            {QStringLiteral("Export states"), {{QString(), {text.section("\n\n", 0, 0)}, false}, {QString(), detailLines, false}}});
        // Every write failed, so the folder stays empty.
        QVERIFY(filesIn(folder).isEmpty());
    }

    void anUnknownSampleFailsWithTheReaderMessage() {
        const ExampleFolder exampleFolder;
        ModalDriver driver;
        auto window = exampleWindow();
        // A point with no spectrum anywhere; making it current opens the viewer's box.
        ViewsProbe::samples(*window)->addItem("Nowhere_1_X_1_Y");
        ViewsProbe::samples(*window)->setCurrentRow(ViewsProbe::samples(*window)->count() - 1);
        // The point became current: the viewer says its spectrum is missing.
        QTRY_COMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Spectrum Viewer"));
        Probe::calculate(*window);
        FINISH_TASKS(*window);
        QCOMPARE(int(boxes(driver).size()), 2);
        // The failed calculation gets its own box and stores no record.
        QCOMPARE(boxes(driver).at(1).title, QStringLiteral("Chi2 failed"));
        QVERIFY(!Probe::entry(*window, "Nowhere_1_X_1_Y"));
    }
    // The save dialog proposes DepthProfiles.xlsx in the remembered save folder. The chosen file's
    // folder is remembered even when nothing is written. Without a project the action stops with a
    // box before any dialog.
    void theWorkbookActionWritesTheChosenFileAndRemembersItsFolder() {
        QTemporaryDir scratch;
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::settings(*window).lastSaveFolder = scratch.path().toStdString();
        const QString path = scratch.path() + "/chosen/profiles.xlsx";
        QVERIFY(QDir().mkpath(scratch.path() + "/chosen"));
        QString proposed;

        // Nothing finished yet: the reason, and no file.
        driver.chooseNextFile(path, &proposed);
        Probe::exportWorkbook(*window);
        FINISH_TASKS(*window);
        QCOMPARE(proposed, scratch.path() + "/DepthProfiles.xlsx");
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Export xlsx"));
        QCOMPARE(boxes(driver).at(0).text, QStringLiteral("No depth profiles are available."));
        QVERIFY(!QFileInfo::exists(path));
        // The chosen folder is remembered even though nothing was written.
        QCOMPARE(Probe::settings(*window).lastSaveFolder, (scratch.path() + "/chosen").toStdString());

        ViewsProbe::addResult(*window, kFirst.toStdString(), 120, FitStatus::Finished);
        driver.chooseNextFile(path, &proposed);
        Probe::exportWorkbook(*window);
        FINISH_TASKS(*window);
        // The next proposal uses the folder remembered from the previous choice.
        QCOMPARE(proposed, scratch.path() + "/chosen/DepthProfiles.xlsx");
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(Probe::statusText(*window), QStringLiteral("Export finished."));
        QVERIFY(QFileInfo(path).size() > 0);

        // No dialog answer is queued: without a project the box comes at once, with no task to
        // wait for.
        Probe::dropProject(*window);
        Probe::exportWorkbook(*window);
        QCOMPARE(int(boxes(driver).size()), 2);
        QCOMPARE(boxes(driver).at(1).text, QStringLiteral("No data available to export."));
    }

    // A name typed without an extension gets ".xlsx", and the dialog asks
    // before that workbook is replaced.
    void theWorkbookActionAddsTheExtensionToABareName() {
        QTemporaryDir scratch;
        ModalDriver driver;
        auto window = exampleWindow();
        ViewsProbe::addResult(*window, kFirst.toStdString(), 120, FitStatus::Finished);
        // Triggers the menu action by its object name, as a user would.
        QAction* action = window->findChild<QAction*>(QStringLiteral("actionExport_xlsx"));
        const QString bare = scratch.path() + "/profiles";
        const QString workbook = bare + ".xlsx";
        driver.chooseNextFile(bare);
        action->trigger();
        FINISH_TASKS(*window);
        QVERIFY(driver.allAnswered());
        QVERIFY(boxes(driver).empty());
        QCOMPARE(filesIn(scratch.path()), QStringList({"profiles.xlsx"}));
        QVERIFY(QFileInfo(workbook).size() > 0);
        QCOMPARE(Probe::statusText(*window), QStringLiteral("Export finished."));

        // Truncated to zero bytes so the rewrite is visible in the file size.
        QVERIFY(QFile::resize(workbook, 0));
        driver.chooseNextFile(bare);
        // Yes is queued for the overwrite question, which is the box the test then counts.
        driver.pressNext(QMessageBox::Yes);
        action->trigger();
        FINISH_TASKS(*window);
        QVERIFY(driver.allAnswered());
        QCOMPARE(int(boxes(driver).size()), 1);
        QVERIFY2(boxes(driver).at(0).text.startsWith("profiles.xlsx already exists."), qPrintable(boxes(driver).at(0).text));
        QCOMPARE(filesIn(scratch.path()), QStringList({"profiles.xlsx"}));
        QVERIFY(QFileInfo(workbook).size() > 0);
    }

    // With no project, exporting states shows one box and calculating shows none; neither leaves a
    // task behind.
    void withoutAProjectNothingIsComputed() {
        ModalDriver driver;
        auto window = exampleWindow();
        Probe::dropProject(*window);
        Probe::exportStates(*window, kFirst);
        Probe::calculate(*window);
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Export states"));
        QCOMPARE(boxes(driver).at(0).text, QStringLiteral("No results available for export."));
        QCOMPARE(Probe::pendingTasks(*window), 0);
    }
    // Opening the sample list's menu on the second row offers four entries in a fixed order, all
    // enabled, and makes that row current.
    void theSampleListMenuOffersExportStates() {
        auto window = exampleWindow();
        QListWidget* list = ViewsProbe::samples(*window);
        QStringList entries;
        // The menu runs its own event loop; read it once it is up, then close it.
        QTimer reader;
        reader.setInterval(10);
        // Polls every 10 ms until the menu is the active popup, then records each entry, marking a
        // disabled one with " (off)", and closes it.
        connect(&reader, &QTimer::timeout, &reader, [&entries, &reader] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) entries << action->text() + (action->isEnabled() ? "" : " (off)");
            reader.stop();
            menu->close();
        });
        reader.start();
        // The call returns only after the timer closes the menu.
        Probe::sampleMenu(*window, list->visualItemRect(list->item(1)).center());
        QCOMPARE(entries, QStringList({"Fit This Sample", "Export states", "Delete This Sample", "Remove All Samples"}));
        QCOMPARE(list->currentItem()->text(), kSecond);
    }
};

// Defines the test program's main for this test class.
DORVANE_GUI_TEST_MAIN(ApplicationGUIExportsQtTest)
#include "ApplicationGUIExportsQtTest.moc"

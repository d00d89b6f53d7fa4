#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/analysis/ExportHold.h"
#include "tests/gui/analysis/ReportHold.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMessageBox>
#include <QStringList>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::FitStatus;
using dorvane::guitest::BatchHold;
using dorvane::guitest::ExportHold;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
using dorvane::guitest::ProjectOptions;
using dorvane::guitest::ReportHold;
using dorvane::guitest::TwoProjects;
using dorvane::guitest::action;
using dorvane::guitest::boxes;
using dorvane::guitest::kDemoSamples;
using dorvane::guitest::statusLine;
using dorvane::guitest::widget;
using Probe = dorvane::ApplicationGUIRunsProbe;

namespace {

// Only turns a hang into a failure.
constexpr int kBoundMs = 120000;

const QString kRun = QStringLiteral("run");
const QString kFailedRun = QStringLiteral("failed run");  // every point ends in Error
const QString kLive = QStringLiteral("live");

const QString kExporting = QStringLiteral("Exporting results...");
const QString kFailedVerdict = QStringLiteral("Analysis failed: every one of the 4 sample points ended in Error.");
const QString kReasonsShown = QStringLiteral("\nThe Message view shows the reason for each point.");

// Opening a project makes its folder current; the folder goes with the test.
struct CurrentFolderKept {
    QString folder = QDir::currentPath();
    ~CurrentFolderKept() { QDir::setCurrent(folder); }
};

// The status line at the end of a run or session of this kind, once its export has ended.
QString endStatus(const QString& step, bool exportFailed) {
    const QString status = step == kRun         ? QStringLiteral("Analysis finished.")
                           : step == kFailedRun ? kFailedVerdict
                                                : QStringLiteral("Live analysis stopped.");
    return exportFailed ? status + QStringLiteral(" Some result files were not written.") : status;
}

// Checks the box that tells the end of a run or session of this kind,
// whose export wrote (or failed to write) `projectFile`.
void verifyEndNotice(const ModalRecord& box, const QString& step, const QString& projectFile, bool exportFailed) {
    QString title = QStringLiteral("Analysis finished");
    QString saved = QStringLiteral("Analysis finished. Fit results are saved in:\n");
    QString verdict;
    if (step == kFailedRun) {
        title = QStringLiteral("Analysis failed");
        saved = QStringLiteral("The run is saved in:\n");
        verdict = kFailedVerdict + QStringLiteral("\nThe Message view shows the reason for each point.\n\n");
    } else if (step == kLive) {
        title = QStringLiteral("Live analysis finished");
        saved = QStringLiteral("Live analysis finished. Fit results are saved in:\n");
    }
    QCOMPARE(box.title, title);
    QCOMPARE(box.icon, exportFailed || step == kFailedRun ? QMessageBox::Warning : QMessageBox::Information);
    if (exportFailed) {
        const QString told =
            verdict + QStringLiteral("The fit results could not be saved.\n\nNot written:\n") + projectFile + ": ";
        QVERIFY2(box.text.startsWith(told) && box.text.count('\n') == told.count('\n'), qPrintable(box.text));
    } else {
        QCOMPARE(box.text, verdict + saved + projectFile);
    }
}

// A window over the demo map with the result project on, whose end-of-run
// exports wait until the test lets each go.
class Scene {
public:
    explicit Scene(const ProjectOptions& options) : projects(options) {
        window = dorvane::guitest::windowWithProject(projects.first());
        exports = std::make_unique<ExportHold>(*window);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Ends a run or a live session as the user does, up to where its export
    // (the `number`th) waits in the hold.
    void end(const QString& step, int number) {
        if (step == kLive) {
            endLiveSession(number);
        } else {
            endRun(step == kFailedRun, number);
        }
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(exports->entered() == number + 1 && !Probe::running(*window), kBoundMs);
    }

    // Live analysis of a folder holding two of the demo's points, stopped
    // with the Abort Analysis button once both were fitted.
    void endLiveSession(int number) {
        const QString folder = projects.scratch() + QStringLiteral("/live%1").arg(number);
        QVERIFY(QDir().mkpath(folder));
        dorvane::guitest::addLivePoint(folder, kDemoSamples[0]);
        dorvane::guitest::addLivePoint(folder, kDemoSamples[1]);
        driver.chooseNextFile(folder);
        action(*window, "actionLive_Analysis")->trigger();
        QVERIFY(driver.allAnswered());
        QVERIFY(Probe::liveMode(*window));
        const std::vector<std::string> both = {kDemoSamples[0], kDemoSamples[1]};
        QTRY_VERIFY_WITH_TIMEOUT(Probe::knownLiveSamples(*window) == both && !Probe::running(*window), kBoundMs);
        QTest::mouseClick(widget<QToolButton>(*window, "pushButton_stop"), Qt::LeftButton);
        QVERIFY(!Probe::liveMode(*window));
    }

    void endRun(bool everyPointFails, int number) {
        std::optional<BatchHold> failing;
        if (everyPointFails) failing.emplace(BatchHold::Released::Fails);
        action(*window, "actionRun_Analysis")->trigger();
        if (failing) {
            QTRY_VERIFY_WITH_TIMEOUT(failing->entered() > 0, kBoundMs);
            failing->release();
        }
        // Every batch of the run fails before the hold takes its hook away.
        QTRY_VERIFY_WITH_TIMEOUT(exports->entered() == number + 1 && !Probe::running(*window), kBoundMs);
    }

    CurrentFolderKept currentFolderKept;
    TwoProjects projects;
    std::unique_ptr<ApplicationGUI> window;
    // After the window: every export is let go before the window and its folder go.
    std::unique_ptr<ExportHold> exports;
    ModalDriver driver;
};

ProjectOptions exporting() {
    ProjectOptions options;
    options.exportDorv = true;
    return options;
}

// A count of the point's RBS spectrum replaced by a word, as a damaged file
// holds one: the point's fit ends in Error, with the file and line as reason.
void spoilSpectrum(const TwoProjects& projects, const std::string& sample) {
    QFile file(projects.firstFolder() + "/spectra/" + QString::fromStdString(sample) + "_RBS.txt");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const int line = text.indexOf("\n300 ") + 1;
    QVERIFY(line > 0);
    text.replace(line, text.indexOf('\n', line) - line, "300 abc");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), qint64(text.size()));
}

QStringList messageLines(ApplicationGUI& window) {
    return widget<QTextEdit>(window, "textEdit_status")->toPlainText().split('\n');
}

// The Message view's line that gives the reason for the point's Error; empty without one.
QString reasonShown(ApplicationGUI& window, const std::string& sample) {
    const QString head =
        QStringLiteral("[BatchIBASolver] solver error for sample %1: ").arg(QString::fromStdString(sample));
    for (const QString& line : messageLines(window)) {
        if (line.startsWith(head)) return line;
    }
    return {};
}

// The last run end the Message view logs, up to its elapsed time; empty without one.
QString runEndLogged(ApplicationGUI& window) {
    const QStringList lines = messageLines(window);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->startsWith(QStringLiteral("[run_analysis] "))) {
            return line->section(QStringLiteral(" Elapsed="), 0, 0);
        }
    }
    return {};
}

// The boxes that tell how runs ended; a box of the Spectrum Viewer about a
// spectrum it cannot read is left out.
std::vector<ModalRecord> runEndBoxes(const ModalDriver& driver) {
    std::vector<ModalRecord> told;
    for (const ModalRecord& box : boxes(driver)) {
        if (box.title != QStringLiteral("Spectrum Viewer")) told.push_back(box);
    }
    return told;
}

// The result project the run's export wrote, the only one in the results folder.
QString writtenProject(const TwoProjects& projects) {
    const QDir results(projects.firstFolder() + "/results");
    const QStringList written = results.entryList({"Result_*.dorv"}, QDir::Files);
    return written.size() == 1 ? results.filePath(written.front()) : QString();
}

}  // namespace

class ApplicationGUIRunEndsQtTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Two exports wait in the pool at once; the window's other work needs threads beside them.
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(std::max(4, pool->maxThreadCount()));
    }

    // A run or live session ends while the export of one before it still
    // writes. Whichever export ends first, the status line shows how the
    // later one ended, each tells once where it is saved (or why not), and
    // the later one tells it last.
    void overlappingExportsTellEachEndOnceAndTheLaterOneLast_data() {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        QTest::addColumn<bool>("newerEndsFirst");
        QTest::addColumn<QString>("failing");  // "older", "newer" or empty: whose export cannot write
        QTest::newRow("run, then live; the run's export ends first") << kRun << kLive << false << QString();
        QTest::newRow("run, then live; the session's export ends first") << kRun << kLive << true << QString();
        QTest::newRow("failed run, then live; the session's export ends first")
            << kFailedRun << kLive << true << QString();
        QTest::newRow("live, then run; the run's export ends first") << kLive << kRun << true << QString();
        QTest::newRow("two live sessions; the first one's export ends first") << kLive << kLive << false << QString();
        QTest::newRow("run, then live; the session's export ends first, the run's fails")
            << kRun << kLive << true << QStringLiteral("older");
        QTest::newRow("live, then run; the session's export ends first, the run's fails")
            << kLive << kRun << false << QStringLiteral("newer");
        QTest::newRow("two live sessions; the second one's export ends first and fails")
            << kLive << kLive << true << QStringLiteral("newer");
    }
    void overlappingExportsTellEachEndOnceAndTheLaterOneLast() {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        QFETCH(bool, newerEndsFirst);
        QFETCH(QString, failing);
        Scene scene(exporting());
        ApplicationGUI& window = *scene.window;
        scene.end(older, 0);
        scene.end(newer, 1);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(statusLine(window), kExporting);
        QVERIFY(boxes(scene.driver).empty());
        const QString steps[2] = {older, newer};
        const QString projectFiles[2] = {scene.exports->projectFile(0), scene.exports->projectFile(1)};
        const bool fails[2] = {failing == QLatin1String("older"), failing == QLatin1String("newer")};

        const auto letGo = [&](int number) {
            // A folder where the export writes its project: the write is refused.
            if (fails[number]) QVERIFY(QDir().mkpath(projectFiles[number]));
            scene.exports->release(number);
        };
        if (newerEndsFirst) {
            letGo(1);
            // The later end is on the line, but it speaks after the earlier one.
            QTRY_COMPARE_WITH_TIMEOUT(statusLine(window), endStatus(newer, fails[1]), kBoundMs);
            QVERIFY(boxes(scene.driver).empty());
            letGo(0);
        } else {
            letGo(0);
            // Told at once; the line is still the later export's.
            QTRY_COMPARE_WITH_TIMEOUT(int(boxes(scene.driver).size()), 1, kBoundMs);
            QCOMPARE(statusLine(window), kExporting);
            letGo(1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(boxes(scene.driver).size()), 2, kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(Probe::heldArrivals(window).empty(), kBoundMs);
        const std::vector<ModalRecord> told = boxes(scene.driver);
        QCOMPARE(int(told.size()), 2);
        for (const int number : {0, 1}) {
            verifyEndNotice(told[static_cast<std::size_t>(number)], steps[number], projectFiles[number], fails[number]);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(QFileInfo(projectFiles[number]).isFile(), !fails[number]);
        }
        QCOMPARE(statusLine(window), endStatus(newer, fails[1]));
    }

    // With the depth-profile workbook on, a live session that fitted no
    // point has no workbook to write: it says so, and that is no failure.
    void aLiveSessionThatFittedNothingSaysThereIsNoWorkbook_data() {
        QTest::addColumn<bool>("exportDorv");
        QTest::newRow("with the result project") << true;
        QTest::newRow("the workbook alone") << false;
    }
    void aLiveSessionThatFittedNothingSaysThereIsNoWorkbook() {
        QFETCH(bool, exportDorv);
        CurrentFolderKept currentFolderKept;
        ProjectOptions options;
        options.exportDorv = exportDorv;
        options.exportXlsx = true;
        TwoProjects projects(options);
        auto window = dorvane::guitest::windowWithProject(projects.first());
        ModalDriver driver;
        const QString folder = projects.scratch() + "/live";
        QVERIFY(QDir().mkpath(folder));
        driver.chooseNextFile(folder);
        action(*window, "actionLive_Analysis")->trigger();
        QVERIFY(driver.allAnswered());
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Live analysis: waiting for new files..."),
                                  kBoundMs);
        QTest::mouseClick(widget<QToolButton>(*window, "pushButton_stop"), Qt::LeftButton);
        QVERIFY(!Probe::liveMode(*window));

        QTRY_COMPARE_WITH_TIMEOUT(int(boxes(driver).size()), 1, kBoundMs);
        const ModalRecord box = boxes(driver).front();
        QCOMPARE(box.title, QStringLiteral("Live analysis finished"));
        QCOMPARE(box.icon, QMessageBox::Information);
        const QString results = projects.firstFolder() + "/results";
        const QStringList written = QDir(results).entryList({"Result_*"}, QDir::Files);
        const QString noWorkbook = QStringLiteral("No point was fitted, so there is no workbook.");
        if (exportDorv) {
            QCOMPARE(written.size(), 1);
            QVERIFY(written.front().endsWith(".dorv"));
            QCOMPARE(box.text, "Live analysis finished. The session is saved in:\n" + results + "/" + written.front() +
                                   "\n\n" + noWorkbook);
        } else {
            QVERIFY(written.isEmpty());
            QCOMPARE(box.text, noWorkbook);
        }
        QCOMPARE(statusLine(*window), QStringLiteral("Live analysis stopped."));
    }

    // A run whose every point ended in Error is told as a failure, in the
    // box that also says where it is saved when the run is exported.
    void aFailedRunIsToldWithTheWarningIcon_data() {
        QTest::addColumn<bool>("exportDorv");
        QTest::newRow("exported") << true;
        QTest::newRow("not exported") << false;
    }
    void aFailedRunIsToldWithTheWarningIcon() {
        QFETCH(bool, exportDorv);
        CurrentFolderKept currentFolderKept;
        ProjectOptions options;
        options.exportDorv = exportDorv;
        TwoProjects projects(options);
        auto window = dorvane::guitest::windowWithProject(projects.first());
        ModalDriver driver;
        {
            BatchHold failing(BatchHold::Released::Fails);
            action(*window, "actionRun_Analysis")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(failing.entered() > 0, kBoundMs);
            failing.release();
            QTRY_VERIFY_WITH_TIMEOUT(!boxes(driver).empty() && !Probe::running(*window), kBoundMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), kFailedVerdict, kBoundMs);
        const std::vector<ModalRecord> told = boxes(driver);
        QCOMPARE(int(told.size()), 1);
        QCOMPARE(told.front().title, QStringLiteral("Analysis failed"));
        QCOMPARE(told.front().icon, QMessageBox::Warning);
        QVERIFY2(told.front().text.startsWith(kFailedVerdict + "\nThe Message view shows the reason for each point."),
                 qPrintable(told.front().text));
        QCOMPARE(told.front().text.contains(QStringLiteral("The run is saved in:\n")), exportDorv);
    }

    // A project that asks for no verbose output, as the bundled map does,
    // with points whose spectrum cannot be read. Each failed point's reason
    // is in the Message view, where the end sends the user; the status line,
    // the export's box and the log say how many points failed, and a run
    // whose every point failed is not logged as finished.
    void aRunSaysHowManyPointsFailedAndTheMessageViewSaysWhy_data() {
        QTest::addColumn<int>("failing");  // the last points of the list
        QTest::addColumn<bool>("exportDorv");
        QTest::newRow("one of four points fails") << 1 << false;
        QTest::newRow("one of four points fails, the run exported") << 1 << true;
        QTest::newRow("every point fails") << 4 << false;
        QTest::newRow("every point fails, the run exported") << 4 << true;
    }
    void aRunSaysHowManyPointsFailedAndTheMessageViewSaysWhy() {
        QFETCH(int, failing);
        QFETCH(bool, exportDorv);
        CurrentFolderKept currentFolderKept;
        ProjectOptions options;
        options.exportDorv = exportDorv;
        options.verbose = false;
        TwoProjects projects(options);
        const std::vector<std::string> failed(kDemoSamples.end() - failing, kDemoSamples.end());
        for (const std::string& sample : failed) spoilSpectrum(projects, sample);
        if (QTest::currentTestFailed()) return;
        auto window = dorvane::guitest::windowWithProject(projects.first());
        ModalDriver driver;

        action(*window, "actionRun_Analysis")->trigger();
        const bool boxDue = exportDorv || failing == 4;
        const std::size_t boxes = boxDue ? 1 : 0;
        QTRY_VERIFY_WITH_TIMEOUT(!Probe::running(*window) && action(*window, "actionRun_Analysis")->isEnabled() &&
                                     statusLine(*window) != kExporting && runEndBoxes(driver).size() == boxes,
                                 kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(Probe::heldArrivals(*window).empty() && !runEndLogged(*window).isEmpty(), kBoundMs);

        const QString verdict =
            failing == 4 ? kFailedVerdict : QStringLiteral("Analysis finished: 1 of 4 sample points ended in Error.");
        QCOMPARE(statusLine(*window), verdict);
        const QString logged = failing == 4 ? QStringLiteral("failed: every one of the 4 sample points ended in Error.")
                                            : QStringLiteral("finished: 1 of 4 sample points ended in Error.");
        QCOMPARE(runEndLogged(*window), "[run_analysis] " + logged);
        for (const std::string& sample : kDemoSamples) {
            const bool fails = std::find(failed.begin(), failed.end(), sample) != failed.end();
            QCOMPARE(*Probe::status(*window, sample), fails ? FitStatus::Error : FitStatus::Finished);
            const QString reason = reasonShown(*window, sample);
            if (fails) {
                QVERIFY2(reason.contains(QString::fromStdString(sample) + "_RBS.txt"), qPrintable(reason));
            } else {
                QVERIFY2(reason.isEmpty(), qPrintable(reason));
            }
        }

        const std::vector<ModalRecord> told = runEndBoxes(driver);
        if (!boxDue) return;
        QCOMPARE(told.front().icon, QMessageBox::Warning);
        QCOMPARE(told.front().title,
                 failing == 4 ? QStringLiteral("Analysis failed") : QStringLiteral("Analysis finished"));
        QString text = verdict + kReasonsShown;
        if (exportDorv) {
            const QString project = writtenProject(projects);
            QVERIFY(!project.isEmpty());
            text += (failing == 4 ? QStringLiteral("\n\nThe run is saved in:\n")
                                  : QStringLiteral("\n\nAnalysis finished. Fit results are saved in:\n")) +
                    project;
        }
        QCOMPARE(told.front().text, text);
    }

    // A run aborted while one of its first three points is being fitted, on one
    // worker that fits the list in order. Its box says where it is saved,
    // and speaks of fit results only when the file holds one; points that
    // failed before the abort are counted.
    void anAbortedRunSaysWhatItSaved_data() {
        QTest::addColumn<bool>("firstFitted");
        QTest::addColumn<bool>("secondFails");
        QTest::newRow("nothing fitted") << false << false;
        QTest::newRow("the first point fitted") << true << false;
        QTest::newRow("the first point fitted, the second failed") << true << true;
    }
    void anAbortedRunSaysWhatItSaved() {
        QFETCH(bool, firstFitted);
        QFETCH(bool, secondFails);
        CurrentFolderKept currentFolderKept;
        ProjectOptions options = exporting();
        options.verbose = false;
        TwoProjects projects(options);
        if (secondFails) spoilSpectrum(projects, kDemoSamples[1]);
        if (QTest::currentTestFailed()) return;
        auto window = dorvane::guitest::windowWithProject(projects.first());
        ModalDriver driver;
        std::vector<ReportHold::Report> awaited;
        if (firstFitted) awaited.push_back({kDemoSamples[0], FitStatus::Finished});
        if (secondFails) awaited.push_back({kDemoSamples[1], FitStatus::Error});
        awaited.push_back({kDemoSamples[awaited.size()], FitStatus::Running});
        {
            BatchHold batches;
            std::optional<ReportHold> reports;
            dorvane::guitest::runHeldAfter(*window, batches, reports, awaited);
            if (QTest::currentTestFailed()) return;
            // The hold lets go once the abort's wait turns the event loop.
            QTimer::singleShot(0, window.get(), [&reports] { reports->release(); });
            QTest::mouseClick(widget<QToolButton>(*window, "pushButton_stop"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!runEndBoxes(driver).empty() && !runEndLogged(*window).isEmpty(), kBoundMs);
        }

        QString status = QStringLiteral("Analysis aborted: 0 of 4 samples finished (0 %).");
        if (firstFitted) status = QStringLiteral("Analysis aborted: 1 of 4 samples finished (25 %).");
        if (secondFails) status = QStringLiteral("Analysis aborted: 1 of 4 samples finished (25 %), 1 ended in Error.");
        QCOMPARE(statusLine(*window), status);
        const QString logged =
            secondFails ? QStringLiteral("aborted: 1 of 4 sample points ended in Error.") : QStringLiteral("aborted.");
        QCOMPARE(runEndLogged(*window), "[run_analysis] " + logged);
        if (secondFails) {
            const QString reason = reasonShown(*window, kDemoSamples[1]);
            QVERIFY2(reason.contains(QString::fromStdString(kDemoSamples[1]) + "_RBS.txt"), qPrintable(reason));
        }
        const std::vector<ModalRecord> told = runEndBoxes(driver);
        QCOMPARE(int(told.size()), 1);
        QCOMPARE(told.front().title, QStringLiteral("Analysis aborted"));
        QCOMPARE(told.front().icon, secondFails ? QMessageBox::Warning : QMessageBox::Information);
        const QString saved = firstFitted ? QStringLiteral("Analysis aborted. Fit results are saved in:\n")
                                          : QStringLiteral("Analysis aborted. The run is saved in:\n");
        QCOMPARE(told.front().text,
                 (secondFails ? status + kReasonsShown + "\n\n" : QString()) + saved + writtenProject(projects));
    }

    // Hovering a button of the left tool bar shows its own tooltip, before a
    // run and after one, whose start and end enable and disable the actions
    // the buttons trigger.
    void theToolBarButtonsShowTheirOwnTooltips() {
        CurrentFolderKept currentFolderKept;
        TwoProjects projects;
        auto window = dorvane::guitest::windowWithProject(projects.first());
        const struct {
            const char* button;
            const char* toolTip;
        } buttons[] = {
            {"pushButton_start", "Run Analysis"},
            {"pushButton_live", "Live Analysis"},
            {"pushButton_stop", "Abort current analysis"},
            {"pushButton_spectrum", "Calculate spectra"},
            {"button_open", "Open .dorvane file"},
            {"button_save", "Save current analysis"},
            {"button_Settings", "Open settings"},
            {"button_viewer_settings", "Open viewer settings"},
        };
        const auto verifyToolTips = [&](const char* when) {
            for (const auto& row : buttons) {
                auto* button = widget<QToolButton>(*window, row.button);
                const QPoint centre = button->rect().center();
                QHelpEvent hover(QEvent::ToolTip, centre, button->mapToGlobal(centre));
                QApplication::sendEvent(button, &hover);
                QVERIFY2(QToolTip::text() == QString::fromUtf8(row.toolTip),
                         qPrintable(QStringLiteral("%1, %2: %3").arg(when, row.button, QToolTip::text())));
                QToolTip::hideText();
            }
        };
        verifyToolTips("before a run");
        if (QTest::currentTestFailed()) return;
        ModalDriver driver;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Analysis finished."), kBoundMs);
        verifyToolTips("after a run");
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIRunEndsQtTest)
#include "ApplicationGUIRunEndsQtTest.moc"

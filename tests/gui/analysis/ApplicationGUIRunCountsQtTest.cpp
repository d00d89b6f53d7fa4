// The figures of a run and of its sample list count the list's entries as
// the list shows them, a point listed twice being two: whether every point
// of a run failed, the progress bar and its percentage, the abort's status
// line, the share of a project saved and opened again, and the count a
// Resume run starts from. Each is compared with the Finished entries the
// Fit Status map shows.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/analysis/ReportHold.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ApplicationGUI.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::FitStatus;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;

namespace {

constexpr int kBoundMs = 120000;

// Where a failed run's box sends the user for each point's reason.
const QString kReasonsInMessageView = QStringLiteral("The Message view shows the reason for each point.");

const std::string kA = kDemoSamples[0];
const std::string kB = kDemoSamples[1];
const std::string kC = kDemoSamples[2];

std::vector<std::string> namesOf(const QStringList& entries) {
    std::vector<std::string> names;
    for (const QString& entry : entries) names.push_back(entry.toStdString());
    return names;
}

// The progress bar and the percentage it shows agree with the Finished
// entries of the list of five that the Fit Status map shows.
void verifyFiguresOfFive(ApplicationGUI& window, int finishedEntries, int percent) {
    QCOMPARE(statusDots(window, "Finished"), finishedEntries);
    verifyProgressBar(window, percent);
}

// Files > Save, then Files > Open of the same project.
void saveAndOpenAgain(ApplicationGUI& window, const QString& project) {
    ModalDriver driver;
    action(window, "actionSave")->trigger();
    driver.chooseNextFile(project);
    action(window, "actionOpen_File")->trigger();
    QVERIFY(driver.allAnswered());
    QCOMPARE(boxes(driver).size(), std::size_t(0));
    QCOMPARE(statusLine(window), QStringLiteral("Ready."));
}

// Settings > Dorvane Settings, Analysis tab: Restart mode "Resume", Save.
void chooseResume(ApplicationGUI& window) {
    action(window, "actionDorvane_Settings")->trigger();
    auto* dialog = window.findChild<dorvane::SettingsDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    auto* restartMode = dialog->findChild<QComboBox*>(QStringLiteral("Analysis.Restart_mode"));
    QVERIFY(restartMode);
    pickInSelector(restartMode, QStringLiteral("Resume"));
    ModalDriver driver;
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))->button(QDialogButtonBox::Save)->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(boxes(driver).size(), std::size_t(0));
}

}  // namespace

class ApplicationGUIRunCountsQtTest : public QObject {
    Q_OBJECT

private slots:
    // Every fit fails (the simulator throws): the run says so, however often
    // the list names a point, in one box, its export's notice: where the run
    // is saved, and where each point's reason is told.
    void aRunWhoseEveryFitFailedSaysSoWhenItListsAPointTwice_data() {
        QTest::addColumn<QStringList>("entries");
        const QString a = QString::fromStdString(kA);
        const QString b = QString::fromStdString(kB);
        QTest::newRow("[A, A]") << QStringList{a, a};
        QTest::newRow("[A, B, A]") << QStringList{a, b, a};
    }
    void aRunWhoseEveryFitFailedSaysSoWhenItListsAPointTwice() {
        QFETCH(QStringList, entries);
        ProjectOptions options;
        options.exportDorv = true;
        options.samples = namesOf(entries);
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        QCOMPARE(listedSamples(*window), entries);
        BatchHold failingSimulator(BatchHold::Released::Fails);
        failingSimulator.release();

        ModalDriver driver;
        action(*window, "actionRun_Analysis")->trigger();
        // The export's notice is the last box of a run's end.
        const auto exportNoticeSeen = [&driver] {
            for (const ModalRecord& box : boxes(driver)) {
                if (box.text.contains(QStringLiteral(" saved in:\n"))) return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(exportNoticeSeen(), kBoundMs);

        QCOMPARE(statusDots(*window, "Error"), entries.size());
        QCOMPARE(statusDots(*window, "Finished"), 0);
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Error"));
        const QString failure =
            QStringLiteral("Analysis failed: every one of the %1 sample points ended in Error.").arg(entries.size());
        QCOMPARE(statusLine(*window), failure);
        const QDir results(projects.firstFolder() + "/results");
        const QStringList written = results.entryList({"Result_*.dorv"}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QCOMPARE(RunsProbe::boxTexts(driver),
                 QStringList{"Analysis failed: " + failure + "\n" + kReasonsInMessageView +
                             "\n\nThe run is saved in:\n" + results.filePath(written.front())});
        verifyProgressBar(*window, 0);
        QVERIFY(action(*window, "actionRun_Analysis")->isEnabled());
    }

    // A failed run without an export says so in one box of its own; one
    // whose export can write nothing says so in the export's notice, with
    // what was not written.
    void aFailedRunIsToldInOneBoxWhateverItsExportWrites_data() {
        QTest::addColumn<bool>("exportDorv");
        QTest::newRow("no export") << false;
        QTest::newRow("an export that cannot write") << true;
    }
    void aFailedRunIsToldInOneBoxWhateverItsExportWrites() {
        QFETCH(bool, exportDorv);
        ProjectOptions options;
        options.exportDorv = exportDorv;
        TwoProjects projects(options);
        // A plain file where the result folder should be: it cannot be made.
        const QString results = projects.firstFolder() + "/results";
        QFile blocker(results);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto window = windowWithProject(projects.first());
        BatchHold failingSimulator(BatchHold::Released::Fails);
        failingSimulator.release();

        ModalDriver driver;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!boxes(driver).empty() && action(*window, "actionRun_Analysis")->isEnabled() &&
                                     statusLine(*window) != QStringLiteral("Exporting results..."),
                                 kBoundMs);

        QCOMPARE(statusDots(*window, "Error"), 4);
        // The box sends the user there: each point's reason is in sight.
        const auto reasonsInMessageView = [&window] {
            const QStringList lines = widget<QTextEdit>(*window, "textEdit_status")->toPlainText().split('\n');
            for (const std::string& sample : kDemoSamples) {
                const QString point = QString::fromStdString("solver error for sample " + sample + ": ");
                const auto told = [&point](const QString& line) {
                    return line.contains(point) &&
                           line.endsWith(QStringLiteral("the simulator failed (held batch let fail)"));
                };
                if (std::none_of(lines.begin(), lines.end(), told)) return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reasonsInMessageView(), kBoundMs);
        const QString failure = QStringLiteral("Analysis failed: every one of the 4 sample points ended in Error.");
        const QString told = "Analysis failed: " + failure + "\n" + kReasonsInMessageView;
        const QStringList shown = RunsProbe::boxTexts(driver);
        QCOMPARE(shown.size(), 1);
        if (!exportDorv) {
            QCOMPARE(shown.front(), told);
            QCOMPARE(statusLine(*window), failure);
            return;
        }
        const QString notWritten = told + "\n\nThe fit results could not be saved.\n\nNot written:\n" + results +
                                   "/Result_";
        QVERIFY2(shown.front().startsWith(notWritten), qPrintable(shown.front()));
        QVERIFY2(shown.front().endsWith(".dorv: Could not create the folder " + results + "."),
                 qPrintable(shown.front()));
        QCOMPARE(statusLine(*window), failure + " Some result files were not written.");
    }

    // The list [A, B, A, C, B] on one worker, which fits it in order. The
    // first run is aborted while B's first fit goes on, A having finished;
    // the project is saved and opened again; a Resume run fits B, C and B,
    // and is aborted while C's fit goes on, B having finished; then it is
    // saved and opened again, and a last Resume run fits C. Every figure
    // follows the Finished entries of the list.
    void everyFigureCountsTheEntriesOfAListNamingPointsTwice() {
        ProjectOptions options;
        options.samples = {kA, kB, kA, kC, kB};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        QCOMPARE(widget<QComboBox>(*window, "comboBox")->currentText(), QStringLiteral("Fit Status"));
        verifyFiguresOfFive(*window, 0, 0);

        {
            BatchHold batches;
            std::optional<ReportHold> reports;
            runHeldAfter(*window, batches, reports, {{kA, FitStatus::Finished}, {kB, FitStatus::Running}});
            if (QTest::currentTestFailed()) return;
            QTRY_VERIFY_WITH_TIMEOUT(mapShowsAfterFlush(*window, "Running", 2), kBoundMs);
            QCOMPARE(statusDots(*window, "In Queue"), 1);
            verifyFiguresOfFive(*window, 2, 40);

            abortHeldReport(*window, *reports);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(statusLine(*window), QStringLiteral("Analysis aborted: 2 of 5 samples finished (40 %)."));
            QCOMPARE(statusDots(*window, "Aborted"), 2);
            QCOMPARE(statusDots(*window, "In Queue"), 1);
            verifyFiguresOfFive(*window, 2, 40);
        }

        saveAndOpenAgain(*window, projects.first());
        if (QTest::currentTestFailed()) return;
        verifyFiguresOfFive(*window, 2, 40);
        chooseResume(*window);
        if (QTest::currentTestFailed()) return;
        verifyFiguresOfFive(*window, 2, 40);

        {
            BatchHold batches;
            action(*window, "actionRun_Analysis")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(batches.entered() > 0, kBoundMs);
            // The run starts from the entries it leaves as they are.
            QCOMPARE(statusDots(*window, "In Queue"), 3);
            verifyFiguresOfFive(*window, 2, 40);
            ReportHold reports(RunsProbe::progressCallback(*window));
            reports.holdAfter({{kB, FitStatus::Finished}, {kC, FitStatus::Running}});
            batches.release();
            QVERIFY(reports.waitUntilHeld());
            QTRY_VERIFY_WITH_TIMEOUT(mapShowsAfterFlush(*window, "Running", 1), kBoundMs);
            verifyFiguresOfFive(*window, 4, 80);

            abortHeldReport(*window, reports);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(statusLine(*window), QStringLiteral("Analysis aborted: 4 of 5 samples finished (80 %)."));
            QCOMPARE(statusDots(*window, "Aborted"), 1);
            verifyFiguresOfFive(*window, 4, 80);
        }

        saveAndOpenAgain(*window, projects.first());
        if (QTest::currentTestFailed()) return;
        verifyFiguresOfFive(*window, 4, 80);

        action(*window, "actionRun_Analysis")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Analysis finished."), kBoundMs);
        verifyFiguresOfFive(*window, 5, 100);
    }

    // 199 of 200 entries are Finished: the bar and the abort's share stay
    // below 100 % as long as one entry is not, whether its fit fails or is
    // cut off.
    void theBarIsFullOnlyOnceEveryEntryIsFinished_data() {
        QTest::addColumn<bool>("aborted");
        QTest::newRow("the last fit fails") << false;
        QTest::newRow("the last fit is aborted") << true;
    }
    void theBarIsFullOnlyOnceEveryEntryIsFinished() {
        QFETCH(bool, aborted);
        ProjectOptions options;
        options.samples.assign(199, kA);
        options.samples.push_back(kB);
        options.fitted = true;
        options.leftUnfitted = {kB};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        const auto verifyShare = [&] {
            QCOMPARE(statusDots(*window, "Finished"), 199);
            verifyProgressBar(*window, 99);
        };
        verifyShare();
        if (QTest::currentTestFailed()) return;
        chooseResume(*window);
        if (QTest::currentTestFailed()) return;

        ModalDriver driver;
        if (aborted) {
            BatchHold batches;
            std::optional<ReportHold> reports;
            runHeldAfter(*window, batches, reports, {{kB, FitStatus::Running}});
            if (QTest::currentTestFailed()) return;
            abortHeldReport(*window, *reports);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(statusLine(*window), QStringLiteral("Analysis aborted: 199 of 200 samples finished (99 %)."));
        } else {
            BatchHold failingSimulator(BatchHold::Released::Fails);
            failingSimulator.release();
            action(*window, "actionRun_Analysis")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!boxes(driver).empty(), kBoundMs);
            QCOMPARE(statusLine(*window), QStringLiteral("Analysis failed: the sample point ended in Error."));
            QCOMPARE(statusDots(*window, "Error"), 1);
        }
        verifyShare();
    }

    // The list [A, B, C, A] on one worker, which fits it in order; one of A's
    // fits ends in Error, and the user deletes that fit's row during the run:
    // the first row once its fit failed (A's spectrum mended for its second
    // fit), or the last row once the first fit finished and A's spectrum
    // broke. The deleted row's fit is no fit of the list: the run ends with
    // three Finished entries and says that none failed, in the status line,
    // the log and its box.
    void aDeletedRowsFitIsNotCounted_data() {
        QTest::addColumn<bool>("firstFitFails");
        QTest::newRow("the first row, whose fit failed") << true;
        QTest::newRow("the last row, after the first fit finished") << false;
    }
    void aDeletedRowsFitIsNotCounted() {
        QFETCH(bool, firstFitFails);
        ProjectOptions options;
        options.exportDorv = true;
        options.samples = {kA, kB, kC, kA};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        QCOMPARE(widget<QComboBox>(*window, "comboBox")->currentText(), QStringLiteral("Fit Status"));
        const QString spectrum = projects.firstFolder() + "/spectra/" + QString::fromStdString(kA) + "_RBS.txt";
        const auto breakSpectrum = [&spectrum] {
            QFile file(spectrum);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("no counts in here\n");
        };
        ModalDriver driver;
        if (firstFitFails) breakSpectrum();

        // A fit that cannot read its spectrum simulates nothing: the run is
        // held once B's fit has begun, after A's failed.
        BatchHold batches;
        std::optional<ReportHold> reports;
        const ReportHold::Report heldAt =
            firstFitFails ? ReportHold::Report{kB, FitStatus::Running} : ReportHold::Report{kA, FitStatus::Finished};
        runHeldAfter(*window, batches, reports, {heldAt});
        if (QTest::currentTestFailed()) return;
        if (firstFitFails) {
            QFile::remove(spectrum);
            const QString demoSpectrum = RunsProbe::demoPath() + "/spectra/" + QString::fromStdString(kA) + "_RBS.txt";
            QVERIFY(QFile::copy(demoSpectrum, spectrum));
        } else {
            breakSpectrum();
        }
        // Delete, as the user does: the row, the Delete key, Yes.
        auto* list = widget<QListWidget>(*window, "listWidget_samples");
        const int row = firstFitFails ? 0 : 3;
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(row)});
        driver.pressNext(QMessageBox::Yes);
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(driver.allAnswered());
        driver.clearSeen();
        const QStringList left = firstFitFails ? QStringList{QString::fromStdString(kB), QString::fromStdString(kC),
                                                             QString::fromStdString(kA)}
                                               : QStringList{QString::fromStdString(kA), QString::fromStdString(kB),
                                                             QString::fromStdString(kC)};
        QCOMPARE(listedSamples(*window), left);
        reports->release();

        const auto exportNoticeSeen = [&driver] {
            for (const ModalRecord& box : boxes(driver)) {
                if (box.text.contains(QStringLiteral(" saved in:\n"))) return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(exportNoticeSeen() && action(*window, "actionRun_Analysis")->isEnabled(), kBoundMs);
        // The fit the run counted out did end in Error.
        QVERIFY(widget<QTextEdit>(*window, "textEdit_status")
                    ->toPlainText()
                    .contains(QString::fromStdString("solver error for sample " + kA + ": ")));

        QCOMPARE(statusDots(*window, "Finished"), 3);
        QCOMPARE(statusDots(*window, "Error"), 0);
        verifyProgressBar(*window, 100);
        QCOMPARE(statusLine(*window), QStringLiteral("Analysis finished."));
        // The log line of the run's end, the last one the Message view holds.
        const QStringList log = widget<QTextEdit>(*window, "textEdit_status")->toPlainText().split('\n');
        QString end;
        for (const QString& line : log) {
            if (!line.startsWith(QStringLiteral("[run_analysis] "))) continue;
            end = line.section(QStringLiteral(" Elapsed="), 0, 0);
        }
        QCOMPARE(end, QStringLiteral("[run_analysis] finished."));
        const QDir results(projects.firstFolder() + "/results");
        const QStringList written = results.entryList({"Result_*.dorv"}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QCOMPARE(RunsProbe::boxTexts(driver),
                 QStringList{"Analysis finished: Analysis finished. Fit results are saved in:\n" +
                             results.filePath(written.front())});
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIRunCountsQtTest)
#include "ApplicationGUIRunCountsQtTest.moc"

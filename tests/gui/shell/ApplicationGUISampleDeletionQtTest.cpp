// Deleting entries of the sample list with the Delete key: a point's result
// goes with the last entry that names it, after a run and during one, and a
// run is judged by the entries the list still names at its end. Each case
// reads what the window shows (the list, the Fit Status map, the progress
// bar, the status line, the boxes) and the project saved afterwards.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/analysis/ReportHold.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "config/InputConfig.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ProjectFile.h"
#include "gui/shell/SamplePositionRules.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>

#include <cmath>
#include <map>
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

const std::string kA = kDemoSamples[0];
const std::string kB = kDemoSamples[1];
const QString kNameA = QString::fromStdString(kA);
const QString kNameB = QString::fromStdString(kB);

QListWidget* sampleList(ApplicationGUI& window) { return widget<QListWidget>(window, "listWidget_samples"); }

// Clicks a row of the sample list as the user does; Ctrl adds it to the selection.
void clickRow(ApplicationGUI& window, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QListWidget* list = sampleList(window);
    list->scrollToItem(list->item(row));
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

// Selects these rows with clicks, presses Delete and answers Yes in the "Delete Samples" box.
void deleteRows(ApplicationGUI& window, const QList<int>& rows) {
    QVERIFY(!rows.isEmpty());
    const QStringList before = listedSamples(window);
    clickRow(window, rows.front());
    for (int i = 1; i < rows.size(); ++i) clickRow(window, rows[i], Qt::ControlModifier);
    QCOMPARE(sampleList(window)->selectedItems().size(), rows.size());
    ModalDriver driver;
    driver.pressNext(QMessageBox::Yes);
    QTest::keyClick(sampleList(window), Qt::Key_Delete);
    QVERIFY(driver.allAnswered());
    const std::vector<ModalRecord> shown = boxes(driver);
    QCOMPARE(shown.size(), std::size_t(1));
    QCOMPARE(shown.front().title, QStringLiteral("Delete Samples"));
    const QString question = rows.size() == 1 ? "Delete sample \"" + before.at(rows.front()) + "\"?"
                                              : QStringLiteral("Delete %1 samples?").arg(rows.size());
    QCOMPARE(shown.front().text, question);
}

// Files > Save project as, into a new file.
void saveProjectAs(ApplicationGUI& window, const QString& path) {
    ModalDriver driver;
    driver.chooseNextFile(path);
    action(window, "actionSave_project_as")->trigger();
    QVERIFY(driver.allAnswered());
    QCOMPARE(boxes(driver).size(), std::size_t(0));
}

struct SavedResult {
    FitStatus status;
    double chi2;
};

// Every result row of a project file, by sample.
std::map<std::string, SavedResult> resultsIn(const QString& project) {
    dorvane::ProjectResults file = dorvane::readProjectFile(project.toStdString());
    std::map<std::string, SavedResult> results;
    for (const dorvane::ResultRow& row : dorvane::projectResults(file)) {
        results[row.first] = SavedResult{row.second.status, row.second.chi2};
    }
    return results;
}

// The saved file holds a Finished row for exactly these points, each with
// the chi-square the window holds for it.
void verifySavedFinished(ApplicationGUI& window, const QString& saved, const QStringList& points) {
    const std::map<std::string, SavedResult> results = resultsIn(saved);
    QStringList written;
    for (const auto& [sample, result] : results) written << QString::fromStdString(sample);
    QStringList expected = points;
    expected.sort();
    QCOMPARE(written, expected);
    for (const auto& [sample, result] : results) {
        QCOMPARE(result.status, FitStatus::Finished);
        QCOMPARE(result.chi2, RunsProbe::entry(window, sample)->chi2);
    }
}

// Fires the window's 5 s flush, then tells whether the current point's results table shows this status.
bool currentPointShowsAfterFlush(ApplicationGUI& window, const QString& status) {
    RunsProbe::fireFlushTimer(window);
    return shownResult(window, QStringLiteral("Fit Status")) == status;
}

bool runEndNoticeSeen(const ModalDriver& driver) {
    for (const ModalRecord& box : boxes(driver)) {
        if (box.text.contains(QStringLiteral(" saved in:\n"))) return true;
    }
    return false;
}

}  // namespace

class ApplicationGUISampleDeletionQtTest : public QObject {
    Q_OBJECT

private slots:
    // [A, B, A] fitted to the end, then rows deleted: while a row still
    // names A, A keeps its result in the map, the bar and the saved project;
    // once no row names it, its result is gone.
    void afterARunAPointKeepsItsResultUntilItsLastEntryIsDeleted_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("withResult");
        QTest::newRow("the second A") << QList<int>{2} << QStringList{kNameA, kNameB} << QStringList{kNameA, kNameB};
        QTest::newRow("the first A") << QList<int>{0} << QStringList{kNameB, kNameA} << QStringList{kNameA, kNameB};
        QTest::newRow("both A rows") << QList<int>{0, 2} << QStringList{kNameB} << QStringList{kNameB};
    }
    void afterARunAPointKeepsItsResultUntilItsLastEntryIsDeleted() {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, withResult);
        ProjectOptions options;
        options.samples = {kA, kB, kA};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        QCOMPARE(listedSamples(*window), (QStringList{kNameA, kNameB, kNameA}));

        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(statusLine(*window) == QStringLiteral("Analysis finished."), kBoundMs);
        QCOMPARE(statusDots(*window, "Finished"), 3);
        verifyProgressBar(*window, 100);

        deleteRows(*window, rows);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(listedSamples(*window), listed);
        QCOMPARE(statusDots(*window, "Finished"), listed.size());
        verifyProgressBar(*window, 100);
        QCOMPARE(RunsProbe::status(*window, kA).has_value(), withResult.contains(kNameA));
        clickRow(*window, 0);
        QCOMPARE(shownResult(*window, QStringLiteral("Fit Status")), QStringLiteral("Finished"));

        const QString saved = projects.scratch() + "/saved.dorv";
        saveProjectAs(*window, saved);
        if (QTest::currentTestFailed()) return;
        verifySavedFinished(*window, saved, withResult);
    }

    // [A, B, A] run on one worker, which fits it in order: once A's first fit
    // has finished and B's goes on, the user deletes the third row. A stays
    // listed, keeps its result, and the run's second fit of A is shown and
    // stored, up to the saved project.
    void aPointStillListedKeepsTheFitsOfARunThatGoesOn() {
        ProjectOptions options;
        options.samples = {kA, kB, kA};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        QCOMPARE(statusDots(*window, "Finished"), 0);

        BatchHold batches;
        std::optional<ReportHold> reports;
        runHeldAfter(*window, batches, reports, {{kA, FitStatus::Finished}, {kB, FitStatus::Running}});
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(mapShowsAfterFlush(*window, "Running", 1), kBoundMs);
        QCOMPARE(statusDots(*window, "Finished"), 2);

        deleteRows(*window, {2});
        if (QTest::currentTestFailed()) return;
        QCOMPARE(listedSamples(*window), (QStringList{kNameA, kNameB}));
        QCOMPARE(statusDots(*window, "Finished"), 1);
        QCOMPARE(statusDots(*window, "Running"), 1);
        verifyProgressBar(*window, 50);
        clickRow(*window, 0);
        QCOMPARE(shownResult(*window, QStringLiteral("Fit Status")), QStringLiteral("Finished"));

        // The run's second fit of A reaches the window.
        reports->holdAfter({{kB, FitStatus::Finished}, {kA, FitStatus::Running}});
        QVERIFY(reports->waitUntilHeld());
        QTRY_VERIFY_WITH_TIMEOUT(currentPointShowsAfterFlush(*window, QStringLiteral("Running")), kBoundMs);
        QCOMPARE(statusDots(*window, "Running"), 1);
        QCOMPARE(statusDots(*window, "Finished"), 1);

        reports->release();
        QTRY_VERIFY_WITH_TIMEOUT(statusLine(*window) == QStringLiteral("Analysis finished."), kBoundMs);
        QCOMPARE(listedSamples(*window), (QStringList{kNameA, kNameB}));
        QCOMPARE(statusDots(*window, "Finished"), 2);
        verifyProgressBar(*window, 100);
        clickRow(*window, 0);
        QCOMPARE(shownResult(*window, QStringLiteral("Fit Status")), QStringLiteral("Finished"));
        // The newest finished fit of A is the run's second.
        const double secondFit = reports->chi2(kA, FitStatus::Finished);
        QCOMPARE(RunsProbe::entry(*window, kA)->chi2, secondFit);
        QCOMPARE(shownResult(*window, QStringLiteral("χ²")), QString::number(secondFit, 'g', 6));

        const QString saved = projects.scratch() + "/saved.dorv";
        saveProjectAs(*window, saved);
        if (QTest::currentTestFailed()) return;
        verifySavedFinished(*window, saved, {kNameA, kNameB});
    }

    // [A, B], every fit failing, B deleted while the run holds: the list
    // names A alone, in Error, so the run failed, and says so in its status
    // line, its box and its export.
    void aRunFailsByTheEntriesItStillListsWhenAPointWasDeletedDuringIt() {
        ProjectOptions options;
        options.exportDorv = true;
        options.samples = {kA, kB};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());

        BatchHold failingSimulator(BatchHold::Released::Fails);
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(failingSimulator.entered() > 0, kBoundMs);
        deleteRows(*window, {1});
        if (QTest::currentTestFailed()) return;
        QCOMPARE(listedSamples(*window), QStringList{kNameA});

        ModalDriver driver;
        failingSimulator.release();
        QTRY_VERIFY_WITH_TIMEOUT(runEndNoticeSeen(driver), kBoundMs);

        const QString failure = QStringLiteral("Analysis failed: the sample point ended in Error.");
        QCOMPARE(statusLine(*window), failure);
        QCOMPARE(statusDots(*window, "Error"), 1);
        QCOMPARE(statusDots(*window, "Finished"), 0);
        QCOMPARE(shownResult(*window, QStringLiteral("Fit Status")), QStringLiteral("Error"));
        verifyProgressBar(*window, 0);

        bool failureTold = false;
        for (const ModalRecord& box : boxes(driver)) {
            failureTold = failureTold || (box.title == QStringLiteral("Analysis failed") && box.text.contains(failure));
        }
        QVERIFY2(failureTold, qPrintable(RunsProbe::boxTexts(driver).join("\n---\n")));

        // The export is a failed run's: told as one, of the list naming A
        // alone, with no finished result to hold: A's row says its fit failed.
        const QDir results(projects.firstFolder() + "/results");
        const QStringList written = results.entryList({"Result_*.dorv"}, QDir::Files);
        QCOMPARE(written.size(), 1);
        const QString exported = results.filePath(written.front());
        bool exportTold = false;
        for (const ModalRecord& box : boxes(driver)) {
            if (box.text.contains(QStringLiteral(" saved in:\n") + exported)) {
                exportTold = box.title == QStringLiteral("Analysis failed") && box.text.startsWith(failure);
            }
        }
        QVERIFY2(exportTold, qPrintable(RunsProbe::boxTexts(driver).join("\n---\n")));
        const std::map<std::string, SavedResult> exportedResults = resultsIn(exported);
        QCOMPARE(exportedResults.size(), std::size_t(1));
        QCOMPARE(exportedResults.count(kA), std::size_t(1));
        QCOMPARE(exportedResults.at(kA).status, FitStatus::Error);
        QVERIFY(std::isinf(exportedResults.at(kA).chi2));
        dorvane::InputConfig exportedConfig;
        exportedConfig.loadConfig(exported.toStdString());
        QCOMPARE(dorvane::sampleListOf(&exportedConfig), std::vector<std::string>{kA});
        QVERIFY(action(*window, "actionRun_Analysis")->isEnabled());
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUISampleDeletionQtTest)
#include "ApplicationGUISampleDeletionQtTest.moc"

// Unsaved work is never dropped without asking: opening another project (the
// Files menu, the recent projects, the command line), Clear Project and
// quitting ask first when the project has changes that are not in its file;
// a save never overwrites unseen what someone else wrote into that file; the
// run-end export lands in the result folder of the project that ran.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/analysis/ReportHold.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "config/InputConfig.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProjectFile.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::FitStatus;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Appends a line to the file as an editor or another program would; returns
// what the file then holds.
QByteArray editElsewhere(const QString& path, const char* line) {
    QFile file(path);
    if (file.open(QIODevice::Append)) file.write(line);
    file.close();
    return readAll(path);
}

// Sample and chi-square of every Finished row of the project file, in file order.
std::vector<std::pair<std::string, double>> finishedResultsIn(const QString& project) {
    dorvane::ProjectResults file = dorvane::readProjectFile(project.toStdString());
    std::vector<std::pair<std::string, double>> results;
    for (const dorvane::ResultRow& row : dorvane::projectResults(file)) {
        if (row.second.status == FitStatus::Finished) results.emplace_back(row.first, row.second.chi2);
    }
    return results;
}

// The demo map as the fitted project holds it: every point Finished with its chi-square.
std::vector<std::pair<std::string, double>> earlierResults(const std::vector<std::string>& samples) {
    std::vector<std::pair<std::string, double>> results;
    for (const std::string& sample : samples) results.emplace_back(sample, finishedEntry().chi2);
    return results;
}

// Ctrl+S on the sample list, as the user saves.
void pressSave(ApplicationGUI& window) {
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QListWidget* list = widget<QListWidget>(window, "listWidget_samples");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
}

// Aborts the run as the user does, while its fits are held: the hold lets go
// once the abort's wait turns the event loop.
void abortHeldRun(ApplicationGUI& window, BatchHold& hold) {
    QTimer::singleShot(0, &window, [&hold] { hold.release(); });
    action(window, "actionAbort_Analysis")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(statusLine(window).startsWith(QStringLiteral("Analysis aborted: ")), 120000);
}

int finishedRowsIn(const QString& project) {
    int finished = 0;
    for (const dorvane::ResultRow& row : dorvane::readProjectResults(
             project.toStdString(), {kDemoSamples.begin(), kDemoSamples.end()})) {
        if (row.second.status == FitStatus::Finished) ++finished;
    }
    return finished;
}

std::string analysisText(const QString& project, const char* key) {
    dorvane::InputConfig config;
    config.loadConfig(project.toStdString());
    const dorvane::SettingValue* value = config.analysis.getPtr(key);
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string();
}

std::size_t sampleCountIn(const QString& project) {
    dorvane::InputConfig config;
    config.loadConfig(project.toStdString());
    return std::get<std::vector<std::string>>(config.analysis.get("Sample_list")).size();
}

// The user's Run, up to its end.
void runWholeMap(ApplicationGUI& window) {
    action(window, "actionRun_Analysis")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(statusLine(window), QStringLiteral("Analysis finished."), 120000);
    QCOMPARE(shownResult(window, "Fit Status"), QStringLiteral("Finished"));
}

// Selects the first sample and deletes it with the Delete key.
void deleteFirstSample(ApplicationGUI& window) {
    QListWidget* list = widget<QListWidget>(window, "listWidget_samples");
    list->setFocus();
    list->setCurrentRow(0);
    ModalDriver driver;
    driver.pressNext(QMessageBox::Yes);
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(driver.allAnswered());
    QCOMPARE(list->count(), int(kDemoSamples.size()) - 1);
}

// Switches the positioning mode to "Batch" in the settings dialog and saves it there.
void changePositioningMode(ApplicationGUI& window) {
    ModalDriver driver;  // a refused Save would show its findings
    action(window, "actionDorvane_Settings")->trigger();
    auto* dialog = window.findChild<dorvane::SettingsDialog*>();
    QVERIFY(dialog != nullptr);
    dialog->findChild<QComboBox*>("Analysis.Positioning_mode")->setCurrentText("Batch");
    dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
    QVERIFY(driver.seen().empty());
    QVERIFY(!dialog->isVisible());
}

enum class Edit { RunResults, SampleList, Settings };
enum class Step { FilesOpen, RecentProject, CommandLine, ClearProject, Quit };
enum class Answer { Save, Discard, Cancel };

void applyEdit(ApplicationGUI& window, Edit edit) {
    switch (edit) {
    case Edit::RunResults:
        runWholeMap(window);
        break;
    case Edit::SampleList:
        deleteFirstSample(window);
        break;
    case Edit::Settings:
        changePositioningMode(window);
        break;
    }
}

// Whether the project file holds the edit.
bool fileHoldsEdit(const QString& project, Edit edit) {
    switch (edit) {
    case Edit::RunResults:
        return finishedRowsIn(project) == int(kDemoSamples.size());
    case Edit::SampleList:
        return sampleCountIn(project) == kDemoSamples.size() - 1;
    case Edit::Settings:
        return analysisText(project, "Positioning_mode") == "Batch";
    }
    return false;
}

// Queues the answer to the question about unsaved work. Opening asks with
// Save, Discard and Cancel; Clear Project and quitting keep their own
// question (Yes goes on, No stays) and gain Save.
void queueAnswer(ModalDriver& driver, Step step, Answer answer) {
    const bool ownQuestion = step == Step::ClearProject || step == Step::Quit;
    switch (answer) {
    case Answer::Save:
        driver.pressNext(QMessageBox::Save);
        break;
    case Answer::Discard:
        driver.pressNext(ownQuestion ? QMessageBox::Yes : QMessageBox::Discard);
        break;
    case Answer::Cancel:
        driver.pressNext(ownQuestion ? QMessageBox::No : QMessageBox::Cancel);
        break;
    }
}

// Takes the step as the user does, the answers queued in `driver`.
void takeStep(ApplicationGUI& window, Step step, const TwoProjects& projects, ModalDriver& driver) {
    switch (step) {
    case Step::FilesOpen:
        action(window, "actionOpen_File")->trigger();
        break;
    case Step::RecentProject: {
        QMenu* recent = action(window, "actionRecent_Project")->menu();
        QAction* entry = nullptr;
        for (QAction* item : recent->actions()) {
            if (item->text() == kSecondName) entry = item;
        }
        QVERIFY(entry != nullptr);
        entry->trigger();
        break;
    }
    case Step::CommandLine:
        // How start-up hands the project named on the command line to the window.
        window.openProjectLater(projects.second());
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), 60000);
        // The answer was taken inside the opening; let it run to its end.
        QCoreApplication::processEvents();
        break;
    case Step::ClearProject:
        action(window, "actionClear_Project")->trigger();
        break;
    case Step::Quit:
        window.close();
        break;
    }
}

struct UnsavedRow {
    const char* name;
    Edit edit;
    Step step;
    Answer answer;
};

const std::vector<UnsavedRow>& unsavedRows() {
    static const std::vector<UnsavedRow> rows{
        {"run results, Files > Open, Cancel", Edit::RunResults, Step::FilesOpen, Answer::Cancel},
        {"run results, Files > Open, Save", Edit::RunResults, Step::FilesOpen, Answer::Save},
        {"run results, Files > Open, Discard", Edit::RunResults, Step::FilesOpen, Answer::Discard},
        {"sample list, recent project, Cancel", Edit::SampleList, Step::RecentProject, Answer::Cancel},
        {"sample list, recent project, Save", Edit::SampleList, Step::RecentProject, Answer::Save},
        {"settings, command line, Cancel", Edit::Settings, Step::CommandLine, Answer::Cancel},
        {"settings, command line, Save", Edit::Settings, Step::CommandLine, Answer::Save},
        {"run results, Clear Project, No", Edit::RunResults, Step::ClearProject, Answer::Cancel},
        {"run results, Clear Project, Save", Edit::RunResults, Step::ClearProject, Answer::Save},
        {"settings, Clear Project, Yes", Edit::Settings, Step::ClearProject, Answer::Discard},
        {"run results, quit, No", Edit::RunResults, Step::Quit, Answer::Cancel},
        {"run results, quit, Save", Edit::RunResults, Step::Quit, Answer::Save},
        {"sample list, quit, Yes", Edit::SampleList, Step::Quit, Answer::Discard},
    };
    return rows;
}

}  // namespace

class ApplicationGUIUnsavedWorkQtTest : public QObject {
    Q_OBJECT

    QString m_startFolder;

private slots:
    void initTestCase() { m_startFolder = QDir::currentPath(); }

    void init() {
        QFile::remove(QString::fromStdString(ApplicationSettings::filePath()));
        // Opening a project makes its folder current; that of the last test is gone.
        QDir::setCurrent(m_startFolder);
    }

    void askedBeforeUnsavedWorkIsDropped_data() {
        QTest::addColumn<int>("row");
        for (std::size_t row = 0; row < unsavedRows().size(); ++row) {
            QTest::newRow(unsavedRows()[row].name) << static_cast<int>(row);
        }
    }

    void askedBeforeUnsavedWorkIsDropped() {
        QFETCH(int, row);
        const UnsavedRow& step = unsavedRows()[static_cast<std::size_t>(row)];
        TwoProjects projects;
        auto window = windowWithProject(projects.first(), {projects.second()});
        QCOMPARE(window->windowTitle(), kFirstName + " -- Dorvane");
        const QByteArray original = readAll(projects.first());
        applyEdit(*window, step.edit);
        const QStringList samplesAfterEdit = listedSamples(*window);

        ModalDriver driver;
        if (step.step == Step::FilesOpen) driver.chooseNextFile(projects.second());
        queueAnswer(driver, step.step, step.answer);
        takeStep(*window, step.step, projects, driver);
        QVERIFY(driver.allAnswered());

        // The question names what would be lost.
        const std::vector<ModalRecord> asked = boxes(driver);
        QVERIFY(!asked.empty());
        const QString what = step.edit == Edit::RunResults ? QStringLiteral("fit results")
                                                           : QStringLiteral("edited settings or sample list");
        const QString summary = "The project \"" + kFirstName + "\" has changes that are not saved: " + what + ".";
        switch (step.step) {
        case Step::Quit:
            QCOMPARE(asked.front().title, QStringLiteral("Exit or Stay"));
            QCOMPARE(asked.front().text, QStringLiteral("Are you sure you want to quit?"));
            QCOMPARE(asked.front().detail, summary + "\nSave saves them first; Yes quits without saving them.");
            break;
        case Step::ClearProject:
            QCOMPARE(asked.front().title, QStringLiteral("Clear Project"));
            QCOMPARE(asked.front().detail,
                     summary + "\nSave saves them first; Yes clears the project without saving them.");
            break;
        default:
            QCOMPARE(asked.front().title, QStringLiteral("Unsaved Changes"));
            QCOMPARE(asked.front().text, summary + "\nSave them before opening another project?");
            break;
        }

        if (step.answer == Answer::Save) {
            QVERIFY(fileHoldsEdit(projects.first(), step.edit));
        } else {
            QCOMPARE(readAll(projects.first()), original);
        }
        if (step.answer == Answer::Cancel) {
            // Everything as it was: the edited project, still unsaved, in a window still open.
            QVERIFY(window->isVisible());
            QCOMPARE(window->windowTitle().startsWith(kFirstName), true);
            QCOMPARE(listedSamples(*window), samplesAfterEdit);
            if (step.edit == Edit::RunResults) QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
            if (step.edit != Edit::RunResults) QVERIFY(window->windowTitle().contains(QChar(0x25C9)));
            return;
        }
        switch (step.step) {
        case Step::Quit:
            QVERIFY(!window->isVisible());
            break;
        case Step::ClearProject:
            QCOMPARE(window->windowTitle(), QStringLiteral("Untitled -- Dorvane"));
            QVERIFY(listedSamples(*window).isEmpty());
            break;
        default:
            QCOMPARE(window->windowTitle(), kSecondName + " -- Dorvane");
            QCOMPARE(listedSamples(*window).size(), 2);
            break;
        }
    }

    // Nothing unsaved: the steps go on as they always did.
    void nothingUnsavedAsksNothingMore() {
        TwoProjects projects;
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        driver.chooseNextFile(projects.second());
        action(*window, "actionOpen_File")->trigger();
        QVERIFY(driver.allAnswered());
        QVERIFY(boxes(driver).empty());
        QCOMPARE(window->windowTitle(), kSecondName + " -- Dorvane");

        driver.pressNext(QMessageBox::Yes);
        window->close();
        QVERIFY(driver.allAnswered());
        QCOMPARE(boxes(driver).size(), std::size_t(1));
        QCOMPARE(boxes(driver).front().title, QStringLiteral("Exit or Stay"));
        QVERIFY(boxes(driver).front().detail.isEmpty());
        QVERIFY(!window->isVisible());
    }

    // The results of a live session count as unsaved too. Open is offered
    // once Abort has ended the session; its Save then writes all of them.
    void liveSessionResultsAreSavedBeforeOpening() {
        TwoProjects projects;
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        driver.chooseNextFile(projects.firstFolder() + "/spectra");
        action(*window, "actionLive_Analysis")->trigger();
        QVERIFY(driver.allAnswered());
        QTRY_VERIFY_WITH_TIMEOUT(statusLine(*window) == QStringLiteral("Live analysis: waiting for new files...") &&
                                     shownResult(*window, "Fit Status") == QStringLiteral("Finished"),
                                 120000);
        QVERIFY(!action(*window, "actionOpen_File")->isEnabled());
        action(*window, "actionAbort_Analysis")->trigger();
        QTRY_VERIFY(action(*window, "actionOpen_File")->isEnabled());

        driver.chooseNextFile(projects.second());
        driver.pressNext(QMessageBox::Save);
        action(*window, "actionOpen_File")->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(boxes(driver).front().text, "The project \"" + kFirstName +
                                                 "\" has changes that are not saved: edited settings or sample "
                                                 "list, fit results.\nSave them before opening another project?");
        QCOMPARE(window->windowTitle(), kSecondName + " -- Dorvane");
        QVERIFY(finishedRowsIn(projects.first()) > 0);
        // The session is over: the run controls are back, Abort has nothing to end.
        QVERIFY(action(*window, "actionRun_Analysis")->isEnabled());
        QVERIFY(!action(*window, "actionAbort_Analysis")->isEnabled());
    }

    // A project without a file saves through Save As; cancelling that keeps
    // the window open with its work.
    void saveOfAnUntitledProjectGoesThroughSaveAs() {
        QTemporaryDir scratch;
        // The demo's settings in a window that has no project file yet.
        auto window = RunsProbe::demoWindow(scratch.path());
        window->show();
        changePositioningMode(*window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Untitled \u25C9 -- Dorvane"));

        ModalDriver driver;
        driver.pressNext(QMessageBox::Save);
        driver.answerNext([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        window->close();
        QVERIFY(driver.allAnswered());
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Untitled \u25C9 -- Dorvane"));

        const QString saved = scratch.path() + "/untitled.dorv";
        driver.pressNext(QMessageBox::Save);
        driver.chooseNextFile(saved);
        window->close();
        QVERIFY(driver.allAnswered());
        QVERIFY(!window->isVisible());
        QCOMPARE(analysisText(saved, "Positioning_mode"), std::string("Batch"));
    }

    // Quitting with Save while the map is being fitted: the run is aborted
    // first and its end completed, so that the file has every finished point,
    // also those whose refit the abort cut off.
    void quitWithSaveDuringARunKeepsEveryFinishedPoint() {
        ProjectOptions slowFits;
        slowFits.firstStageEvaluations = 1000000;
        slowFits.fitted = true;
        TwoProjects projects(slowFits);
        auto window = windowWithProject(projects.first());
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));

        // The refit queues every point: none of them is Finished until it ends.
        action(*window, "actionRun_Analysis")->trigger();
        QVERIFY(RunsProbe::running(*window));
        ModalDriver driver;
        driver.pressNext(QMessageBox::Save);
        window->close();
        QVERIFY(driver.allAnswered());
        QVERIFY(!window->isVisible());
        QCOMPARE(boxes(driver).size(), std::size_t(1));
        QCOMPARE(boxes(driver).front().text, QStringLiteral("Fits are still running. Are you sure you want to quit? "
                                                             "They will be aborted if you choose Yes."));
        QCOMPARE(finishedRowsIn(projects.first()), int(kDemoSamples.size()));
    }

    // Ctrl+S while the fitted map is being fitted again: each point still has
    // the result the user had (the one an abort gives back), and the file
    // keeps it. Once the abort has given them back, the window and the file agree.
    void saveDuringARefitKeepsTheEarlierResults() {
        ProjectOptions fitted;
        fitted.fitted = true;
        TwoProjects projects(fitted);
        auto window = windowWithProject(projects.first());
        BatchHold hold;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, 120000);
        QVERIFY(RunsProbe::running(*window));

        ModalDriver driver;
        pressSave(*window);
        QVERIFY(boxes(driver).empty());
        QCOMPARE(finishedResultsIn(projects.first()), earlierResults(kDemoSamples));
        QCOMPARE(window->windowTitle(), kFirstName + " -- Dorvane");

        abortHeldRun(*window, hold);
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
        QCOMPARE(statusLine(*window), QStringLiteral("Analysis aborted: 4 of 4 samples finished (100 %)."));
        QCOMPARE(finishedResultsIn(projects.first()), earlierResults(kDemoSamples));
        pressSave(*window);
        QCOMPARE(finishedResultsIn(projects.first()), earlierResults(kDemoSamples));
        QVERIFY(boxes(driver).empty());
    }

    // A point listed twice whose first fit of the run has finished while its
    // second goes on: Files > Save writes that first fit, and after Abort has
    // cut the second off the window shows it Finished with that result and
    // Save writes it again. The first fit's report is shown in a flush of its
    // own, or comes in one flush with the second fit's first report.
    void aPointListedTwiceKeepsItsFirstFitWhenItsSecondIsCutOff_data() {
        QTest::addColumn<bool>("flushBetween");
        QTest::newRow("first fit shown before the second reports") << true;
        QTest::newRow("both fits' reports in one flush") << false;
    }
    void aPointListedTwiceKeepsItsFirstFitWhenItsSecondIsCutOff() {
        QFETCH(bool, flushBetween);
        const std::string twice = kDemoSamples[0];
        ProjectOptions options;
        options.fitted = true;
        options.samples.push_back(twice);
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        QCOMPARE(widget<QComboBox>(*window, "comboBox")->currentText(), QStringLiteral("Fit Status"));
        QCOMPARE(widget<QListWidget>(*window, "listWidget_samples")->currentRow(), 0);
        QCOMPARE(statusDots(*window, "Finished"), 5);

        // The one worker fits the list in order; it is held at its first
        // batch while the hold of its reports is put in.
        BatchHold batches;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(batches.entered() > 0, 120000);
        ReportHold reports(RunsProbe::progressCallback(*window));
        const auto shownAfterFlush = [&window](const QString& status) {
            RunsProbe::fireFlushTimer(*window);
            return shownResult(*window, "Fit Status") == status;
        };
        if (flushBetween) {
            reports.holdAfter({{twice, FitStatus::Finished}});
            batches.release();
            QVERIFY(reports.waitUntilHeld());
            QTRY_VERIFY_WITH_TIMEOUT(shownAfterFlush(QStringLiteral("Finished")), 120000);
            reports.holdAfter({{twice, FitStatus::Running}});
        } else {
            reports.holdAfter({{twice, FitStatus::Finished}, {twice, FitStatus::Running}});
            batches.release();
        }
        // Waited for without turning the event loop: what the fits reported
        // meanwhile reaches the window at once.
        QVERIFY(reports.waitUntilHeld());
        QTRY_VERIFY_WITH_TIMEOUT(shownAfterFlush(QStringLiteral("Running")), 120000);
        QCOMPARE(statusDots(*window, "Running"), 2);

        const double firstFit = reports.chi2(twice, FitStatus::Finished);
        QVERIFY(std::isfinite(firstFit));
        QVERIFY(firstFit != finishedEntry().chi2);
        std::vector<std::pair<std::string, double>> held;
        for (const std::string& sample : options.samples) {
            held.emplace_back(sample, sample == twice ? firstFit : RunsProbe::entry(*window, sample)->chi2);
        }
        ModalDriver driver;
        action(*window, "actionSave")->trigger();
        QVERIFY(boxes(driver).empty());
        QCOMPARE(finishedResultsIn(projects.first()), held);

        QTimer::singleShot(0, window.get(), [&reports] { reports.release(); });
        action(*window, "actionAbort_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(statusLine(*window).startsWith(QStringLiteral("Analysis aborted: ")), 120000);
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
        QCOMPARE(shownResult(*window, QStringLiteral("χ²")), QString::number(firstFit, 'g', 6));
        QCOMPARE(statusDots(*window, "Aborted"), 0);
        QCOMPARE(statusDots(*window, "Finished"), 5);
        QCOMPARE(finishedResultsIn(projects.first()), held);
        action(*window, "actionSave")->trigger();
        QCOMPARE(finishedResultsIn(projects.first()), held);
        QVERIFY(boxes(driver).empty());
    }

    // A point deleted during a run, queued or in its fit, stays deleted: its
    // fit's report is dropped, and no save writes a result for it.
    void aPointDeletedDuringARunStaysDeleted_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("queued") << 2;
        QTest::newRow("in its fit") << 0;
    }
    void aPointDeletedDuringARunStaysDeleted() {
        QFETCH(int, row);
        ProjectOptions fitted;
        fitted.fitted = true;
        TwoProjects projects(fitted);
        auto window = windowWithProject(projects.first());
        BatchHold hold;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, 120000);

        const std::string deleted = kDemoSamples[static_cast<std::size_t>(row)];
        QListWidget* list = widget<QListWidget>(*window, "listWidget_samples");
        list->setFocus();
        list->setCurrentRow(row);
        ModalDriver driver;
        driver.pressNext(QMessageBox::Yes);
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(driver.allAnswered());
        QCOMPARE(boxes(driver).front().text, "Delete sample \"" + QString::fromStdString(deleted) + "\"?");
        std::vector<std::string> kept = kDemoSamples;
        kept.erase(kept.begin() + row);

        // Saved during the run: the others' earlier results, none for the deleted point.
        pressSave(*window);
        QCOMPARE(finishedResultsIn(projects.first()), earlierResults(kept));

        hold.release();
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Analysis finished."), 120000);
        QVERIFY(!RunsProbe::status(*window, deleted));
        QCOMPARE(listedSamples(*window).size(), int(kept.size()));
        QVERIFY(!listedSamples(*window).contains(QString::fromStdString(deleted)));
        pressSave(*window);
        std::vector<std::string> written;
        for (const auto& [sample, chi2] : finishedResultsIn(projects.first())) written.push_back(sample);
        QCOMPARE(written, kept);
        QCOMPARE(sampleCountIn(projects.first()), kept.size());
    }

    // A Save from the question that the changed-on-disk check cancels
    // cancels the opening too.
    void aCancelledSaveCancelsTheOpening() {
        TwoProjects projects;
        auto window = windowWithProject(projects.first());
        deleteFirstSample(*window);
        const QByteArray onDisk = editElsewhere(projects.first(), "# edited elsewhere\n");

        ModalDriver driver;
        driver.chooseNextFile(projects.second());
        driver.pressNext(QMessageBox::Save);
        driver.pressNext(QMessageBox::Cancel);
        action(*window, "actionOpen_File")->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(boxes(driver).back().title, QStringLiteral("Project Changed on Disk"));
        QCOMPARE(readAll(projects.first()), onDisk);
        QCOMPARE(window->windowTitle(), kFirstName + " \u25C9 -- Dorvane");
        QCOMPARE(listedSamples(*window).size(), int(kDemoSamples.size()) - 1);
    }

    // Two windows on one project: the second Save notices the first one's.
    void aSaveDoesNotOverwriteAnotherWindowsSaveUnseen() {
        TwoProjects projects;
        auto first = windowWithProject(projects.first());
        auto second = windowWithProject(projects.first());
        runWholeMap(*second);
        {
            ModalDriver driver;
            action(*second, "actionSave")->trigger();
            QVERIFY(boxes(driver).empty());  // its own file, unchanged since it opened it
        }
        const QByteArray secondsSave = readAll(projects.first());
        QCOMPARE(finishedRowsIn(projects.first()), int(kDemoSamples.size()));

        deleteFirstSample(*first);
        ModalDriver driver;
        driver.pressNext(QMessageBox::Cancel);
        action(*first, "actionSave")->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(boxes(driver).size(), std::size_t(1));
        QCOMPARE(boxes(driver).front().title, QStringLiteral("Project Changed on Disk"));
        QCOMPARE(boxes(driver).front().text,
                 "The project file\n" + projects.first() +
                     "\nwas changed by another window or program since this window opened or last saved it.\n"
                     "Overwrite it? What the other side wrote into it will be lost.");
        QCOMPARE(readAll(projects.first()), secondsSave);
        QCOMPARE(first->windowTitle(), kFirstName + " \u25C9 -- Dorvane");

        driver.pressNextButtonText(QStringLiteral("Overwrite"));
        action(*first, "actionSave")->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(sampleCountIn(projects.first()), kDemoSamples.size() - 1);
        QCOMPARE(first->windowTitle(), kFirstName + " -- Dorvane");

        // Once written, the file is this window's own again: no question.
        driver.clearSeen();
        changePositioningMode(*first);
        action(*first, "actionSave")->trigger();
        QVERIFY(boxes(driver).empty());
        QCOMPARE(analysisText(projects.first(), "Positioning_mode"), std::string("Batch"));
    }

    // An edit made in an editor while the project is open is not lost by Save unasked.
    void anEditOnDiskIsNotDroppedUnasked() {
        TwoProjects projects;
        auto window = windowWithProject(projects.first());
        changePositioningMode(*window);
        const QByteArray onDisk = editElsewhere(projects.first(), "# a note written in an editor\n");

        ModalDriver driver;
        action(*window, "actionSave")->trigger();  // unanswered: the box's default, Cancel
        QCOMPARE(boxes(driver).size(), std::size_t(1));
        QCOMPARE(boxes(driver).front().title, QStringLiteral("Project Changed on Disk"));
        QCOMPARE(readAll(projects.first()), onDisk);
    }

    // The run-end export is written by a pool thread, maybe after the user
    // has opened another project and so moved the current folder: the files
    // still go to the result folder of the project that ran.
    void runEndExportStaysInTheProjectsResultFolder() {
        ProjectOptions exporting;
        exporting.exportDorv = true;
        TwoProjects projects(exporting);
        auto window = windowWithProject(projects.first());
        QThreadPool* pool = QThreadPool::globalInstance();
        QSemaphore release;
        const int blockers = pool->maxThreadCount();
        for (int task = 0; task < blockers; ++task) pool->start([&release] { release.acquire(); });

        ModalDriver driver;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Exporting results..."), 120000);
        driver.chooseNextFile(projects.second());
        driver.pressNext(QMessageBox::Discard);
        action(*window, "actionOpen_File")->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(window->windowTitle(), kSecondName + " -- Dorvane");
        QCOMPARE(statusLine(*window), QStringLiteral("Ready."));
        release.release(blockers);

        // The box names the files; the status line is the new project's.
        QTRY_VERIFY_WITH_TIMEOUT(!boxes(driver).empty() && boxes(driver).back().title == "Analysis finished", 120000);
        QVERIFY(boxes(driver).back().text.contains(projects.firstFolder() + "/results/Result_"));
        QCOMPARE(statusLine(*window), QStringLiteral("Ready."));
        const QStringList written = QDir(projects.firstFolder() + "/results").entryList({"Result_*.dorv"});
        QCOMPARE(written.size(), 1);
        QVERIFY(!QDir(projects.secondFolder() + "/results").exists());
        // Its relative paths resolve from where it was written, to the first project's spectra.
        const QString exported = projects.firstFolder() + "/results/" + written.front();
        QCOMPARE(QDir::cleanPath(projects.firstFolder() + "/results/" +
                                 QString::fromStdString(analysisText(exported, "Spectrum_dir"))),
                 QDir::cleanPath(projects.firstFolder() + "/spectra"));
        QCOMPARE(finishedRowsIn(exported), int(kDemoSamples.size()));
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIUnsavedWorkQtTest)
#include "ApplicationGUIUnsavedWorkQtTest.moc"

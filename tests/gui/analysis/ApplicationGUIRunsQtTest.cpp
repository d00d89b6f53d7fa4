#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"

#include "config/SettingIBAMethod.h"
#include "config/SettingTable.h"
#include "gui/shell/ApplicationSettings.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

using dorvane::ApplicationGUI;
using dorvane::ApplicationGUIRunsProbe;
using dorvane::FitStatus;
using dorvane::guitest::ModalDriver;
using Probe = ApplicationGUIRunsProbe;
using dorvane::guitest::BatchHold;

namespace {

const std::string kA = "Demo_0_X_0_Y";
const std::string kB = "Demo_500_X_0_Y";
const std::string kC = "Demo_0_X_500_Y";
const std::string kD = "Demo_500_X_500_Y";

dorvane::ResultUpdate finishedReport(const std::string& sample, double chi2) {
    dorvane::ResultUpdate update;
    update.sample = sample;
    update.chi2 = chi2;
    update.status = FitStatus::Finished;
    return update;
}

}  // namespace

class ApplicationGUIRunsQtTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ApplicationGUI> makeWindow() { return Probe::demoWindow(m_folder.path()); }

    template <typename T>
    T* widget(ApplicationGUI& window, const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }

    // The bar shows the share of the list that is Finished, after any end.
    void verifyControlsAfterRun(ApplicationGUI& window, int percent = 100) {
        QVERIFY(widget<QAction>(window, "actionRun_Analysis")->isEnabled());
        QVERIFY(widget<QAction>(window, "actionClear_Project")->isEnabled());
        QVERIFY(!widget<QAction>(window, "actionAbort_Analysis")->isEnabled());
        QCOMPARE(widget<QListWidget>(window, "listWidget_samples")->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(widget<QProgressBar>(window, "progressBar")->value(), percent);
    }

    // Aborts while fits are held in the Dummy simulator; the hold lets go
    // once the abort's wait turns the event loop.
    void abortWhileHeld(ApplicationGUI& window, BatchHold& hold) {
        QTimer::singleShot(0, &window, [&hold] { hold.release(); });
        window.abortAnalysis();
        QVERIFY(!Probe::solver(window));
        QVERIFY(Probe::waitForRunEnd(window));
    }

    // The demo map has four samples; an abort shows how many are finished.
    void verifyAbortedRun(ApplicationGUI& window, const ModalDriver& driver, int finished, int percent) {
        QCOMPARE(widget<QLabel>(window, "statusText")->text(),
                 QStringLiteral("Analysis aborted: %1 of 4 samples finished (%2 %).").arg(finished).arg(percent));
        verifyControlsAfterRun(window, percent);
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    QTemporaryDir m_folder;

private slots:
    void aFinishedRunWritesItsResultProjectOnce() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::config(*window).analysis.set({{"Export_dorv", true}}, false);
        widget<QAction>(*window, "actionRun_Analysis")->trigger();
        QVERIFY(Probe::waitForRunEnd(*window));
        const QDir results(m_folder.path() + "/results");
        // The export runs on a worker task; its notice box marks its end.
        QTRY_VERIFY_WITH_TIMEOUT(!driver.seen().empty(), 120000);
        QCOMPARE(results.entryList({"Result_*.dorv"}, QDir::Files).size(), 1);
        QCOMPARE(Probe::endOfRunExports(*window), 1);
    }

    void runToCompletion() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::store(*window, kA, FitStatus::Finished, 99.0);
        Probe::store(*window, kB, FitStatus::Aborted, 99.0);
        widget<QListWidget>(*window, "listWidget_samples")->setCurrentRow(3);

        widget<QAction>(*window, "actionRun_Analysis")->trigger();
        QVERIFY(Probe::running(*window));
        // 50 evaluations per method, two methods, plus the final spectra.
        QCOMPARE(Probe::evalsEstimate(*window), std::uint64_t(131));
        QCOMPARE(*Probe::status(*window, kA), FitStatus::InQueue);
        QCOMPARE(*Probe::status(*window, kB), FitStatus::InQueue);
        QVERIFY(!Probe::status(*window, kC));
        QCOMPARE(widget<QLabel>(*window, "statusText")->text(), QStringLiteral("Analysis is running..."));
        QVERIFY(!widget<QAction>(*window, "actionRun_Analysis")->isEnabled());
        QVERIFY(widget<QAction>(*window, "actionAbort_Analysis")->isEnabled());
        QCOMPARE(widget<QListWidget>(*window, "listWidget_samples")->contextMenuPolicy(), Qt::NoContextMenu);
        const int exportsBefore = Probe::endOfRunExports(*window);

        QVERIFY(Probe::waitForRunEnd(*window));
        for (const std::string& sample : {kA, kB, kC, kD}) QCOMPARE(*Probe::status(*window, sample), FitStatus::Finished);
        QVERIFY(Probe::entry(*window, kA)->chi2 < 99.0 || Probe::entry(*window, kA)->evalCount > 0);
        QCOMPARE(widget<QLabel>(*window, "statusText")->text(), QStringLiteral("Analysis finished."));
        QCOMPARE(widget<QLabel>(*window, "label_eta")->text(), QStringLiteral(" 0 h"));
        QCOMPARE(widget<QProgressBar>(*window, "progressBar")->value(), 100);
        QCOMPARE(Probe::finishedSamples(*window), 4);
        verifyControlsAfterRun(*window);
        QCOMPARE(Probe::endOfRunExports(*window), exportsBefore + 1);
        QVERIFY(Probe::solver(*window));
        QVERIFY(!Probe::flushTimerActive(*window));
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    // The first sample is held in its first evaluation while the others are
    // queued behind it on the one parallel solver; the abort asks the solver
    // to stop before it first turns the event loop, where the hold lets go.
    void abortMidRunRestoresQueuedStatuses() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::store(*window, kA, FitStatus::Finished);
        Probe::store(*window, kB, FitStatus::Finished);
        Probe::store(*window, kC, FitStatus::Aborted);
        widget<QListWidget>(*window, "listWidget_samples")->setCurrentRow(1);
        // The point shown gets its spectra from its result on the pool; the
        // hold is for the run's batches alone.
        QTRY_VERIFY_WITH_TIMEOUT(Probe::cachedSimulatedSpectra(*window, kB), 120000);
        BatchHold hold;

        Probe::startRun(*window, {kA, kB, kC, kD});
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, 120000);
        QCOMPARE(hold.entered(), 1);
        QCOMPARE(*Probe::status(*window, kA), FitStatus::InQueue);
        abortWhileHeld(*window, hold);
        if (QTest::currentTestFailed()) return;

        QCOMPARE(*Probe::status(*window, kA), FitStatus::Finished);  // cut off in its fit: restored
        QCOMPARE(*Probe::status(*window, kB), FitStatus::Finished);  // queued: restored
        QCOMPARE(*Probe::status(*window, kC), FitStatus::InQueue);   // was not Finished
        QVERIFY(!Probe::status(*window, kD));                         // had no entry
        verifyAbortedRun(*window, driver, 2, 50);
    }

    // Running a finished sample again and aborting its fit keeps the earlier
    // result (values, spectra and all), while a sample fitted for the first
    // time is cut off as Aborted. Both fits are held in their first
    // evaluation on two parallel solvers when the abort comes.
    void abortedRefitKeepsTheEarlierResult() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::loadDemo(*window, m_folder.path(), 2);
        dorvane::ResultEntry earlier;
        earlier.status = FitStatus::Finished;
        earlier.chi2 = 1.25;
        earlier.evalCount = 77;
        earlier.breakdown = {{"RBS", 1.0}, {"ERDA", 0.25}};
        earlier.parameters = {{"Thickness_1", 321.0}};
        Probe::repository(*window).addOrUpdate(kA, earlier);
        // The point shown has no result: no spectra of kA are worked out
        // for the viewer beside the run.
        auto* samples = widget<QListWidget>(*window, "listWidget_samples");
        samples->setCurrentRow(1);
        QCOMPARE(samples->currentItem()->text(), QString::fromStdString(kB));
        BatchHold hold;

        Probe::startRun(*window, {kA, kB});
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() == 2, 120000);
        abortWhileHeld(*window, hold);
        if (QTest::currentTestFailed()) return;

        const auto restored = Probe::entry(*window, kA);
        QCOMPARE(restored->status, FitStatus::Finished);
        QCOMPARE(restored->chi2, 1.25);
        QCOMPARE(restored->evalCount, std::uint64_t(77));
        QCOMPARE(restored->parameters, earlier.parameters);
        QCOMPARE(restored->breakdown, earlier.breakdown);
        QVERIFY(!Probe::cachedSimulatedSpectra(*window, kA));  // none before the run: no partial ones now
        QCOMPARE(*Probe::status(*window, kB), FitStatus::Aborted);
        samples->setCurrentRow(0);
        // Shown, the restored result has its spectra made of its own values.
        QTRY_VERIFY_WITH_TIMEOUT(Probe::cachedSimulatedSpectra(*window, kA), 120000);
        auto* table = widget<QTableWidget>(*window, "tableWidget_2");
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("1.25"));
        QCOMPARE(table->item(table->rowCount() - 2, 1)->text(), QStringLiteral("Finished"));
        verifyAbortedRun(*window, driver, 1, 25);
    }

    // Statuses change by replacing entries: a snapshot taken before keeps
    // what it saw.
    void statusChangesReplaceStoredEntries() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::store(*window, kA, FitStatus::Finished);
        const auto before = Probe::repository(*window).snapshot();
        const auto entryBefore = Probe::entry(*window, kA);
        Probe::startRun(*window, {kA});
        QCOMPARE(*Probe::status(*window, kA), FitStatus::InQueue);
        QCOMPARE(before->at(kA)->status, FitStatus::Finished);
        QCOMPARE(entryBefore->status, FitStatus::Finished);
        QVERIFY(Probe::entry(*window, kA) != entryBefore);
        QVERIFY(Probe::waitForRunEnd(*window));
    }

    void resumeRunsOnlyUnfinishedAndReusesTheSolver() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::config(*window).analysis.set({{"Restart_mode", std::string("Resume")}}, false);
        Probe::store(*window, kA, FitStatus::Finished);
        Probe::store(*window, kC, FitStatus::Finished);
        Probe::store(*window, kD, FitStatus::Error);
        QCOMPARE(window->selectSamplesForRun(), (std::vector<std::string>{kB, kD}));

        window->runAnalysis();
        QVERIFY(Probe::waitForRunEnd(*window));
        QCOMPARE(Probe::entry(*window, kA)->evalCount, std::uint64_t(0));  // not refitted
        QCOMPARE(*Probe::status(*window, kB), FitStatus::Finished);
        const dorvane::BatchIBASolver* first = Probe::solver(*window);
        QVERIFY(first);
        QVERIFY(window->selectSamplesForRun().empty());
        window->runAnalysis();
        // Every point is fitted: nothing went wrong, and no box asks to be closed.
        QCOMPARE(Probe::boxTexts(driver), QStringList());
        QCOMPARE(widget<QLabel>(*window, "statusText")->text(),
                 QStringLiteral("Nothing to fit: every sample point is Finished. Restart mode \"New\" fits them again."));

        // Only the sample list differs: the same solver fits again.
        Probe::config(*window).analysis.set(
            {{"Sample_list", std::vector<std::string>{kA, kB}}, {"Number_of_samples", std::int64_t{2}}}, false);
        Probe::startRun(*window, {kA});
        QCOMPARE(Probe::solver(*window), first);
        QVERIFY(Probe::waitForRunEnd(*window));

        Probe::config(*window).fit.set({{"MaxEvals", std::vector<std::int64_t>{30, 10}}}, false);
        Probe::startRun(*window, {kA});
        QVERIFY(Probe::solver(*window) != first);
        QVERIFY(Probe::waitForRunEnd(*window));
    }

    // A run started while the previous run's completion is still queued:
    // the old thread is joined before its solver is replaced, and the stale
    // completion does not end the new run.
    void newRunWhilePreviousCompletionIsQueued() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::startRun(*window, {kA});
        QVERIFY(Probe::waitForWorkerDone(*window));
        Probe::config(*window).fit.set({{"MaxEvals", std::vector<std::int64_t>{30, 10}}}, false);
        // The previous run's completion never ran, so the run state is still set.
        Probe::forceRunEnded(*window);
        Probe::startRun(*window, {kB});
        QVERIFY(Probe::running(*window));
        QVERIFY(Probe::waitForRunEnd(*window));
        QCOMPARE(*Probe::status(*window, kB), FitStatus::Finished);
        QCOMPARE(widget<QLabel>(*window, "statusText")->text(), QStringLiteral("Analysis finished."));
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    void failedBatchIsReportedAndControlsComeBack() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::startRun(*window, {kA});
        QVERIFY(Probe::waitForWorkerDone(*window));
        Probe::finishWith(*window, "solver exploded");
        QCOMPARE(Probe::boxTexts(driver), QStringList{"Analysis failed: solver exploded"});
        QCOMPARE(widget<QLabel>(*window, "statusText")->text(), QStringLiteral("Analysis finished."));
        QVERIFY(!Probe::running(*window));
        QCOMPARE(*Probe::status(*window, kA), FitStatus::Finished);
        verifyControlsAfterRun(*window, 25);  // one point of the four is Finished
        QVERIFY(Probe::waitForRunEnd(*window));  // the real completion is dropped
        QCOMPARE(Probe::boxTexts(driver).size(), 1);
    }

    // A setting the optimiser refuses (from a project file) failed every
    // point after its budget: Run refuses it before anything runs, with the
    // optimiser's words, as Save does. A run whose every point fails (regions
    // of interest beyond every spectrum) says so, not "finished".
    void aRunWhoseEveryPointFailedSaysSo() {
        ModalDriver driver;
        auto window = makeWindow();
        auto arrde = std::make_shared<dorvane::SettingTable>();
        arrde->map["population_size"] = std::int64_t{-5};
        auto methods = std::make_shared<dorvane::SettingTable>();
        methods->map["ARRDE"] = arrde;
        QVERIFY(!Probe::config(*window).optimizer.set({{"Methods", methods}}, false).hasErrors());
        Probe::startRun(*window, {kA, kB});
        QVERIFY(!Probe::running(*window));
        QCOMPARE(Probe::boxTexts(driver), QStringList{"Validation: [Error] Optimizer.Methods.ARRDE: population_size of "
                                                      "ARRDE must be 0 (standard size) or at least 4, not -5."});
        QVERIFY(!Probe::status(*window, kA));
        arrde->map["population_size"] = std::int64_t{0};
        QVERIFY(!Probe::config(*window).optimizer.set({{"Methods", methods}}, false).hasErrors());

        // Regions of interest beyond the end of every spectrum fail each point.
        auto& config = Probe::config(*window);
        auto iba = std::get<std::shared_ptr<dorvane::SettingTable>>(config.iba.get("Methods"));
        std::map<std::string, dorvane::MethodSettingValue> regions;
        for (auto& [name, method] : iba->map) {
            auto& settings = std::get<dorvane::SettingIBAMethod>(method);
            regions[name] = settings.map["ROIs"];
            settings.map["ROIs"] = std::vector<std::vector<double>>{{5000.0, 6000.0, 1.0}};
        }
        driver.clearSeen();
        Probe::startRun(*window, {kA, kB});
        QVERIFY(Probe::waitForRunEnd(*window));
        QCOMPARE(*Probe::status(*window, kA), FitStatus::Error);
        const QString failure = QStringLiteral("Analysis failed: every one of the 2 sample points ended in Error.");
        QCOMPARE(Probe::boxTexts(driver),
                 QStringList{"Analysis failed: " + failure + "\nThe Message view shows the reason for each point."});
        QCOMPARE(widget<QLabel>(*window, "statusText")->text(), failure);
        verifyControlsAfterRun(*window, 0);

        // One point that fits makes it an ordinary run again.
        for (auto& [name, method] : iba->map) std::get<dorvane::SettingIBAMethod>(method).map["ROIs"] = regions[name];
        driver.clearSeen();
        Probe::startRun(*window, {kA});
        QVERIFY(Probe::waitForRunEnd(*window));
        QCOMPARE(widget<QLabel>(*window, "statusText")->text(), QStringLiteral("Analysis finished."));
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    // An empty reference file ran the SIMNRA methods on the engine's defaults:
    // every point "Finished" with a chi-square of nothing the user set up.
    // Now the run fails and the console names the method and the file, also
    // for a project that asks for no verbose output.
    void anEmptyReferenceFileFailsTheRunNamingMethodAndFile() {
        ModalDriver driver;
        auto window = makeWindow();
        const QString reference = m_folder.path() + "/empty-reference.toml";
        QFile empty(reference);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        auto& config = Probe::config(*window);
        auto methods = std::get<std::shared_ptr<dorvane::SettingTable>>(config.iba.get("Methods"));
        for (auto& [name, method] : methods->map) {
            auto& settings = std::get<dorvane::SettingIBAMethod>(method);
            settings.map["Simulator"] = std::string("SIMNRA");
            settings.map["Reference_file"] = reference.toStdString();
        }
        QVERIFY(!config.iba.set({{"Methods", methods}}, false).hasErrors());
        QVERIFY(!config.fit.set({{"Verbose", false}}, false).hasErrors());
        auto* console = widget<QTextEdit>(*window, "textEdit_status");
        console->clear();

        widget<QAction>(*window, "actionRun_Analysis")->trigger();
        QVERIFY(Probe::waitForRunEnd(*window));
        for (const std::string& sample : {kA, kB, kC, kD}) QCOMPARE(*Probe::status(*window, sample), FitStatus::Error);
        const QString failure = QStringLiteral("Analysis failed: every one of the 4 sample points ended in Error.");
        QCOMPARE(Probe::boxTexts(driver),
                 QStringList{"Analysis failed: " + failure + "\nThe Message view shows the reason for each point."});
        QCoreApplication::processEvents();
        const QString log = console->toPlainText();
        QVERIFY2(log.contains(QRegularExpression("\\[BatchIBASolver\\] Method (NRA|RBS): SIMNRA: reference file '" +
                                                 QRegularExpression::escape(reference) +
                                                 "' is refused: it holds no simulation setup")),
                 qPrintable(log));
    }

    // Names the run cannot fit stop it before it starts, each with what is
    // wrong and what mends it: a parameter that names nothing in the model
    // (a misspelt element, the thickness of a layer the project does not
    // have) with the known names of its kind, and a parameter listed twice,
    // which "Refresh from Config" mends; a link named as a parameter (its
    // value took the parameter's place in the results), links holding links
    // and a link holding a name the model lacks, which only a change of the
    // link mends, named as links.
    void parameterNamesTheRunCannotFitAreRefusedWithTheNames() {
        const QString refresh = "Analysis.Parameters does not match the current model.\n"
                                "Please open Settings > Dorvane Settings, Fit, and click \"Refresh from Config\".\n";
        const QString onlyParameters = " is a link, not a parameter; a link holds parameters only";
        const struct {
            const char* title;
            std::vector<dorvane::ParameterEntry> entries;
            std::vector<dorvane::ParameterConstraint> links;
            QString text;
        } cases[] = {
            {"names that name nothing",
             {{"Cons_1_Gold", 0.5, 0.0, 1.0, "FREE"}, {"Thickness_3", 100.0, 10.0, 200.0, "FIXED"}},
             {},
             refresh +
                 "[Error] Analysis.Parameters: Unknown parameter 'Cons_1_Gold': the model has no parameter of this "
                 "name; layer 1 has no entry Gold, its composition being \"Ti:0.3,O:0.6\"; known names of this "
                 "kind: Cons_1_O, Cons_1_Ti, Cons_2_Si.\n"
                 "[Error] Analysis.Parameters: Unknown parameter 'Thickness_3': the model has no parameter of this "
                 "name; known names of this kind: Thickness_1, Thickness_2."},
            {"a parameter listed twice and a link named as a parameter",
             {{"Thickness_1", 1800.0, 100.0, 2000.0, "FIXED"}},
             {{"Thickness_2", {"Cons_2_Si"}, {1.0}, 0.22, 0.0, 1.0, "FREE"}},
             refresh +
                 "Analysis.Parameter_constraints: the link Thickness_2 cannot be fitted as it is, and \"Refresh from "
                 "Config\" leaves links as they are.\n"
                 "Please change it in the Parameter Links table (Settings > Dorvane Settings, Fit).\n"
                 "[Error] Analysis.Parameters: Parameter 'Thickness_1' is listed more than once; each parameter "
                 "needs one entry.\n"
                 "[Error] Analysis.Parameter_constraints: Constraint Thickness_2: the link has the name of the "
                 "parameter 'Thickness_2'; a link needs a name of its own."},
            {"two links holding each other",
             {},
             {{"A", {"B"}, {1.0}, 0.5, 0.0, 1.0, "FIXED"}, {"B", {"A"}, {1.0}, 0.5, 0.0, 1.0, "FIXED"}},
             "Analysis.Parameter_constraints: the links A and B cannot be fitted as they are, and \"Refresh from "
             "Config\" leaves links as they are.\n"
             "Please change them in the Parameter Links table (Settings > Dorvane Settings, Fit).\n"
             "[Error] Analysis.Parameter_constraints: Constraint A: 'B'" + onlyParameters +
                 ", and A to B to A is a cycle.\n"
                 "[Error] Analysis.Parameter_constraints: Constraint B: 'A'" + onlyParameters +
                 ", and B to A to B is a cycle."},
            {"a link holding a link",
             {},
             {{"Oxide", {"TiO2"}, {1.0}, 0.5, 0.0, 1.0, "FIXED"}},
             "Analysis.Parameter_constraints: the link Oxide cannot be fitted as it is, and \"Refresh from "
             "Config\" leaves links as they are.\n"
             "Please change it in the Parameter Links table (Settings > Dorvane Settings, Fit).\n"
             "[Error] Analysis.Parameter_constraints: Constraint Oxide: 'TiO2'" + onlyParameters + "."},
            {"a link holding a name the model lacks",
             {},
             {{"Gold", {"Cons_1_Au"}, {1.0}, 0.5, 0.0, 1.0, "FIXED"}},
             "Analysis.Parameter_constraints: the link Gold cannot be fitted as it is, and \"Refresh from "
             "Config\" leaves links as they are.\n"
             "Please change it in the Parameter Links table (Settings > Dorvane Settings, Fit).\n"
             "[Error] Analysis.Parameter_constraints: Constraint Gold: Unknown parameter 'Cons_1_Au': the model "
             "has no parameter of this name; layer 1 has no entry Au, its composition being \"Ti:0.3,O:0.6\"; known "
             "names of this kind: Cons_1_O, Cons_1_Ti, Cons_2_Si."},
        };
        for (const auto& c : cases) {
            ModalDriver driver;
            auto window = makeWindow();
            auto& analysis = Probe::config(*window).analysis;
            auto entries = std::get<std::vector<dorvane::ParameterEntry>>(analysis.get("Parameters"));
            entries.insert(entries.end(), c.entries.begin(), c.entries.end());
            auto links = std::get<std::vector<dorvane::ParameterConstraint>>(analysis.get("Parameter_constraints"));
            links.insert(links.end(), c.links.begin(), c.links.end());
            QVERIFY2(!analysis.set({{"Parameters", entries}, {"Parameter_constraints", links}}, false).hasErrors(),
                     c.title);

            widget<QAction>(*window, "actionRun_Analysis")->trigger();
            QCOMPARE(Probe::boxTexts(driver), QStringList{"Invalid config: " + c.text});
            QVERIFY2(!Probe::running(*window), c.title);
            QVERIFY2(widget<QAction>(*window, "actionRun_Analysis")->isEnabled(), c.title);
            QVERIFY2(!widget<QAction>(*window, "actionAbort_Analysis")->isEnabled(), c.title);
            QVERIFY2(widget<QLabel>(*window, "statusText")->text() != QStringLiteral("Analysis is running..."), c.title);
        }
    }

    // The box that refuses a run for its names lists every finding as the
    // other doors do, a warning of the sections beside the errors (a sample
    // count that is not its list's), each with its level and key.
    void aRunRefusedForItsNamesListsItsWarningsToo() {
        ModalDriver driver;
        auto window = makeWindow();
        auto& analysis = Probe::config(*window).analysis;
        auto entries = std::get<std::vector<dorvane::ParameterEntry>>(analysis.get("Parameters"));
        entries.push_back({"Thickness_3", 100.0, 10.0, 200.0, "FIXED"});
        QVERIFY(!analysis.set({{"Parameters", entries}}, false).hasErrors());
        const auto listed = std::get<std::vector<std::string>>(analysis.get("Sample_list")).size();
        analysis.set({{"Number_of_samples", static_cast<std::int64_t>(listed + 3)}}, false);

        widget<QAction>(*window, "actionRun_Analysis")->trigger();
        QCOMPARE(Probe::boxTexts(driver),
                 QStringList{"Invalid config: Analysis.Parameters does not match the current model.\n"
                             "Please open Settings > Dorvane Settings, Fit, and click \"Refresh from Config\".\n"
                             "[Warning] Analysis.Sample_list: Sample_list size does not match Number_of_samples.\n"
                             "[Error] Analysis.Parameters: Unknown parameter 'Thickness_3': the model has no parameter "
                             "of this name; known names of this kind: Thickness_1, Thickness_2."});
        QVERIFY(!Probe::running(*window));
    }

    // A layer thickness the fit could take below 0 or that is not finite,
    // from its own entry or through a link, stops the run before it starts,
    // by name: an infinite layer simulated alike for every candidate, and
    // the run reported every point Finished at its start values.
    void aLayerThicknessBelowZeroOrNotFiniteIsRefusedAtRun() {
        const double inf = std::numeric_limits<double>::infinity();
        const struct {
            const char* title;
            std::vector<dorvane::ParameterEntry> entries;
            std::vector<dorvane::ParameterConstraint> links;
            QString finding;
        } cases[] = {
            {"the thickness's own entry",
             {{"Thickness_1", -100.0, -1000.0, -10.0, "FREE"}},
             {},
             "[Error] Analysis.Parameters: Parameter Thickness_1 is a layer thickness: its value and bounds must not "
             "be negative."},
            {"a link over the thickness",
             {},
             {{"Substrate", {"Thickness_2"}, {2.0}, 100.0, -50.0, 200.0, "FREE"}},
             "[Error] Analysis.Parameter_constraints: Constraint Substrate: the layer thickness Thickness_2 (the "
             "link's value and bounds times its ratio) must not be negative."},
            {"an infinite fixed thickness",
             {{"Thickness_2", inf, 500.0, inf, "FIXED"}},
             {},
             "[Error] Analysis.Parameters: Parameter Thickness_2 is a layer thickness: its value must be a finite "
             "number."},
            {"a fixed link with an infinite ratio",
             {},
             {{"Substrate", {"Thickness_2"}, {inf}, 5000.0, 500.0, 10000.0, "FIXED"}},
             "[Error] Analysis.Parameter_constraints: Constraint Substrate: the layer thickness Thickness_2 (the "
             "link's value times its ratio) must be finite."},
        };
        for (const auto& c : cases) {
            ModalDriver driver;
            auto window = makeWindow();
            auto& analysis = Probe::config(*window).analysis;
            auto entries = std::get<std::vector<dorvane::ParameterEntry>>(analysis.get("Parameters"));
            for (const dorvane::ParameterEntry& entry : c.entries) {
                for (auto& listed : entries) {
                    if (listed.name == entry.name) listed = entry;
                }
            }
            auto links = std::get<std::vector<dorvane::ParameterConstraint>>(analysis.get("Parameter_constraints"));
            links.insert(links.end(), c.links.begin(), c.links.end());
            QVERIFY2(!analysis.set({{"Parameters", entries}, {"Parameter_constraints", links}}, false).hasErrors(),
                     c.title);
            const auto statusBefore = Probe::status(*window, kA);

            widget<QAction>(*window, "actionRun_Analysis")->trigger();
            QCOMPARE(Probe::boxTexts(driver), QStringList{"Validation: " + c.finding});
            QVERIFY2(!Probe::running(*window), c.title);
            QVERIFY2(widget<QAction>(*window, "actionRun_Analysis")->isEnabled(), c.title);
            QVERIFY2(!widget<QAction>(*window, "actionAbort_Analysis")->isEnabled(), c.title);
            QVERIFY2(widget<QLabel>(*window, "statusText")->text() != QStringLiteral("Analysis is running..."), c.title);
            QVERIFY2(Probe::status(*window, kA) == statusBefore, c.title);
        }
    }

    // A layer species the element tables do not hold, or a name that reads two
    // ways, stops the run before it starts, by name: every point would fail
    // after its whole budget, or fit as something else than meant.
    void aLayerSpeciesTheTablesDoNotHoldIsRefusedAtRun() {
        const struct {
            const char* layer;
            QString finding;
        } cases[] = {
            {"Ti:0.3,Xq:0.6", "[Error] Layers.ElementsPerLayer: Layer 1: unknown element symbol 'Xq'."},
            {"Ti:0.3,O-99:0.6",
             "[Error] Layers.ElementsPerLayer: Layer 1: the element tables hold no mass for the isotope 'O-99'."},
            {"Ti:0.3,O:0.6,H2:0.1",
             "[Error] Layers.ElementsPerLayer: Layer 1: 'H2' may mean hydrogen or deuterium: write H for hydrogen, or "
             "D, 2H or H-2 for deuterium."},
        };
        for (const auto& c : cases) {
            ModalDriver driver;
            auto window = makeWindow();
            auto& layers = Probe::config(*window).layers;
            QVERIFY2(!layers.set({{"ElementsPerLayer", std::vector<std::string>{c.layer, "Si:1"}}}, false).hasErrors(),
                     c.layer);
            const auto statusBefore = Probe::status(*window, kA);

            widget<QAction>(*window, "actionRun_Analysis")->trigger();
            QCOMPARE(Probe::boxTexts(driver), QStringList{"Validation: " + c.finding});
            QVERIFY2(!Probe::running(*window), c.layer);
            QVERIFY2(widget<QAction>(*window, "actionRun_Analysis")->isEnabled(), c.layer);
            QVERIFY2(Probe::status(*window, kA) == statusBefore, c.layer);
        }
    }

    // A spectrum line that names its channel but no count fails that point
    // with the file and the line in the Message view; the others fit.
    void aSpectrumItCannotFitRightFailsItsPointNamingTheFile() {
        const struct {
            const char* title;
            std::function<void(QStringList&)> edit;  // of the lines of the file
            QString error;                           // after the file's path
        } cases[] = {
            {"a word for the count", [](QStringList& lines) { lines[105] = QStringLiteral("100 abc"); },
             QStringLiteral("Invalid counts in spectrum file: %1 line 106")},
        };
        for (const auto& c : cases) {
            ModalDriver driver;
            QTemporaryDir folder;  // the spectrum edited here is no other test's
            auto window = Probe::demoWindow(folder.path());
            const QString spectrum = folder.path() + "/spectra/" + QString::fromStdString(kA) + "_RBS.txt";
            QFile file(spectrum);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
            file.close();
            QCOMPARE(lines.at(105), QStringLiteral("100 878"));
            c.edit(lines);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(lines.join('\n').toUtf8());
            file.close();
            auto* console = widget<QTextEdit>(*window, "textEdit_status");
            console->clear();

            widget<QAction>(*window, "actionRun_Analysis")->trigger();
            QVERIFY2(Probe::waitForRunEnd(*window), c.title);
            QVERIFY2(*Probe::status(*window, kA) == FitStatus::Error, c.title);
            for (const std::string& sample : {kB, kC, kD}) {
                QVERIFY2(*Probe::status(*window, sample) == FitStatus::Finished, c.title);
            }
            QCoreApplication::processEvents();
            const QString log = console->toPlainText();
            QVERIFY2(log.contains(c.error.arg(spectrum)), qPrintable(QString(c.title) + ": " + log));
        }
    }

    // A region of interest past the channels a spectrum measured (the
    // settings dialog's 250 to 2200 on the demo's 400 channels, and a file
    // cut after channel 299) is scored on the channels measured: every point
    // fits, and the Message view says so once per method and measured length,
    // naming a file. A second run, on the same solver, says it again.
    void aRegionPastTheMeasuredChannelsIsToldOncePerLengthInEveryRun() {
        ModalDriver driver;
        QTemporaryDir folder;
        auto window = Probe::demoWindow(folder.path());
        auto& iba = Probe::config(*window).iba;
        auto methods = std::make_shared<dorvane::SettingTable>(
            *std::get<std::shared_ptr<dorvane::SettingTable>>(iba.get("Methods")));
        auto rbs = std::get<dorvane::SettingIBAMethod>(methods->map.at("RBS"));
        rbs.map["ROIs"] = std::vector<std::vector<double>>{{250.0, 2200.0, 1.0}};
        methods->map["RBS"] = rbs;
        QVERIFY(!iba.set({{"Methods", methods}}, false).hasErrors());
        const QString cut = folder.path() + "/spectra/" + QString::fromStdString(kB) + "_RBS.txt";
        QFile file(cut);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        bytes.truncate(bytes.indexOf("\n300 ") + 1);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        auto* console = widget<QTextEdit>(*window, "textEdit_status");

        const dorvane::BatchIBASolver* solver = nullptr;
        for (int run = 1; run <= 2; ++run) {
            console->clear();
            widget<QAction>(*window, "actionRun_Analysis")->trigger();
            QVERIFY(Probe::waitForRunEnd(*window));
            if (run == 1) solver = Probe::solver(*window);
            QCOMPARE(Probe::solver(*window), solver);
            for (const std::string& sample : {kA, kB, kC, kD}) {
                QVERIFY2(*Probe::status(*window, sample) == FitStatus::Finished, sample.c_str());
            }
            QCoreApplication::processEvents();
            const QString log = console->toPlainText();
            const QString past = QStringLiteral("ROI 250 to 2200 of method RBS extends past the measured channels");
            QCOMPARE(log.count(past), 2);
            QCOMPARE(log.count(past + " (0 to 399) of spectrum file: " + folder.path() + "/spectra/Demo_"), 1);
            QCOMPARE(log.count(past + " (0 to 299) of spectrum file: " + cut +
                               "; its channels 250 to 299 are scored, here and in every spectrum of method RBS "
                               "with 300 channels."),
                     1);
        }
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    // Fit Samples runs an edited copy; its estimate counts the copy's methods.
    void fitSamplesUsesTheCopysMethodCount() {
        ModalDriver driver;
        auto window = makeWindow();
        driver.answerNext([](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Fit Sample: Demo_0_X_0_Y"));
            static_cast<QDialog*>(dialog)->accept();
        });
        window->fitSamples({QString::fromStdString(kA)});
        QVERIFY(driver.allAnswered());
        if (Probe::running(*window)) {
            QVERIFY(Probe::tempConfig(*window));
            QCOMPARE(Probe::evalsEstimate(*window), std::uint64_t(131));
            QVERIFY(Probe::waitForRunEnd(*window));
            QVERIFY(!Probe::tempConfig(*window));
        }
    }

    void progressFlushAppliesNewestReportOnce() {
        ModalDriver driver;
        auto window = makeWindow();
        // Nine entries, six of them Finished: kB and kC are listed three times each.
        QStringList entries;
        for (const std::string& sample : {kA, kB, kB, kB, kC, kC, kC, kD, kD}) entries << QString::fromStdString(sample);
        Probe::store(*window, kB, FitStatus::Finished);
        Probe::store(*window, kC, FitStatus::Finished);
        window->setSampleList(entries);
        QCOMPARE(Probe::finishedSamples(*window), 6);
        dorvane::ResultUpdate first;
        first.sample = kA;
        first.status = FitStatus::Running;
        first.spectra = std::make_shared<const dorvane::MethodSpectra>();
        first.spectraOrigin = Probe::wantedSpectra(*window, kA);
        Probe::queue(*window, std::move(first));
        window->flushResultUpdates();
        QCOMPARE(Probe::cachedSpectra(*window), std::size_t(1));

        for (FitStatus status : {FitStatus::Running, FitStatus::Running, FitStatus::Finished}) {
            dorvane::ResultUpdate update;
            update.sample = kA;
            update.status = status;
            update.chi2 = status == FitStatus::Finished ? 2.0 : 3.0;
            Probe::queue(*window, std::move(update));
        }
        QVERIFY(Probe::flushTimerActive(*window));
        window->flushResultUpdates();
        QCOMPARE(*Probe::status(*window, kA), FitStatus::Finished);
        QCOMPARE(Probe::entry(*window, kA)->chi2, 2.0);
        QCOMPARE(Probe::finishedSamples(*window), 7);
        QCOMPARE(widget<QProgressBar>(*window, "progressBar")->value(), 78);
        QCOMPARE(Probe::endedFits(*window), 1);
        QCOMPARE(Probe::cachedSpectra(*window), std::size_t(1));  // reports without spectra keep the cached ones

        dorvane::ResultUpdate again;
        again.sample = kA;
        again.chi2 = 1.0;
        Probe::queue(*window, std::move(again));
        window->flushResultUpdates();
        QCOMPARE(Probe::entry(*window, kA)->chi2, 1.0);
        QCOMPARE(Probe::finishedSamples(*window), 7);
        QCOMPARE(Probe::endedFits(*window), 2);  // each Finished report ends a fit of its own
        QVERIFY(!Probe::flushTimerActive(*window));
    }

    // A flush applies a bounded slice of samples at once and the rest in
    // later turns of the event loop, in the order the samples last reported;
    // a report that arrives meanwhile waits for the next flush.
    void flushAppliesItsReportsInSlices() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::setFlushSliceSamples(*window, 2);
        Probe::queue(*window, finishedReport(kA, 9.0));
        Probe::queue(*window, finishedReport(kB, 2.0));
        Probe::queue(*window, finishedReport(kA, 1.0));  // supersedes kA's first report
        Probe::queue(*window, finishedReport(kC, 3.0));
        Probe::queue(*window, finishedReport(kD, 4.0));

        window->flushResultUpdates();
        QCOMPARE(Probe::entry(*window, kB)->chi2, 2.0);
        QCOMPARE(Probe::entry(*window, kA)->chi2, 1.0);
        QVERIFY(!Probe::status(*window, kC));
        QCOMPARE(Probe::pendingSamples(*window), (std::vector<std::string>{kC, kD}));
        QCOMPARE(widget<QProgressBar>(*window, "progressBar")->value(), 50);
        QVERIFY(Probe::flushContinuationArmed(*window));
        QVERIFY(!Probe::flushTimerActive(*window));

        Probe::queue(*window, finishedReport(kB, 0.5));
        QVERIFY(Probe::flushTimerActive(*window));
        Probe::stopFlushTimer(*window);  // a stalled machine must not let it fire early
        QTRY_VERIFY(!Probe::flushContinuationArmed(*window));
        QCOMPARE(Probe::entry(*window, kC)->chi2, 3.0);
        QCOMPARE(Probe::entry(*window, kD)->chi2, 4.0);
        QCOMPARE(Probe::entry(*window, kB)->chi2, 2.0);
        QCOMPARE(Probe::pendingSamples(*window), std::vector<std::string>{kB});
        QCOMPARE(Probe::finishedSamples(*window), 4);

        window->flushResultUpdates();
        QCOMPARE(Probe::entry(*window, kB)->chi2, 0.5);
        QVERIFY(Probe::pendingSamples(*window).empty());
        QCOMPARE(Probe::finishedSamples(*window), 4);
        QVERIFY(Probe::flushContinuationArmed(*window));  // the redraw takes the next turn
        QTRY_VERIFY(!Probe::flushContinuationArmed(*window));
    }

    // The run end applies every report left before the statuses are
    // repaired and the results exported: a backlog larger than a slice in
    // slices, the run ending after the last; an abort meanwhile at once.
    void runEndAppliesEveryPendingReport() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::setFlushSliceSamples(*window, 1);
        for (const std::string& sample : {kA, kB, kC}) Probe::queue(*window, finishedReport(sample, 1.0));
        window->flushResultUpdates();
        QCOMPARE(Probe::pendingSamples(*window), (std::vector<std::string>{kB, kC}));

        Probe::finishWith(*window, std::string());
        QCOMPARE(Probe::pendingSamples(*window), std::vector<std::string>{kC});
        QCOMPARE(Probe::endOfRunExports(*window), 0);
        QTRY_COMPARE(Probe::endOfRunExports(*window), 1);
        for (const std::string& sample : {kA, kB, kC}) QCOMPARE(*Probe::status(*window, sample), FitStatus::Finished);
        QVERIFY(Probe::pendingSamples(*window).empty());
        QVERIFY(!Probe::flushContinuationArmed(*window));
        QVERIFY(!Probe::flushTimerActive(*window));
        QCOMPARE(Probe::finishedSamples(*window), 3);
        QCOMPARE(widget<QLabel>(*window, "statusText")->text(), QStringLiteral("Analysis finished."));

        // A backlog within one slice ends the run at once.
        Probe::setFlushSliceSamples(*window, 2);
        Probe::queue(*window, finishedReport(kD, 1.0));
        Probe::finishWith(*window, std::string());
        QCOMPARE(*Probe::status(*window, kD), FitStatus::Finished);
        QVERIFY(Probe::pendingSamples(*window).empty());
    }

    void abortDuringSlicedRunEndDrainsAtOnce() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::setFlushSliceSamples(*window, 1);
        for (const std::string& sample : {kA, kB, kC}) Probe::queue(*window, finishedReport(sample, 1.0));
        Probe::finishWith(*window, std::string());
        QCOMPARE(Probe::endOfRunExports(*window), 0);
        window->abortAnalysis();
        for (const std::string& sample : {kA, kB, kC}) QCOMPARE(*Probe::status(*window, sample), FitStatus::Finished);
        QCOMPARE(Probe::endOfRunExports(*window), 1);
        QVERIFY(!Probe::flushContinuationArmed(*window));
        QCoreApplication::processEvents();
        QCOMPARE(Probe::endOfRunExports(*window), 1);
    }

    // Clearing the results drops what a flush in slices has not applied yet;
    // nothing of it reaches the new store later.
    void clearResultsDiscardsPendingSlices() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::setFlushSliceSamples(*window, 1);
        for (const std::string& sample : {kA, kB, kC}) Probe::queue(*window, finishedReport(sample, 1.0));
        window->flushResultUpdates();
        QVERIFY(Probe::flushContinuationArmed(*window));

        driver.pressNext(QMessageBox::Yes);
        window->clearResults();
        QVERIFY(Probe::pendingSamples(*window).empty());
        QVERIFY(!Probe::flushContinuationArmed(*window));
        QVERIFY(!Probe::flushTimerActive(*window));
        QCoreApplication::processEvents();
        for (const std::string& sample : {kA, kB, kC}) QVERIFY(!Probe::status(*window, sample));

        // The next flush starts afresh.
        Probe::queue(*window, finishedReport(kD, 1.0));
        window->flushResultUpdates();
        QCOMPARE(*Probe::status(*window, kD), FitStatus::Finished);
        QVERIFY(Probe::pendingSamples(*window).empty());
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIRunsQtTest)
#include "ApplicationGUIRunsQtTest.moc"

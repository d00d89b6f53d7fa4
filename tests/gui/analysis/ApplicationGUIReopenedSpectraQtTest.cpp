// A fitted project opened again keeps no simulated spectra: each point the
// user shows has its spectra worked out off the window's thread and drawn
// when they come, whatever brought the point's result into the store (the
// file, or an abort that gave it back). A point whose simulation fails is
// told once, naming the point and why, and the spectrum view says so.
#include "tests/gui/GuiTestSupport.h"
#include "tests/examples/BundledExampleCopy.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "core/DummySimulator.h"
#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ProjectFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <QThreadPool>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::DummySimulator;
using dorvane::SettingsDialog;
using dorvane::FitStatus;
using dorvane::ResultEntry;
using dorvane::ResultRow;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;
using ViewsProbe = dorvane::ApplicationGUIViewsProbe;

namespace {

// Only turns a hang into a failure.
constexpr int kBoundMs = 120000;

QString shownPoint(ApplicationGUI& window) {
    const QListWidgetItem* current = widget<QListWidget>(window, "listWidget_samples")->currentItem();
    return current ? current->text() : QString();
}

bool simulatedDrawn(ApplicationGUI& window) {
    for (QwtPlotItem* item : ViewsProbe::spectrumPlot(window)->plot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        if (item->title().text() == QLatin1String("Simulated")) return true;
    }
    return false;
}

QString spectrumNotice(ApplicationGUI& window) {
    for (QwtPlotItem* item : ViewsProbe::spectrumPlot(window)->plot()->itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
        if (const auto* notice = dynamic_cast<const PlotNotice*>(item)) return notice->message();
    }
    return {};
}

QString messages(ApplicationGUI& window) { return widget<QTextEdit>(window, "textEdit_status")->toPlainText(); }

QStringList curveTitles(ApplicationGUI& window) {
    QStringList titles;
    for (QwtPlotItem* item : ViewsProbe::spectrumPlot(window)->plot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        titles << item->title().text();
    }
    return titles;
}

// The points of the simulated curve the spectrum view draws; none without one.
QVector<QPointF> simulatedCurve(ApplicationGUI& window) {
    QVector<QPointF> points;
    for (QwtPlotItem* item : ViewsProbe::spectrumPlot(window)->plot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        if (item->title().text() != QLatin1String("Simulated")) continue;
        const auto* curve = static_cast<const QwtPlotCurve*>(item);
        for (std::size_t i = 0; i < curve->dataSize(); ++i) points << curve->sample(static_cast<int>(i));
    }
    return points;
}

// Whether two simulated curves are the same, each count within `tolerance`
// of the other (the Dummy simulator adds noise to its spectra), exactly with 0.
bool sameCurve(const QVector<QPointF>& drawn, const QVector<QPointF>& expected, double tolerance) {
    if (drawn.isEmpty() || drawn.size() != expected.size()) return false;
    for (int i = 0; i < drawn.size(); ++i) {
        if (drawn[i].x() != expected[i].x()) return false;
        if (std::abs(drawn[i].y() - expected[i].y()) > tolerance * std::abs(expected[i].y())) return false;
    }
    return true;
}

// Opens the project as a user does: Files > Open, then the file dialog.
void openAsAUser(ApplicationGUI& window, const QString& project) {
    ModalDriver driver;
    driver.chooseNextFile(project);
    action(window, "actionOpen_File")->trigger();
    QVERIFY(driver.allAnswered());
}

// The Save of the settings dialog, as a user presses it; the dialog closes.
void pressSave(SettingsDialog* dialog) {
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))->button(QDialogButtonBox::Save)->click();
    QVERIFY(!dialog->isVisible());
}

// The fitted demo projects, the first one opened in its window as a user
// opens it; the Dummy simulator holds its first point's calculation on the
// pool until the window calls it off.
struct CalculationInFlight {
    CalculationInFlight() : projects(fitted()), window(windowWithProject(projects.first())) {
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() == 1, kBoundMs);
    }
    static ProjectOptions fitted() {
        ProjectOptions options;
        options.fitted = true;
        return options;
    }

    TwoProjects projects;
    BatchHold hold{BatchHold::Released::Simulates, BatchHold::Holds::PoolBatches, BatchHold::Stops::LetGo};
    std::unique_ptr<ApplicationGUI> window;
};

// When the shown point's calculation is in flight, if at all, as the
// settings dialog's Save changes what a simulation gives.
enum Flight { kEndedBefore, kEndedUnderTheDialog, kThroughTheSave };

// Turns a hang of the GUI thread into a failure: lets a hold go once the
// bound has passed before the step ended.
class HangBound {
public:
    explicit HangBound(BatchHold& hold)
        : m_watch([this, &hold] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_ended.wait_for(lock, std::chrono::milliseconds(kBoundMs), [this] { return m_done; })) {
                  hold.release();
              }
          }) {}
    ~HangBound() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_watch.join();
    }
    HangBound(const HangBound&) = delete;
    HangBound& operator=(const HangBound&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_watch;
};

// The threads the Dummy simulator was asked to simulate on while it lives.
class SimulatingThreads {
public:
    SimulatingThreads() : m_seen(std::make_shared<Seen>()) {
        DummySimulator::setBatchStartHook([seen = m_seen](const std::atomic<bool>&) {
            std::lock_guard<std::mutex> lock(seen->mutex);
            seen->threads.push_back(QThread::currentThread());
        });
    }
    ~SimulatingThreads() { DummySimulator::setBatchStartHook({}); }
    SimulatingThreads(const SimulatingThreads&) = delete;
    SimulatingThreads& operator=(const SimulatingThreads&) = delete;

    std::vector<QThread*> threads() const {
        std::lock_guard<std::mutex> lock(m_seen->mutex);
        return m_seen->threads;
    }

private:
    struct Seen {
        std::mutex mutex;
        std::vector<QThread*> threads;
    };
    std::shared_ptr<Seen> m_seen;
};

// The SIMNRA example as a project whose first two points hold a finished
// fit of Thickness_1, in a copy of its own; `change` makes its settings
// another's, and its methods simulate with `simulator`.
struct ExampleProject {
    explicit ExampleProject(double thickness, const std::function<void(dorvane::InputConfig&)>& change = {},
                            const QString& simulator = QStringLiteral("SIMNRA")) {
        const std::filesystem::path folder = example.path();
        dorvane::InputConfig config;
        config.loadConfig((folder / "simnra_map.toml").string());
        if (change) change(config);
        std::vector<ResultRow> rows;
        for (const std::string& point : points) {
            ResultEntry entry;
            entry.status = FitStatus::Finished;
            entry.chi2 = 1.2;
            entry.evalCount = 400;
            entry.parameters = {{"Thickness_1", thickness}};
            rows.emplace_back(point, entry);
        }
        const toml::table table = config.toTomlTable();
        path = QString::fromStdString((folder / "fitted.dorv").string());
        QVERIFY(dorvane::writeProjectFileFrom(path.toStdString(), &table, rows, folder).empty());
        if (simulator == QLatin1String("SIMNRA")) return;
        QFile file(path);
        const QRegularExpression simnra(QStringLiteral("Simulator = [\"']SIMNRA[\"']"));
        QString text = fileText(path);
        QCOMPARE(text.count(simnra), 2);
        text.replace(simnra, QStringLiteral("Simulator = \"%1\"").arg(simulator));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    const dorvane::testing::BundledExampleCopy example{dorvane::testing::kSimnraMapExample};
    const std::vector<std::string> points{"Map_0_X_0_Y", "Map_1000_X_0_Y"};
    QString path;
};

// The SIMNRA example whose first two points hold a stored result that cannot
// be simulated.
ExampleProject brokenExampleProject(bool roughPastTheLimit) {
    if (!roughPastTheLimit) return ExampleProject(-50.0);
    // Five rough sublayers of ten thickness steps each: 100,000 cases.
    return ExampleProject(200.0, [](dorvane::InputConfig& config) {
        config.layers.set(
            {{"UseLayerRoughness", std::vector<bool>{true, false}}, {"N_sublayers", std::vector<std::int64_t>{5, 1}}},
            false);
    });
}

}  // namespace

class ApplicationGUIReopenedSpectraQtTest : public QObject {
    Q_OBJECT

private slots:
    // Down arrow in the sample list of a reopened fitted project: the key
    // returns before the point's spectra are simulated, which happens on a
    // thread of the pool, and they are drawn when they come.
    void browsingNeverWaitsForASimulation() {
        ProjectOptions options;
        options.fitted = true;
        TwoProjects projects(options);
        SimulatingThreads simulating;
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);

        QListWidget* list = widget<QListWidget>(*window, "listWidget_samples");
        list->setFocus();
        for (int point = 1; point < static_cast<int>(kDemoSamples.size()); ++point) {
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(shownPoint(*window), QString::fromStdString(kDemoSamples[point]));
            // The measured spectrum at once; the simulated one is not waited for.
            QVERIFY(ViewsProbe::spectrumPlot(*window)->plot()->itemList(QwtPlotItem::Rtti_PlotCurve).size() >= 1);
            QVERIFY2(!simulatedDrawn(*window), kDemoSamples[point].c_str());
            QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        }
        const std::vector<QThread*> threads = simulating.threads();
        QVERIFY(threads.size() >= kDemoSamples.size());
        for (QThread* thread : threads) QVERIFY(thread != window->thread());
        QVERIFY(boxes(driver).empty());
    }

    // Spectra that come while a menu is open wait at the window's gate: the
    // view under the menu does not change, and they are drawn once it closes.
    void spectraThatComeUnderAMenuWaitForIt() {
        ProjectOptions options;
        options.fitted = true;
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        {
            BatchHold hold(BatchHold::Released::Simulates, BatchHold::Holds::PoolBatches);
            clickPoint(*window, kDemoSamples[1]);
            QTRY_VERIFY_WITH_TIMEOUT(hold.entered() == 1, kBoundMs);
            bool drawnUnderIt = true;
            driver.answerNext([&](QWidget* menu) {
                QVERIFY(qobject_cast<QMenu*>(menu));
                hold.release();
                QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::holdsArrival(*window, RunsProbe::kPointSimulated), kBoundMs);
                drawnUnderIt = simulatedDrawn(*window);
                menu->close();
            });
            emit ViewsProbe::spectrumPlot(*window)->plot()->canvas()->customContextMenuRequested(QPoint(20, 20));
            QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
            QVERIFY(!drawnUnderIt);
        }
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        QCOMPARE(shownPoint(*window), QString::fromStdString(kDemoSamples[1]));
    }

    // Fitted, saved and opened again; a run aborted while its first point is
    // fitted gives every point the result it held, each under a new store
    // entry: a point clicked then still has its fit curve drawn.
    void aPointGivenBackByAnAbortShowsItsFitCurve() {
        ProjectOptions options;
        options.fitted = true;
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);

        BatchHold batches;
        std::optional<ReportHold> reports;
        runHeldAfter(*window, batches, reports, {{kDemoSamples[0], FitStatus::Running}});
        if (QTest::currentTestFailed()) return;
        abortHeldReport(*window, *reports);
        if (QTest::currentTestFailed()) return;

        for (const std::string& point : {kDemoSamples[2], kDemoSamples[3]}) {
            clickPoint(*window, point);
            QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
            QTRY_VERIFY2_WITH_TIMEOUT(simulatedDrawn(*window), point.c_str(), kBoundMs);
        }
    }

    void aPointWhoseSimulationFailsIsToldOnceByName_data() {
        QTest::addColumn<bool>("roughPastTheLimit");
        QTest::addColumn<QString>("why");
        QTest::newRow("stored Thickness_1 = -50") << false << "SIMNRA: layer has no isotopes to define elements";
        QTest::newRow("5 rough sublayers, 100,000 cases") << true << "thickness cases per spectrum";
    }

    // The Message view names the point and why, once however often it is
    // shown; the spectrum view says it over the measured spectrum.
    void aPointWhoseSimulationFailsIsToldOnceByName() {
        QFETCH(bool, roughPastTheLimit);
        QFETCH(QString, why);
        const ExampleProject project = brokenExampleProject(roughPastTheLimit);
        if (QTest::currentTestFailed()) return;
        auto window = windowWithProject(project.path);
        ModalDriver driver;
        const auto told = [&](const std::string& point) {
            return messages(*window).count("[Spectrum Viewer] The simulated spectrum of " +
                                           QString::fromStdString(point) + " could not be calculated: ");
        };
        for (const std::string& point : project.points) {
            clickPoint(*window, point);
            QTRY_VERIFY2_WITH_TIMEOUT(told(point) == 1, qPrintable(messages(*window)), kBoundMs);
            const QString notice = spectrumNotice(*window);
            QVERIFY2(notice.contains(QString::fromStdString(point)) && notice.contains(why), qPrintable(notice));
            QVERIFY(!simulatedDrawn(*window));
        }
        QVERIFY2(messages(*window).contains(why), qPrintable(messages(*window)));
        clickPoint(*window, project.points[0]);
        QVERIFY(spectrumNotice(*window).contains(why));
        QCOMPARE(told(project.points[0]), 1);
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
        QVERIFY(boxes(driver).empty());
    }


    void aSettingsSaveDrawsTheCurveOfTheNewSettings_data() {
        QTest::addColumn<QString>("before");  // what the methods simulate with at first
        QTest::addColumn<QString>("after");   // what the dialog picks for every method; empty: no pick
        QTest::addColumn<double>("resolution");  // the shown method's detector FWHM typed; 0: none
        QTest::addColumn<int>("flight");
        QTest::addColumn<double>("tolerance");  // the Dummy simulator adds 1 % of noise to each count
        QTest::newRow("every method's simulator SIMNRA -> Dummy")
            << "SIMNRA" << "Dummy" << 0.0 << int(kEndedBefore) << 0.1;
        QTest::newRow("the shown method's detector resolution 20 -> 35 keV")
            << "SIMNRA" << "" << 35.0 << int(kEndedBefore) << 0.0;
        QTest::newRow("Dummy -> SIMNRA, the calculation ending under the dialog")
            << "Dummy" << "SIMNRA" << 0.0 << int(kEndedUnderTheDialog) << 0.0;
        QTest::newRow("Dummy -> SIMNRA, the calculation going on through the Save")
            << "Dummy" << "SIMNRA" << 0.0 << int(kThroughTheSave) << 0.0;
    }

    // A fitted point of a reopened project is shown; the settings dialog
    // changes what a simulation gives and Save takes it. The view draws the
    // curve the new settings give, the one a fresh window of the saved file
    // draws, also after another point was clicked and the point again; a
    // calculation made from the settings before, ended or not, is never drawn.
    void aSettingsSaveDrawsTheCurveOfTheNewSettings() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(double, resolution);
        QFETCH(int, flight);
        QFETCH(double, tolerance);
        const ExampleProject project(200.0, {}, before);
        if (QTest::currentTestFailed()) return;
        std::optional<BatchHold> hold;
        if (flight != kEndedBefore) {
            hold.emplace(BatchHold::Released::Simulates, BatchHold::Holds::PoolBatches, BatchHold::Stops::LetGo);
        }
        auto window = windowWithProject(project.path);
        QCOMPARE(shownPoint(*window), QString::fromStdString(project.points[0]));
        if (hold) {
            QTRY_VERIFY_WITH_TIMEOUT(hold->entered() == 1, kBoundMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        }
        const QVector<QPointF> drawnBefore = simulatedCurve(*window);

        action(*window, "actionDorvane_Settings")->trigger();
        auto* dialog = window->findChild<SettingsDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        if (flight == kEndedUnderTheDialog) {
            hold->release();
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::holdsArrival(*window, RunsProbe::kPointSimulated), kBoundMs);
        }
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
        if (!after.isEmpty()) {
            clickTab(tabs, QStringLiteral("IBA"));
            for (const char* method : {"RBS165", "RBS135"}) {
                pickInSelector(dialog->findChild<QComboBox*>(QStringLiteral("IBA.Methods.%1.Simulator").arg(method)),
                               after);
            }
        }
        if (resolution > 0.0) {
            clickTab(tabs, QStringLiteral("Fit"));
            auto* parameters = dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
            const QString shownMethod = widget<QComboBox>(*window, "comboBox_3")->currentText();
            typeIntoCell(parameters, rowNamed(parameters, shownMethod + "_fwhm"), 2, QString::number(resolution));
        }
        {
            ModalDriver saving;
            pressSave(dialog);
            QVERIFY(boxes(saving).empty());
        }
        // A calculation still in flight is called off by the Save.
        if (flight == kThroughTheSave) QTRY_COMPARE_WITH_TIMEOUT(hold->letGoByStop(), 1, kBoundMs);

        // What a fresh window of the saved project draws for the point.
        {
            ModalDriver saving;
            action(*window, "actionSave")->trigger();
            QVERIFY(boxes(saving).empty());
        }
        QVector<QPointF> expected;
        {
            auto fresh = windowWithProject(project.path);
            QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*fresh), kBoundMs);
            expected = simulatedCurve(*fresh);
        }
        QVERIFY(!sameCurve(drawnBefore, expected, tolerance));

        QTRY_VERIFY_WITH_TIMEOUT(sameCurve(simulatedCurve(*window), expected, tolerance), kBoundMs);
        clickPoint(*window, project.points[1]);
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        clickPoint(*window, project.points[0]);
        QTRY_VERIFY_WITH_TIMEOUT(sameCurve(simulatedCurve(*window), expected, tolerance), kBoundMs);
    }

    // "Elemental Spectra" is off while the first point's spectrum is worked
    // out; turned on, the element curves come for the points shown from then
    // on, the first one again too.
    void elementCurvesComeOnceElementalSpectraIsOn() {
        const ExampleProject project(200.0);
        if (QTest::currentTestFailed()) return;
        ApplicationGUI window(QDir::currentPath(), dorvane::ApplicationSettings{}, nullptr);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* elementalSpectra = widget<QCheckBox>(window, "checkBox_5");
        QVERIFY(elementalSpectra->isChecked());
        QTest::mouseClick(elementalSpectra, Qt::LeftButton);
        QVERIFY(!elementalSpectra->isChecked());
        openAsAUser(window, project.path);
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(window), kBoundMs);
        QCOMPARE(curveTitles(window), QStringList({"Data", "Simulated"}));

        QTest::mouseClick(elementalSpectra, Qt::LeftButton);
        QVERIFY(elementalSpectra->isChecked());
        const QStringList withElements{"Data", "Simulated", "Au", "Si"};
        clickPoint(window, project.points[1]);
        QTRY_COMPARE_WITH_TIMEOUT(curveTitles(window), withElements, kBoundMs);
        clickPoint(window, project.points[0]);
        QTRY_COMPARE_WITH_TIMEOUT(curveTitles(window), withElements, kBoundMs);
    }

    // Files > Open, again and again, while the shown point's spectrum is
    // worked out: the calculation of the project before is called off, and
    // the next one starts once it has ended, never two at once.
    void oneCalculationAtATimeAcrossOpenings() {
        CalculationInFlight shown;
        if (QTest::currentTestFailed()) return;
        constexpr int kOpenings = 7;
        for (int opening = 2; opening <= kOpenings; ++opening) {
            openAsAUser(*shown.window, opening % 2 ? shown.projects.first() : shown.projects.second());
            QTRY_VERIFY_WITH_TIMEOUT(shown.hold.entered() == opening, kBoundMs);
        }
        QCOMPARE(shown.hold.mostInsideAtOnce(), 1);
        QCOMPARE(shown.hold.letGoByStop(), kOpenings - 1);
        shown.hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*shown.window), kBoundMs);
        QCOMPARE(shownPoint(*shown.window), QString::fromStdString(kDemoSamples[0]));
    }

    // The window closed as a user closes it while the shown point's spectrum
    // is worked out: the calculation is called off, and the program's end
    // (the window goes, then Qt's pool is waited for) does not wait for it.
    void closingCallsOffTheShownPointsCalculation() {
        CalculationInFlight shown;
        if (QTest::currentTestFailed()) return;
        {
            ModalDriver driver;
            driver.pressNext(QMessageBox::Yes);
            clickWindowCloseButton(shown.window.get());
            QVERIFY(driver.allAnswered());
        }
        QVERIFY(!shown.window->isVisible());
        {
            const HangBound bound(shown.hold);
            shown.window.reset();
            QThreadPool::globalInstance()->waitForDone();
        }
        QCOMPARE(shown.hold.letGoByStop(), 1);
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIReopenedSpectraQtTest)
#include "ApplicationGUIReopenedSpectraQtTest.moc"

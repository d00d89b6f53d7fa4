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
#include <QContextMenuEvent>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QThreadPool>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <algorithm>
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

// The Dummy simulator adds 1 % of noise to each count: curves of one model
// are within this share of each other, and curves of spectra twice as high
// far from it.
constexpr double kDummyNoise = 0.1;

// The demo's two first points in a project of their own whose fits found
// twice the particles·sr of the first project's points: the same names and
// settings, other values, spectra twice as high.
QString projectOfOtherValues(const TwoProjects& projects) {
    ProjectOptions options;
    for (const std::string& point : {kDemoSamples[0], kDemoSamples[1]}) {
        ResultEntry entry = finishedEntry();
        entry.parameters["RBS_particlesSr"] = 2e11;
        entry.parameters["NRA_particlesSr"] = 2e11;
        options.stored.emplace_back(point, entry);
    }
    const QString folder = projects.scratch() + "/other";
    TwoProjects::write(folder, kSecondName, {kDemoSamples[0], kDemoSamples[1]}, options);
    return folder + "/" + kSecondName;
}

// The simulated curve a fresh window of the project draws for the point it shows first.
void freshCurve(const QString& project, QVector<QPointF>& curve) {
    auto fresh = windowWithProject(project);
    QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*fresh), kBoundMs);
    curve = simulatedCurve(*fresh);
}

// F10 over the sample list of the active window, as the Calculate menu's
// entry names it; the "Please wait" box shows.
void pressF10(ApplicationGUI& window) {
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(widget<QListWidget>(window, "listWidget_samples"), Qt::Key_F10);
}

// Escape on the "Please wait" box of a calculation: the box goes, the
// calculation goes on.
void escapeTheWaitBox() {
    const QPointer<QWidget> box = QApplication::activeModalWidget();
    QVERIFY(qobject_cast<QProgressDialog*>(box.data()));
    QCOMPARE(box->windowTitle(), QStringLiteral("Please wait"));
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!box || !box->isVisible());
}

// Right-clicks the point's row in the sample list, as the platform hands
// the click to the list: the list's menu opens, for a driver to answer.
void openSampleMenu(ApplicationGUI& window, const std::string& point) {
    QListWidget* list = widget<QListWidget>(window, "listWidget_samples");
    QListWidgetItem* item = list->findItems(QString::fromStdString(point), Qt::MatchExactly).value(0);
    QVERIFY(item);
    const QPoint at = list->visualItemRect(item).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
}

// Ctrl and a click on the point's row, as a user adds it to the selection.
void addToSelection(ApplicationGUI& window, const std::string& point) {
    QListWidget* list = widget<QListWidget>(window, "listWidget_samples");
    QListWidgetItem* item = list->findItems(QString::fromStdString(point), Qt::MatchExactly).value(0);
    QVERIFY(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(item).center());
    QVERIFY(item->isSelected());
}

// Types `text` over what a spin box holds, as a user does, and leaves it
// with Tab.
void typeIntoSpin(QAbstractSpinBox* spin, const QString& text) {
    QVERIFY(spin);
    QTest::mouseClick(spin, Qt::LeftButton);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Tab);
}

// The widget of this name that the user sees: the settings dialog, opened
// again, builds its editors anew while those it showed before may not be
// gone yet.
template <typename T>
T* shownChild(QWidget* parent, const QString& name) {
    for (T* child : parent->findChildren<T*>(name)) {
        if (child->isVisible()) return child;
    }
    return nullptr;
}

// Lets every calculation handed to the pool end, and the window take what
// each gave: the work is waited for, not a guessed time.
void letThePoolEnd() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// What happens to the project while a calculation of it is under way.
enum ProjectGoes { kWindowClosed, kAnotherOpened, kProjectCleared };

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
        // The parameter whose value is typed (%1: the shown method); empty: none.
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("flight");
        QTest::addColumn<double>("tolerance");  // the Dummy simulator adds 1 % of noise to each count
        QTest::newRow("every method's simulator SIMNRA -> Dummy")
            << "SIMNRA" << "Dummy" << "" << 0.0 << int(kEndedBefore) << 0.1;
        QTest::newRow("the shown method's detector resolution 20 -> 35 keV")
            << "SIMNRA" << "" << "%1_fwhm" << 35.0 << int(kEndedBefore) << 0.0;
        QTest::newRow("a fixed layer's thickness 5000 -> 1000")
            << "SIMNRA" << "" << "Thickness_2" << 1000.0 << int(kEndedBefore) << 0.0;
        QTest::newRow("Dummy -> SIMNRA, the calculation ending under the dialog")
            << "Dummy" << "SIMNRA" << "" << 0.0 << int(kEndedUnderTheDialog) << 0.0;
        QTest::newRow("Dummy -> SIMNRA, the calculation going on through the Save")
            << "Dummy" << "SIMNRA" << "" << 0.0 << int(kThroughTheSave) << 0.0;
    }

    // A fitted point of a reopened project is shown; the settings dialog
    // changes what a simulation gives and Save takes it. The view draws the
    // curve the new settings give, the one a fresh window of the saved file
    // draws, also after another point was clicked and the point again; a
    // calculation made from the settings before, ended or not, is never drawn.
    void aSettingsSaveDrawsTheCurveOfTheNewSettings() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, parameter);
        QFETCH(double, value);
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
        if (!parameter.isEmpty()) {
            clickTab(tabs, QStringLiteral("Fit"));
            auto* parameters = dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
            const QString shownMethod = widget<QComboBox>(*window, "comboBox_3")->currentText();
            const int row = rowNamed(parameters, parameter.contains(QLatin1String("%1")) ? parameter.arg(shownMethod) : parameter);
            QVERIFY(row >= 0);
            typeIntoCell(parameters, row, 2, QString::number(value));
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

    // Calculate Spectrum (F10) on a point, Escape on its box, and another
    // project opened whose points have the same names and settings but
    // other values: the calculation of the project before is called off,
    // and what it made never reaches the other project's point, also when it
    // comes after that point's own spectra.
    void aCalculationsSpectraNeverReachAnotherProjectsPoint() {
        ProjectOptions options;
        options.fitted = true;
        TwoProjects projects(options);
        if (QTest::currentTestFailed()) return;
        const QString other = projectOfOtherValues(projects);
        QVector<QPointF> own;
        freshCurve(other, own);
        if (QTest::currentTestFailed()) return;
        auto window = windowWithProject(projects.first());
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        QVERIFY(!sameCurve(simulatedCurve(*window), own, kDummyNoise));

        BatchHold hold(BatchHold::Released::Simulates, BatchHold::Holds::FirstPoolBatch, BatchHold::Stops::LetGo);
        pressF10(*window);
        QTRY_COMPARE_WITH_TIMEOUT(hold.entered(), 1, kBoundMs);
        escapeTheWaitBox();
        openAsAUser(*window, other);
        QCOMPARE(shownPoint(*window), QString::fromStdString(kDemoSamples[0]));
        QTRY_VERIFY_WITH_TIMEOUT(sameCurve(simulatedCurve(*window), own, kDummyNoise), kBoundMs);
        hold.release();
        letThePoolEnd();

        QVERIFY(sameCurve(simulatedCurve(*window), own, kDummyNoise));
        QVERIFY2(!statusLine(*window).startsWith(QStringLiteral("Spectrum of")), qPrintable(statusLine(*window)));
        clickPoint(*window, kDemoSamples[1]);
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        clickPoint(*window, kDemoSamples[0]);
        QTRY_VERIFY_WITH_TIMEOUT(sameCurve(simulatedCurve(*window), own, kDummyNoise), kBoundMs);
        // The opening called it off.
        QCOMPARE(hold.letGoByStop(), 1);
    }

    // Fit This Sample with the particles·sr of the shown method typed into
    // its dialog, 3e10 where the project says 2e10: the fit's spectra are of
    // the dialog's settings, not the project's. Once the fit has ended the
    // point shows the curve that a fresh window of the saved project draws
    // for its new values.
    void fitSampleSpectraOfTheDialogsSettingsAreNotThePoints() {
        const ExampleProject project(200.0, {}, QStringLiteral("Dummy"));
        if (QTest::currentTestFailed()) return;
        auto window = windowWithProject(project.path);
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        const QString shownMethod = widget<QComboBox>(*window, "comboBox_3")->currentText();
        {
            ModalDriver driver;
            driver.chooseNextMenuItem(QStringLiteral("Fit This Sample"));
            driver.answerNext([&shownMethod](QWidget* opened) {
                auto* dialog = qobject_cast<SettingsDialog*>(opened);
                QVERIFY(dialog);
                auto* parameters = dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
                typeIntoCell(parameters, rowNamed(parameters, shownMethod + "_particlesSr"), 2, QStringLiteral("3e10"));
                auto* pipeline = dialog->findChild<QTableWidget*>(QStringLiteral("pipelineTable"));
                typeIntoSpin(qobject_cast<QAbstractSpinBox*>(pipeline->cellWidget(0, 1)), QStringLiteral("30"));
                typeIntoSpin(qobject_cast<QAbstractSpinBox*>(pipeline->cellWidget(1, 1)), QStringLiteral("10"));
                dialog->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))
                    ->button(QDialogButtonBox::Save)
                    ->click();
            });
            openSampleMenu(*window, project.points[0]);
            QVERIFY(driver.allAnswered());
            QVERIFY(RunsProbe::waitForRunEnd(*window));
            QVERIFY(boxes(driver).empty());
        }
        QCOMPARE(shownPoint(*window), QString::fromStdString(project.points[0]));
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
        {
            ModalDriver saving;
            action(*window, "actionSave")->trigger();
            QVERIFY(boxes(saving).empty());
        }
        // The project's own particles·sr stays: the dialog's were the fit's alone.
        {
            dorvane::InputConfig saved;
            saved.loadConfig(project.path.toStdString());
            const auto& rows = std::get<std::vector<dorvane::ParameterEntry>>(saved.analysis.get("Parameters"));
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const dorvane::ParameterEntry& entry) {
                return entry.name == (shownMethod + "_particlesSr").toStdString();
            });
            QVERIFY(row != rows.end());
            QCOMPARE(row->value, 2e10);
        }
        QVector<QPointF> expected;
        freshCurve(project.path, expected);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(sameCurve(simulatedCurve(*window), expected, kDummyNoise), kBoundMs);
        clickPoint(*window, project.points[1]);
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        clickPoint(*window, project.points[0]);
        QTRY_VERIFY_WITH_TIMEOUT(sameCurve(simulatedCurve(*window), expected, kDummyNoise), kBoundMs);
    }

    void everyCalculationIsCalledOffWhenTheProjectGoes_data() {
        QTest::addColumn<bool>("exportStates");  // else Calculate Spectrum (F10)
        QTest::addColumn<int>("goes");
        QTest::newRow("F10, the window closed") << false << int(kWindowClosed);
        QTest::newRow("F10, another project opened") << false << int(kAnotherOpened);
        QTest::newRow("F10, Clear Project") << false << int(kProjectCleared);
        QTest::newRow("Export states of two points, the window closed") << true << int(kWindowClosed);
        QTest::newRow("Export states of two points, another project opened") << true << int(kAnotherOpened);
        QTest::newRow("Export states of two points, Clear Project") << true << int(kProjectCleared);
    }

    // Calculate Spectrum or Export states of a fitted point, Escape on the
    // "Please wait" box, then the window is closed, another project opened or
    // the project cleared: the calculation is called off, nothing it made is
    // taken, and an export goes no further. Closed, the program's end (the
    // window goes, then Qt's pool is waited for) does not wait for it.
    void everyCalculationIsCalledOffWhenTheProjectGoes() {
        QFETCH(bool, exportStates);
        QFETCH(int, goes);
        ProjectOptions options;
        options.fitted = true;
        TwoProjects projects(options);
        if (QTest::currentTestFailed()) return;
        const QTemporaryDir states;
        auto window = windowWithProject(projects.first());
        if (exportStates) addToSelection(*window, kDemoSamples[1]);
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);

        BatchHold hold(BatchHold::Released::Simulates, BatchHold::Holds::FirstPoolBatch, BatchHold::Stops::LetGo);
        if (exportStates) {
            ModalDriver driver;
            driver.chooseNextMenuItem(QStringLiteral("Export states"));
            driver.chooseNextFile(states.path());
            openSampleMenu(*window, kDemoSamples[1]);
            QVERIFY(driver.allAnswered());
        } else {
            pressF10(*window);
        }
        QTRY_COMPARE_WITH_TIMEOUT(hold.entered(), 1, kBoundMs);
        escapeTheWaitBox();

        if (goes == kWindowClosed) {
            {
                ModalDriver driver;
                driver.pressNext(QMessageBox::Yes);
                clickWindowCloseButton(window.get());
                QVERIFY(driver.allAnswered());
            }
            QVERIFY(!window->isVisible());
            {
                const HangBound bound(hold);
                window.reset();
                QThreadPool::globalInstance()->waitForDone();
            }
            QCOMPARE(hold.letGoByStop(), 1);
            QVERIFY(QDir(states.path()).isEmpty());
            return;
        }
        if (goes == kAnotherOpened) {
            openAsAUser(*window, projects.second());
        } else {
            ModalDriver driver;
            driver.pressNext(QMessageBox::Yes);
            action(*window, "actionClear_Project")->trigger();
            QVERIFY(driver.allAnswered());
        }
        QTRY_COMPARE_WITH_TIMEOUT(hold.letGoByStop(), 1, kBoundMs);
        hold.release();
        letThePoolEnd();
        QVERIFY(QDir(states.path()).isEmpty());
        QVERIFY2(!statusLine(*window).startsWith(QStringLiteral("Spectrum of")) &&
                     !statusLine(*window).startsWith(QStringLiteral("State files")),
                 qPrintable(statusLine(*window)));
        if (exportStates) {
            QTRY_VERIFY2(messages(*window).contains(
                             QStringLiteral("[Export states] Called off with its project after 0 of 2 points.")),
                         qPrintable(messages(*window)));
        }
        if (goes == kAnotherOpened) {
            QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        } else {
            QVERIFY(!simulatedDrawn(*window));
        }
    }

    // A settings Save that changes only what a fit reads (an export, the
    // restart, the result folder, a method's weight or chi-square form, a
    // parameter's bounds, a free parameter's start value) keeps the shown
    // curve drawn as it was, and works nothing out again.
    void aSaveOfWhatOnlyAFitReadsKeepsTheCurve() {
        const ExampleProject project(200.0);
        if (QTest::currentTestFailed()) return;
        const QTemporaryDir results;
        auto window = windowWithProject(project.path);
        QTRY_VERIFY_WITH_TIMEOUT(simulatedDrawn(*window), kBoundMs);
        const QString method = widget<QComboBox>(*window, "comboBox_3")->currentText();
        const auto typeIntoRow = [](SettingsDialog* dialog, const QString& parameter, int column, const QString& text) {
            auto* parameters = dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
            typeIntoCell(parameters, rowNamed(parameters, parameter), column, text);
        };
        struct Case {
            const char* title;
            const char* tab;
            std::function<void(SettingsDialog*)> edit;
        };
        const std::vector<Case> cases{
            {"Export XLSX ticked", "Analysis",
             [](SettingsDialog* dialog) {
                 auto* box = shownChild<QCheckBox>(dialog, QStringLiteral("Analysis.Export_xlsx"));
                 QVERIFY(box && !box->isChecked());
                 QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
                 QVERIFY(box->isChecked());
             }},
            {"the restart mode", "Analysis",
             [](SettingsDialog* dialog) {
                 auto* selector = shownChild<QComboBox>(dialog, QStringLiteral("Analysis.Restart_mode"));
                 QVERIFY(selector);
                 pickInSelector(selector, QStringLiteral("Resume"));
             }},
            {"the result folder", "Analysis",
             [&results](SettingsDialog* dialog) {
                 auto* field = shownChild<QLineEdit>(dialog, QStringLiteral("Analysis.Result_dir"));
                 QVERIFY(field);
                 ModalDriver choosing;
                 choosing.chooseNextFile(results.path());
                 QTest::mouseDClick(field, Qt::LeftButton);
                 QVERIFY(choosing.allAnswered());
                 QCOMPARE(field->text(), results.path());
             }},
            {"a method's weight", "IBA",
             [&method](SettingsDialog* dialog) {
                 auto* field = shownChild<QLineEdit>(dialog, QStringLiteral("IBA.Methods.%1.Chi2Weight").arg(method));
                 QVERIFY(field);
                 field->selectAll();
                 QTest::keyClicks(field, QStringLiteral("2.5"));
             }},
            {"a method's chi-square form", "IBA",
             [&method](SettingsDialog* dialog) {
                 auto* selector = shownChild<QComboBox>(dialog, QStringLiteral("IBA.Methods.%1.Chi2_form").arg(method));
                 QVERIFY(selector);
                 pickInSelector(selector, QStringLiteral("Pearson"));
             }},
            {"the bounds of the detector resolution", "Fit",
             [&](SettingsDialog* dialog) {
                 typeIntoRow(dialog, method + "_fwhm", 3, QStringLiteral("5"));
                 typeIntoRow(dialog, method + "_fwhm", 4, QStringLiteral("60"));
             }},
            {"the bounds of Thickness_1", "Fit",
             [&](SettingsDialog* dialog) {
                 typeIntoRow(dialog, QStringLiteral("Thickness_1"), 3, QStringLiteral("10"));
                 typeIntoRow(dialog, QStringLiteral("Thickness_1"), 4, QStringLiteral("900"));
             }},
            {"Thickness_1 typed as the fit's start value", "Fit",
             [&](SettingsDialog* dialog) { typeIntoRow(dialog, QStringLiteral("Thickness_1"), 2, QStringLiteral("250")); }},
        };
        const QString saved = fileText(project.path);
        for (const Case& c : cases) {
            const QVector<QPointF> before = simulatedCurve(*window);
            QVERIFY2(!before.isEmpty(), c.title);
            action(*window, "actionDorvane_Settings")->trigger();
            auto* dialog = window->findChild<SettingsDialog*>();
            QVERIFY(dialog && dialog->isVisible());
            clickTab(dialog->findChild<QTabWidget*>(QStringLiteral("settingsTabs")), QString::fromLatin1(c.tab));
            c.edit(dialog);
            if (QTest::currentTestFailed()) return;
            {
                ModalDriver saving;
                pressSave(dialog);
                QVERIFY2(boxes(saving).empty(), c.title);
            }
            QVERIFY2(simulatedCurve(*window) == before, c.title);
            QVERIFY2(!RunsProbe::pointCalculationInWorks(*window), c.title);
        }
        // Each edit reached the project.
        {
            ModalDriver saving;
            action(*window, "actionSave")->trigger();
            QVERIFY(boxes(saving).empty());
        }
        const QString written = fileText(project.path);
        QVERIFY(written != saved);
        for (const char* reached : {"Export_xlsx = true", "Restart_mode = 'Resume'", "Chi2_form = 'Pearson'", "Chi2Weight = 2.5"}) {
            QVERIFY2(written.contains(QString::fromLatin1(reached)), reached);
        }
        QVERIFY(written.contains(results.path()));
        QVERIFY(written.contains(QStringLiteral("[ '%1_fwhm', 20.0, 5.0, 60.0, 'FIXED' ]").arg(method)));
        QVERIFY(written.contains(QStringLiteral("[ 'Thickness_1', 250.0, 10.0, 900.0, 'FREE' ]")));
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

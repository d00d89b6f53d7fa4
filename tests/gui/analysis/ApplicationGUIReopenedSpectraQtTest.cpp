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
#include "gui/shell/ProjectFile.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTextEdit>
#include <QThread>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::DummySimulator;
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

// The SIMNRA example as a project whose first two points hold a stored
// result that cannot be simulated, in a copy of its own.
struct BrokenExampleProject {
    explicit BrokenExampleProject(bool roughPastTheLimit) {
        const std::filesystem::path folder = example.path();
        dorvane::InputConfig config;
        config.loadConfig((folder / "simnra_map.toml").string());
        if (roughPastTheLimit) {
            // Five rough sublayers of ten thickness steps each: 100,000 cases.
            config.layers.set({{"UseLayerRoughness", std::vector<bool>{true, false}},
                               {"N_sublayers", std::vector<std::int64_t>{5, 1}}},
                              false);
        }
        std::vector<ResultRow> rows;
        for (const std::string& point : points) {
            ResultEntry entry;
            entry.status = FitStatus::Finished;
            entry.chi2 = 1.2;
            entry.evalCount = 400;
            entry.parameters = {{"Thickness_1", roughPastTheLimit ? 200.0 : -50.0}};
            rows.emplace_back(point, entry);
        }
        const toml::table table = config.toTomlTable();
        path = QString::fromStdString((folder / "broken.dorv").string());
        QVERIFY(dorvane::writeProjectFileFrom(path.toStdString(), &table, rows, folder).empty());
    }

    const dorvane::testing::BundledExampleCopy example{dorvane::testing::kSimnraMapExample};
    const std::vector<std::string> points{"Map_0_X_0_Y", "Map_1000_X_0_Y"};
    QString path;
};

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
        BrokenExampleProject project(roughPastTheLimit);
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
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIReopenedSpectraQtTest)
#include "ApplicationGUIReopenedSpectraQtTest.moc"

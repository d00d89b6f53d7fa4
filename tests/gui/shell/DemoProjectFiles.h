#pragma once

// Demo projects written as users keep them, each in a folder of its own with
// its spectra and reference file named relative to that folder, and the
// window a user starts with one of them opened through Files > Open.

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/analysis/ReportHold.h"

#include "config/InputConfig.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProjectFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvane::guitest {

inline const std::vector<std::string> kDemoSamples = {"Demo_0_X_0_Y", "Demo_500_X_0_Y", "Demo_0_X_500_Y",
                                                      "Demo_500_X_500_Y"};
inline const QString kFirstName = QStringLiteral("first.dorv");
inline const QString kSecondName = QStringLiteral("second.dorv");

// A finished fit of a point of the demo, with a value for every parameter
// the demo fits (its start values).
inline ResultEntry finishedEntry() {
    ResultEntry entry;
    entry.status = FitStatus::Finished;
    entry.chi2 = 1.5;
    entry.evalCount = 40;
    entry.parameters = {{"NRA_particlesSr", 1e11}, {"RBS_particlesSr", 1e11}, {"Thickness_1", 1000.0}, {"TiO2", 0.3}};
    return entry;
}

// How the demo projects are written.
struct ProjectOptions {
    bool exportDorv = false;
    // Evaluations of the first fit stage: the default makes runs quick.
    std::int64_t firstStageEvaluations = 40;
    bool fitted = false;  // every point has a Finished result
    std::vector<std::string> leftUnfitted = {};  // points without a result even when fitted
    std::vector<std::string> samples = kDemoSamples;  // the sample list of first.dorv
    std::vector<ResultRow> stored = {};  // results written as they are, before those of `fitted`
    bool exportXlsx = false;  // the run-end export also writes the results workbook
    bool verbose = true;  // Fit.Verbose: the bundled map asks for no verbose output
    std::string restartMode = "New";  // Analysis.Restart_mode, as the bundled map has it
};

// Two projects of the demo map: first.dorv with the whole map (the options' sample list), second.dorv
// with two of its points.
class TwoProjects {
public:
    explicit TwoProjects(const ProjectOptions& options = {}) {
        QVERIFY(dorvane::guitest::installParserDefinition(ApplicationGUIRunsProbe::demoPath() + "/parsers/demo-two-column.toml"));
        write(firstFolder(), kFirstName, options.samples, options);
        write(secondFolder(), kSecondName, {kDemoSamples[0], kDemoSamples[1]}, options);
    }

    QString scratch() const { return m_scratch.path(); }
    QString firstFolder() const { return m_scratch.path() + "/first"; }
    QString secondFolder() const { return m_scratch.path() + "/second"; }
    QString first() const { return firstFolder() + "/" + kFirstName; }
    QString second() const { return secondFolder() + "/" + kSecondName; }

    // A project of the demo in a folder of its own, listing `samples`.
    static void write(const QString& folder, const QString& name, const std::vector<std::string>& samples,
                      const ProjectOptions& options) {
        const QString demo = ApplicationGUIRunsProbe::demoPath();
        QDir().mkpath(folder + "/spectra");
        for (const QString& spectrum : QDir(demo + "/spectra").entryList(QDir::Files)) {
            QFile::copy(demo + "/spectra/" + spectrum, folder + "/spectra/" + spectrum);
        }
        QFile::copy(demo + "/dummy_reference.txt", folder + "/dummy_reference.txt");
        InputConfig config;
        config.loadConfig((demo + "/demo.toml").toStdString());
        config.analysis.set({{"Sample_list", samples},
                             {"Number_of_samples", static_cast<std::int64_t>(samples.size())},
                             {"Export_dorv", options.exportDorv},
                             {"Export_xlsx", options.exportXlsx},
                             {"Restart_mode", options.restartMode}},
                            false);
        // Cheap fits: the runs here are about what happens to their results.
        config.fit.set({{"MaxEvals", std::vector<std::int64_t>{options.firstStageEvaluations, 10}},
                        {"Nparallels", std::int64_t{1}},
                        {"Nthreads", std::int64_t{1}},
                        {"Verbose", options.verbose}},
                       false);
        const toml::table table = config.toTomlTable();
        const std::string path = (folder + "/" + name).toStdString();
        std::vector<ResultRow> rows = options.stored;
        if (options.fitted) {
            for (const std::string& sample : samples) {
                const auto& unfitted = options.leftUnfitted;
                if (std::find(unfitted.begin(), unfitted.end(), sample) == unfitted.end()) {
                    rows.emplace_back(sample, finishedEntry());
                }
            }
        }
        QVERIFY(writeProjectFileFrom(path, &table, rows, std::filesystem::u8path(folder.toStdString())).empty());
    }

private:
    QTemporaryDir m_scratch;
};

template <typename T>
T* widget(ApplicationGUI& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

inline QAction* action(ApplicationGUI& window, const char* name) { return widget<QAction>(window, name); }

inline QString statusLine(ApplicationGUI& window) { return widget<QLabel>(window, "statusText")->text(); }

// What Point info's results table shows for `metric` of the current point.
inline QString shownResult(ApplicationGUI& window, const QString& metric) {
    return valueBeside(widget<QTableWidget>(window, "tableWidget_2"), metric);
}

// Dots of the Fit Status map in the group with this legend text: one per
// entry of the list, so a point listed twice gives two.
inline int statusDots(ApplicationGUI& window, const char* group) {
    // The heat maps' axes name positions too, but they lie in their scroll area.
    for (PlotWidget* view : widget<QWidget>(window, "plot_area_2")->findChildren<PlotWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!view->isVisible() || !view->plot()->axisTitle(QwtPlot::xBottom).text().startsWith(QStringLiteral("X position"))) {
            continue;
        }
        for (QwtPlotItem* item : view->plot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            if (item->title().text() == QLatin1String(group)) {
                return static_cast<int>(static_cast<QwtPlotCurve*>(item)->dataSize());
            }
        }
        return 0;
    }
    return -1;  // no Fit Status map in sight
}

// Run, as the user starts it, on a project fitted by one worker: the worker
// is held at its first batch while `reports` is put in, then fits the list
// in order until it has handed over `awaited`, and stays held there until
// `reports` lets go. `batches` must be a fresh hold.
inline void runHeldAfter(ApplicationGUI& window, BatchHold& batches, std::optional<ReportHold>& reports,
                         std::vector<ReportHold::Report> awaited) {
    action(window, "actionRun_Analysis")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(batches.entered() > 0, 120000);
    reports.emplace(ApplicationGUIRunsProbe::progressCallback(window));
    reports->holdAfter(std::move(awaited));
    batches.release();
    QVERIFY(reports->waitUntilHeld());
}

// Aborts as the user does while a fit is held in its report; the hold lets
// go once the abort's wait turns the event loop.
inline void abortHeldReport(ApplicationGUI& window, ReportHold& reports) {
    QTimer::singleShot(0, &window, [&reports] { reports.release(); });
    action(window, "actionAbort_Analysis")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(statusLine(window).startsWith(QStringLiteral("Analysis aborted: ")), 120000);
}

// Fires the window's 5 s flush, then tells whether the Fit Status map shows
// this many dots in the group.
inline bool mapShowsAfterFlush(ApplicationGUI& window, const char* group, int dots) {
    ApplicationGUIRunsProbe::fireFlushTimer(window);
    return statusDots(window, group) == dots;
}

// The progress bar's value and the percentage it shows.
inline void verifyProgressBar(ApplicationGUI& window, int percent) {
    const QProgressBar* bar = widget<QProgressBar>(window, "progressBar");
    QCOMPARE(bar->value(), percent);
    QCOMPARE(bar->text(), QStringLiteral("%1%").arg(percent));
}

// Clicks the point's first row in the sample list, as a user selects it.
inline void clickPoint(ApplicationGUI& window, const std::string& point) {
    QListWidget* list = widget<QListWidget>(window, "listWidget_samples");
    const QList<QListWidgetItem*> items = list->findItems(QString::fromStdString(point), Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    list->scrollToItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(items.front()).center());
    QCOMPARE(list->currentItem(), items.front());
}

inline QStringList listedSamples(ApplicationGUI& window) {
    QStringList names;
    QListWidget* list = widget<QListWidget>(window, "listWidget_samples");
    for (int row = 0; row < list->count(); ++row) names << list->item(row)->text();
    return names;
}

// The window a user starts, with `recent` in its recent projects, and a
// project opened through Files > Open.
inline std::unique_ptr<ApplicationGUI> windowWithProject(const QString& project, const QStringList& recent = {}) {
    ApplicationSettings settings;
    for (const QString& path : recent) settings.recentProjects.push_back(path.toStdString());
    auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), settings, nullptr);
    window->resize(1200, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("The main window was not exposed.");
    ModalDriver driver;
    driver.chooseNextFile(project);
    action(*window, "actionOpen_File")->trigger();
    if (!driver.allAnswered()) qWarning("The file dialog did not come.");
    return window;
}

// ---- Live analysis of the demo's points

inline bool finished(const ApplicationGUI& window, const std::string& sample) {
    return ApplicationGUIRunsProbe::status(window, sample) == std::optional<FitStatus>(FitStatus::Finished);
}

// Writes a point's spectra into the live folder as the instrument does.
inline void addLivePoint(const QString& folder, const std::string& sample) {
    for (const char* method : {"RBS", "NRA"}) {
        const QString name = QString::fromStdString(sample) + "_" + method + ".txt";
        QVERIFY(QFile::copy(ApplicationGUIRunsProbe::demoPath() + "/spectra/" + name, folder + "/" + name));
    }
}

// Starts live analysis as the user does: the Live action, then the folder.
inline void startLive(ApplicationGUI& window, const QString& folder) {
    ModalDriver driver;
    driver.chooseNextFile(folder);
    action(window, "actionLive_Analysis")->trigger();
    QVERIFY(driver.allAnswered());
    QVERIFY(ApplicationGUIRunsProbe::liveMode(window));
}

// Live analysis on a new folder that holds the demo's first two points,
// once both are fitted and the window waits for more.
inline void startLiveOnTwoPoints(ApplicationGUI& window, const QString& folder) {
    QVERIFY(QDir().mkpath(folder));
    addLivePoint(folder, kDemoSamples[0]);
    addLivePoint(folder, kDemoSamples[1]);
    startLive(window, folder);
    if (QTest::currentTestFailed()) return;
    // Only turns a hang into a failure.
    QTRY_VERIFY_WITH_TIMEOUT(finished(window, kDemoSamples[0]) && finished(window, kDemoSamples[1]) &&
                                 !ApplicationGUIRunsProbe::running(window),
                             120000);
}

}  // namespace dorvane::guitest

// Renders the main window, in the dark and in the light theme at the default,
// a smaller and a larger size, to PNG files so that a reviewer can see the program
// without a desktop.
// Usage: dorvane_screenshots <output folder>
// Run it under a display server (scripts/screenshots uses xvfb-run).
#include "gui/settings/SettingsDialog.h"
#include "gui/settings/SettingsTabImages.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProgramStartup.h"
#include "core/IBAChi2.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tools/screenshots/HeatmapScreenshots.h"
#include "tools/screenshots/ListedSamples.h"
#include "tools/screenshots/ScreenshotSizes.h"
#include "tools/screenshots/ShownWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTextStream>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>
#include <QSlider>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

using dorvane::shownWindowWithPlotControls;
using dorvane::sizeName;

// Lets the window lay out and paint, then grabs it.
bool grabWindow(dorvane::ApplicationGUI& window, const QString& target) {
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
    const bool saved = window.grab().save(target, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(target));
    return saved;
}

bool saveWindow(const QString& baseDir, bool darkMode, const QSize& size, const QString& target) {
    auto window = shownWindowWithPlotControls(baseDir, darkMode, size);
    return grabWindow(*window, target);
}

// The views for a fitted point of the example map: its measured and
// simulated spectra with the element curves, its depth profile in both depth
// units, the stoichiometry pie in both modes and the Fit Status map.
bool saveViews(const QString& baseDir, bool darkMode, const QSize& size, const QString& output) {
    using Probe = dorvane::ApplicationGUIViewsProbe;
    auto window = shownWindowWithPlotControls(baseDir, darkMode, size);
    // The SIMNRA methods name their reference files relative to the project.
    QDir::setCurrent(Probe::examplePath());
    Probe::loadExample(*window);

    // Most points fitted to their true gold thickness, one still running,
    // one failed, one aborted and the rest waiting, as in the middle of a run.
    QFile truth(Probe::examplePath() + QStringLiteral("/truth.csv"));
    if (!truth.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream lines(&truth);
    lines.readLine();
    const dorvane::FitStatus statuses[] = {dorvane::FitStatus::Running, dorvane::FitStatus::Error,
                                           dorvane::FitStatus::Aborted};
    int index = 0;
    while (!lines.atEnd()) {
        const QStringList fields = lines.readLine().split(QLatin1Char(','));
        if (fields.size() != 2) continue;
        if (index < 24) {
            Probe::addStatus(*window, fields[0].toStdString(), fields[1].toDouble(), dorvane::FitStatus::Finished);
        } else if (index < 27) {
            Probe::addStatus(*window, fields[0].toStdString(), fields[1].toDouble(), statuses[index - 24]);
        }
        ++index;
    }

    const std::string sample = "Map_3000_X_1000_Y";
    const double goldThickness = 205.0;
    dorvane::IBAChi2 chi2(Probe::config(*window), 1, true);
    chi2.setSample(sample);
    chi2.calcChi2({{goldThickness}}, {"Thickness_1"}, true);
    Probe::setSpectra(*window, sample, std::make_shared<dorvane::MethodSpectra>(chi2.rowSpectra.at(0)),
                      std::make_shared<dorvane::MethodElementalSpectra>(chi2.rowElementalSpectra.at(0)));
    dorvane::listSamplesAsTheWindowDoes(*window, Probe::config(*window));

    const QString theme = darkMode ? QStringLiteral("dark") : QStringLiteral("light");
    bool ok = true;
    auto save = [&](const QString& name) {
        ok = grabWindow(*window, output + QStringLiteral("/views-%1-%2-%3.png").arg(name, theme, sizeName(size))) && ok;
    };

    // The slice near 200e15 atoms/cm2 crosses the gold gradient, so the pie
    // mixes gold and silicon.
    if (QSlider* slider = Probe::depthSlider(*window)) slider->setValue(slider->maximum() * 4 / 100);
    Probe::elementSpectraBox(*window)->setChecked(true);
    Probe::setViewerMode(*window, QStringLiteral("Point (1D)"));
    Probe::select(*window, QString::fromStdString(sample));
    save(QStringLiteral("spectra-depth-areal-pie-slice"));

    Probe::setDepthInNm(*window, true);
    Probe::select(*window, QString::fromStdString(sample));
    save(QStringLiteral("depth-nm"));

    Probe::pieType(*window)->setCurrentText(QStringLiteral("Pie Chart (Bulk)"));
    Probe::setViewerMode(*window, QStringLiteral("Fit Status"));
    save(QStringLiteral("fit-status-pie-bulk"));
    return ok;
}

// The window as a user sees it right after opening the example map by its
// path (the first point drawn without a click), then every page of the
// settings dialog over that project at the dialog's own size; the dark window
// last switches to the light theme through the View menu, again without
// another click.
bool saveExampleProject(const QString& baseDir, bool darkMode, const QSize& size, const QString& output) {
    auto window = shownWindowWithPlotControls(baseDir, darkMode, size);
    const QString theme = darkMode ? QStringLiteral("dark") : QStringLiteral("light");
    if (!window->openProject(dorvane::ApplicationGUIViewsProbe::examplePath() + QStringLiteral("/simnra_map.toml"))) {
        return false;
    }
    bool ok = grabWindow(*window, output + QStringLiteral("/main-window-example-%1-%2.png").arg(theme, sizeName(size)));

    // The dialog opens at its own size, whatever the window's.
    if (size == dorvane::screenshotSizes().front()) {
        auto* openSettings = window->findChild<QAction*>(QStringLiteral("actionDorvane_Settings"));
        if (!openSettings) return false;
        openSettings->trigger();
        auto* dialog = window->findChild<dorvane::SettingsDialog*>();
        if (!dialog) return false;
        const QStringList pages = dorvane::saveSettingsTabImages(*dialog, output + QStringLiteral("/settings-") + theme);
        for (const QString& page : pages) std::printf("wrote %s\n", qPrintable(page));
        dialog->reject();
        ok = ok && pages.size() == 5;
    }
    if (darkMode) {
        auto* darkModeAction = window->findChild<QAction*>(QStringLiteral("actionDark_Mode"));
        if (!darkModeAction) return false;
        darkModeAction->trigger();
        ok = grabWindow(*window, output + QStringLiteral("/main-window-example-switched-to-light-%1.png")
                                              .arg(sizeName(size))) &&
             ok;
    }
    return ok;
}


// The window in the middle of a run of the example map: the progress bar,
// the status line with the analysis speeds and the Fit Status map in the
// colours of finished, running and queued points. The run is aborted after
// the picture; it writes nothing into the example folder.
bool saveRunningExample(const QString& baseDir, bool darkMode, const QSize& size, const QString& output) {
    using Runs = dorvane::ApplicationGUIRunsProbe;
    using Views = dorvane::ApplicationGUIViewsProbe;
    auto window = shownWindowWithPlotControls(baseDir, darkMode, size);
    QDir::setCurrent(Views::examplePath());
    if (!window->openProject(Views::examplePath() + QStringLiteral("/simnra_map.toml"))) return false;
    QTemporaryDir results;
    Runs::config(*window).analysis.set(
        {{"Result_dir", results.path().toStdString()}, {"Export_dorv", false}, {"Export_xlsx", false}}, false);
    // Longer fits than the example's, so that the picture catches the run
    // between two result flushes rather than after its end.
    Runs::config(*window).fit.set({{"MaxEvals", std::vector<std::int64_t>{3000, 1000}}}, false);
    Views::setViewerMode(*window, QStringLiteral("Fit Status"));

    auto* run = window->findChild<QAction*>(QStringLiteral("actionRun_Analysis"));
    if (!run) return false;
    run->trigger();
    // A quarter of the map fitted: results have been flushed at least once
    // and the status line shows the speeds.
    const int total = window->findChild<QListWidget*>(QStringLiteral("listWidget_samples"))->count();
    QElapsedTimer clock;
    clock.start();
    while (Runs::running(*window) && Runs::finishedSamples(*window) < total / 4 && clock.elapsed() < 300000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const bool midRun = Runs::running(*window);
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
    const QString theme = darkMode ? QStringLiteral("dark") : QStringLiteral("light");
    const QString target = output + QStringLiteral("/run-example-%1-%2.png").arg(theme, sizeName(size));
    const bool saved = window->grab().save(target, "PNG");
    std::printf("%s %s%s\n", saved ? "wrote" : "could not write", qPrintable(target),
                midRun ? "" : " (the run had already ended)");
    if (Runs::running(*window)) window->abortAnalysis();
    Runs::waitForRunEnd(*window);
    return saved && midRun;
}

// The Message view after a flood from a worker: at its top, the note that
// names the session's message file above the newest lines; at its end, a
// line too long to show, cut with a note, and the line after it.
bool saveMessageFlood(const QString& baseDir, const QSize& size, const QString& output) {
    auto window = shownWindowWithPlotControls(baseDir, true, size);
    std::thread writer([] {
        for (int line = 0; line < 8000; ++line) {
            std::cout << "[BatchIBASolver] solver error for sample Map_" << line << "_X_0_Y: cannot be read\n";
        }
        std::cout << std::string(100000, 'x') << std::endl;
        std::cout << "the line after the long one" << std::endl;
    });
    writer.join();
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
    auto* view = window->findChild<QTextEdit*>(QStringLiteral("textEdit_status"));
    if (!view) return false;
    bool ok = grabWindow(*window, output + QStringLiteral("/messages-end-dark-%1.png").arg(sizeName(size)));
    view->verticalScrollBar()->setValue(0);
    ok = grabWindow(*window, output + QStringLiteral("/messages-top-dark-%1.png").arg(sizeName(size))) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // The screenshots must not read or change the user's preferences.
    QTemporaryDir preferences;
    qputenv("APPDATA", preferences.path().toUtf8());

    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc != 2) {
        std::fprintf(stderr, "usage: dorvane_screenshots <output folder>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    const QString baseDir = dorvane::findBaseFolder(QCoreApplication::applicationDirPath());
    bool ok = true;
    for (const QSize& size : dorvane::screenshotSizes()) {
        for (const bool dark : {true, false}) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            ok = saveWindow(baseDir, dark, size,
                            output + QStringLiteral("/main-window-%1-%2.png").arg(theme, dorvane::sizeName(size))) &&
                 ok;
            ok = saveViews(baseDir, dark, size, output) && ok;
            ok = saveExampleProject(baseDir, dark, size, output) && ok;
        }
    }
    // A run takes a while; the window at its default size shows it.
    ok = saveRunningExample(baseDir, true, dorvane::screenshotSizes().front(), output) && ok;
    ok = saveRunningExample(baseDir, false, dorvane::screenshotSizes().front(), output) && ok;
    ok = saveMessageFlood(baseDir, dorvane::screenshotSizes().front(), output) && ok;
    ok = dorvane::saveHeatmapScreenshots(baseDir, output) && ok;
    return ok ? 0 : 1;
}

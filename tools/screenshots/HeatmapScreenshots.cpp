#include "tools/screenshots/HeatmapScreenshots.h"

#include "gui/analysis/HeatMapPlanning.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/gui/analysis/ApplicationGUIHeatmapProbe.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tools/screenshots/ListedSamples.h"
#include "tools/screenshots/ScreenshotSizes.h"
#include "tools/screenshots/ShownWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_item.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace dorvane {

namespace {

using Views = ApplicationGUIViewsProbe;
using Maps = ApplicationGUIHeatmapProbe;
using Runs = ApplicationGUIRunsProbe;

// A shown fitted point without simulated spectra has them worked out aside
// and drawn a moment later, as a user sees them: the picture waits for them.
void waitForShownSpectrum(ApplicationGUI& window) {
    const auto drawn = [&window] {
        for (const QwtPlotItem* item : Views::spectrumPlot(window)->plot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            if (item->title().text() == QLatin1String("Simulated")) return true;
        }
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    while (!drawn() && waited.elapsed() < 60000) {
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

// The example map opened and fitted in a shown window of the given size, with
// both plot control panels open; its list not yet shown.
std::unique_ptr<ApplicationGUI> exampleMapWindow(const QString& baseDir, bool darkMode, const QSize& size) {
    auto window = shownWindowWithPlotControls(baseDir, darkMode, size);
    QDir::setCurrent(Views::examplePath());
    Views::loadExample(*window);
    Maps::fitExampleMap(*window);
    return window;
}

// The fitted example map, its first point shown with its spectra.
std::unique_ptr<ApplicationGUI> fittedMapWindow(const QString& baseDir, bool darkMode, const QSize& size) {
    auto window = exampleMapWindow(baseDir, darkMode, size);
    listSamplesAsTheWindowDoes(*window, Views::config(*window));
    waitForShownSpectrum(*window);
    return window;
}

// Shows the maps of one quantity in one mode and waits until they are drawn.
bool showMaps(ApplicationGUI& window, const char* quantity, int depthStep, HeatInterpolation interpolation) {
    Maps::selectQuantity(window, QString::fromLatin1(quantity));
    if (QSlider* slider = Maps::slider(window)) {
        const QSignalBlocker blocker(slider);
        slider->setValue(depthStep);
    }
    Maps::setInterpolation(window, interpolation);
    Views::setViewerMode(window, QStringLiteral("Cross Section (2D)"));
    const bool drawn = Maps::waitForMaps(window);
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
    return drawn;
}

// The fitted example map with its sample list cut to a few points, as Load
// Samples cuts it, and the first of them selected.
std::unique_ptr<ApplicationGUI> fewPointsWindow(const QString& baseDir, bool darkMode, const QSize& size,
                                                const std::vector<std::string>& samples) {
    auto window = fittedMapWindow(baseDir, darkMode, size);
    Views::config(*window).analysis.set({{"Sample_list", samples}}, false);
    listSamplesAsTheWindowDoes(*window, Views::config(*window));
    if (!samples.empty()) waitForShownSpectrum(*window);
    return window;
}

// The example map whose last `failed` points' fits ended in Error, as a run
// leaves them: the entry holds no fitted value, its layer stack the
// project's start values.
std::unique_ptr<ApplicationGUI> failedPointsWindow(const QString& baseDir, bool darkMode, const QSize& size,
                                                   std::size_t failed) {
    auto window = exampleMapWindow(baseDir, darkMode, size);
    const auto& samples = std::get<std::vector<std::string>>(*Views::config(*window).analysis.getPtr("Sample_list"));
    for (std::size_t i = samples.size() - std::min(failed, samples.size()); i < samples.size(); ++i) {
        ResultEntry entry;
        entry.status = FitStatus::Error;
        Views::store(*window, samples[i], entry);
    }
    // The progress bar and Point info of the first point follow.
    listSamplesAsTheWindowDoes(*window, Views::config(*window));
    if (failed < samples.size()) waitForShownSpectrum(*window);
    return window;
}

// The points of `samples`, each fitted, its chi-square and gold thickness
// growing with its place in the list; their spectra, the example's first
// point's, are copied to `spectra`.
std::unique_ptr<ApplicationGUI> namedPointsWindow(const QString& baseDir, bool darkMode, const QSize& size,
                                                  const QString& spectra, const std::vector<std::string>& samples) {
    auto window = fittedMapWindow(baseDir, darkMode, size);
    Views::setSpectrumFolder(*window, spectra);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        for (const char* method : {"RBS165", "RBS135"}) {
            QFile::copy(QStringLiteral("%1/spectra/Map_0_X_0_Y_%2.txt").arg(Views::examplePath(), method),
                        QStringLiteral("%1/%2_%3.txt").arg(spectra, QString::fromStdString(samples[i]), method));
        }
        ResultEntry entry;
        entry.status = FitStatus::Finished;
        entry.chi2 = 1.0 + 0.1 * static_cast<double>(i);
        entry.breakdown = {{"RBS165", entry.chi2 / 2}, {"RBS135", entry.chi2 / 2}};
        entry.parameters = {{"Thickness_1", 100.0 + 10.0 * static_cast<double>(i)}};
        Views::store(*window, samples[i], entry);
    }
    Views::config(*window).analysis.set({{"Sample_list", samples}}, false);
    listSamplesAsTheWindowDoes(*window, Views::config(*window));
    waitForShownSpectrum(*window);
    return window;
}

// Twenty points of a line scan 1000 um apart at 33 degrees, named as a stage
// writes them, in whole micrometres ("Scan_839_X_545_Y").
std::vector<std::string> lineScan() {
    const double angle = 33.0 * std::acos(-1.0) / 180.0;
    std::vector<std::string> samples;
    for (int i = 0; i < 20; ++i) {
        const double along = 1000.0 * i;
        samples.push_back(QStringLiteral("Scan_%1_X_%2_Y")
                              .arg(along * std::cos(angle), 0, 'f', 0)
                              .arg(along * std::sin(angle), 0, 'f', 0)
                              .toStdString());
    }
    return samples;
}

// A grid of `columns` x `rows` points, `dx` x `dy` um apart, each number
// written as printf's %g writes it ("G_0.5_X_0.25_Y").
std::vector<std::string> smallGrid(int columns, int rows, double dx, double dy) {
    std::vector<std::string> samples;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            char name[96];
            std::snprintf(name, sizeof name, "G_%g_X_%g_Y", dx * column, dy * row);
            samples.emplace_back(name);
        }
    }
    return samples;
}

// A window of the given size that has opened a project by its path, as a
// user does, with both plot control panels open; the project's relative
// folders are found from its own folder.
std::unique_ptr<ApplicationGUI> openedProjectWindow(const QString& baseDir, bool darkMode, const QSize& size,
                                                    const QString& project) {
    auto window = shownWindowWithPlotControls(baseDir, darkMode, size);
    QDir::setCurrent(QFileInfo(project).absolutePath());
    if (!window->openProject(project)) return nullptr;
    return window;
}

// Results for the demo's points, the first `count` of them: a titanium
// oxide layer that thickens and holds more titanium from point to point,
// so that at a depth inside the thicker layers the silicon under the
// thinner ones shows.
void fitDemoPoints(ApplicationGUI& window, std::size_t count) {
    const char* samples[] = {"Demo_0_X_0_Y", "Demo_500_X_0_Y", "Demo_0_X_500_Y", "Demo_500_X_500_Y"};
    for (std::size_t i = 0; i < count && i < 4; ++i) {
        ResultEntry entry;
        entry.status = FitStatus::Finished;
        entry.chi2 = 2.0 + static_cast<double>(i);
        entry.breakdown = {{"RBS", 1.0 + static_cast<double>(i)}, {"NRA", 1.0}};
        entry.evalCount = 800;
        entry.elapsedSeconds = 12.75 + static_cast<double>(i);
        // Fitted values as long as a fit gives them.
        entry.parameters = {{"Thickness_1", 700.0 + 150.0 * static_cast<double>(i)},
                            {"Cons_1_Ti", 0.2 + 0.05 * static_cast<double>(i)},
                            {"NRA_particlesSr", 1.105718641e11 + 2.5e8 * static_cast<double>(i)},
                            {"RBS_particlesSr", 9.876543217e10}};
        Views::store(window, samples[i], entry);
    }
    // The first point's tables show its fitted values.
    Views::select(window, QString::fromLatin1(samples[0]));
}

// Opens another project in the window, discarding what the window holds
// when it asks, as the user who looks at the other project does.
bool openDiscarding(ApplicationGUI& window, const QString& project) {
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->button(QMessageBox::Discard)) return;
        answer.stop();
        box->button(QMessageBox::Discard)->click();
    });
    answer.start(10);
    QDir::setCurrent(QFileInfo(project).absolutePath());
    return window.openProject(project);
}

bool save(QWidget& widget, const QString& target) {
    const bool saved = widget.grab().save(target, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(target));
    return saved;
}

}  // namespace

bool saveHeatmapScreenshots(const QString& baseDir, const QString& output) {
    bool ok = true;
    // The whole window with a map per element, at every size in both themes.
    for (const QSize& size : screenshotSizes()) {
        for (const bool dark : {true, false}) {
            auto window = fittedMapWindow(baseDir, dark, size);
            ok = showMaps(*window, "All elements", 4, HeatInterpolation::Linear) && ok;
            ok = save(*window, output + QStringLiteral("/heatmap-window-%1-%2.png")
                                            .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                 sizeName(size))) &&
                 ok;
        }
    }

    // Too few positions for a map: the Fit Status map, the gold thickness
    // map and the element maps of two points on one row, of three on the
    // map's diagonal and of one point.
    struct FewPoints {
        const char* name;
        std::vector<std::string> samples;
    };
    const FewPoints fewPoints[] = {{"row", {"Map_0_X_3000_Y", "Map_5000_X_3000_Y"}},
                                   {"diagonal", {"Map_0_X_0_Y", "Map_2000_X_2000_Y", "Map_5000_X_5000_Y"}},
                                   {"one", {"Map_2000_X_3000_Y"}}};
    for (const QSize& size : screenshotSizes()) {
        for (const bool dark : {true, false}) {
            for (const FewPoints& few : fewPoints) {
                auto window = fewPointsWindow(baseDir, dark, size, few.samples);
                const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
                const QString suffix =
                    QStringLiteral("%1-%2-%3.png").arg(QString::fromLatin1(few.name), theme, sizeName(size));
                Views::setViewerMode(*window, QStringLiteral("Fit Status"));
                for (int round = 0; round < 5; ++round) QApplication::processEvents();
                ok = save(*window, output + QStringLiteral("/fit-status-few-points-") + suffix) && ok;
                ok = showMaps(*window, "Thickness_1", 0, HeatInterpolation::Linear) && ok;
                ok = save(*window, output + QStringLiteral("/heatmap-few-points-") + suffix) && ok;
                // Two maps in a row, where a notice has the least room.
                ok = showMaps(*window, "All elements", 4, HeatInterpolation::Linear) && ok;
                ok = save(*window, output + QStringLiteral("/heatmap-few-points-elements-") + suffix) && ok;
            }
        }
    }

    // Points whose fits ended in Error among the fitted map, and in place
    // of all of it: the maps and the pie leave them out, and say so where
    // no point is left. A line scan written in whole micrometres makes no
    // map either.
    for (const QSize& size : screenshotSizes()) {
        for (const bool dark : {true, false}) {
            const QString suffix =
                QStringLiteral("%1-%2.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), sizeName(size));
            auto someFailed = failedPointsWindow(baseDir, dark, size, 6);
            ok = showMaps(*someFailed, "Thickness_1", 0, HeatInterpolation::Linear) && ok;
            ok = save(*someFailed, output + QStringLiteral("/heatmap-failed-row-") + suffix) && ok;
            auto allFailed = failedPointsWindow(baseDir, dark, size, 36);
            ok = showMaps(*allFailed, "All elements", 4, HeatInterpolation::Linear) && ok;
            Views::redrawPie(*allFailed);
            ok = save(*allFailed, output + QStringLiteral("/heatmap-every-point-failed-") + suffix) && ok;
            QTemporaryDir spectra;
            auto line = namedPointsWindow(baseDir, dark, size, spectra.path(), lineScan());
            ok = showMaps(*line, "Thickness_1", 0, HeatInterpolation::Linear) && ok;
            ok = save(*line, output + QStringLiteral("/heatmap-line-scan-in-whole-um-") + suffix) && ok;
            // Grids written at their own pitch make maps: 2 x 2 points a
            // micrometre apart, and 6 x 6 points half a micrometre by a
            // quarter, triangulated in the Delaunay mode.
            QTemporaryDir gridSpectra;
            auto square = namedPointsWindow(baseDir, dark, size, gridSpectra.path(), smallGrid(2, 2, 1.0, 1.0));
            ok = showMaps(*square, "Thickness_1", 0, HeatInterpolation::Linear) && ok;
            ok = save(*square, output + QStringLiteral("/heatmap-2x2-grid-in-whole-um-") + suffix) && ok;
            QTemporaryDir smallSpectra;
            auto small = namedPointsWindow(baseDir, dark, size, smallSpectra.path(), smallGrid(6, 6, 0.5, 0.25));
            ok = showMaps(*small, "Thickness_1", 0, HeatInterpolation::DelaunayLinear) && ok;
            ok = save(*small, output + QStringLiteral("/heatmap-micrometre-grid-delaunay-") + suffix) && ok;
        }
    }

    // Three maps, the demo's elements, each with points on its corners.
    for (const QSize& size : screenshotSizes()) {
        for (const bool dark : {true, false}) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            auto window = openedProjectWindow(baseDir, dark, size, Runs::demoPath() + QStringLiteral("/demo.toml"));
            if (!window) return false;
            fitDemoPoints(*window, 4);
            // Step 15 of 100 lies inside the thicker oxide layers only.
            ok = showMaps(*window, "All elements", 15, HeatInterpolation::Linear) && ok;
            ok = save(*window, output + QStringLiteral("/heatmap-three-maps-%1-%2.png").arg(theme, sizeName(size))) &&
                 ok;
            // A setup value the demo keeps FIXED, and "Two elements" before
            // any element is chosen: one frame each, that says why.
            ok = showMaps(*window, "RBS_fwhm", 0, HeatInterpolation::Linear) && ok;
            ok = save(*window, output + QStringLiteral("/heatmap-fixed-quantity-%1-%2.png").arg(theme, sizeName(size))) &&
                 ok;
            ok = showMaps(*window, "Two elements", 15, HeatInterpolation::Linear) && ok;
            ok = save(*window,
                      output + QStringLiteral("/heatmap-no-element-chosen-%1-%2.png").arg(theme, sizeName(size))) &&
                 ok;
        }
    }

    // Lists whose maps have no values to show: the points where they lie,
    // with the reason on every map.
    for (const QSize& size : screenshotSizes()) {
        for (const bool dark : {true, false}) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            const auto shot = [&](const char* name) {
                return output + QStringLiteral("/heatmap-without-values-%1-%2-%3.png")
                                    .arg(QString::fromLatin1(name), theme, sizeName(size));
            };
            // The example map opened before any run.
            auto unfitted = openedProjectWindow(baseDir, dark, size, Views::examplePath() + "/simnra_map.toml");
            if (!unfitted) return false;
            ok = showMaps(*unfitted, "All elements", 0, HeatInterpolation::Linear) && ok;
            ok = save(*unfitted, shot("map-before-a-run")) && ok;

            // The demo opened over the fitted map's element maps.
            auto other = fittedMapWindow(baseDir, dark, size);
            ok = showMaps(*other, "All elements", 4, HeatInterpolation::Linear) && ok;
            ok = openDiscarding(*other, Runs::demoPath() + QStringLiteral("/demo.toml")) && ok;
            ok = Maps::waitForMaps(*other) && ok;
            ok = save(*other, shot("demo-opened-after-the-map")) && ok;

            // Two fitted points of the demo cut to one without a result.
            auto cut = openedProjectWindow(baseDir, dark, size, Runs::demoPath() + QStringLiteral("/demo.toml"));
            if (!cut) return false;
            fitDemoPoints(*cut, 2);
            ok = showMaps(*cut, "Thickness_1", 0, HeatInterpolation::Linear) && ok;
            Views::config(*cut).analysis.set({{"Sample_list", std::vector<std::string>{"Demo_500_X_500_Y"}}}, false);
            listSamplesAsTheWindowDoes(*cut, Views::config(*cut));
            // Saving the settings dialog redraws the maps of the new list.
            Maps::redraw(*cut);
            ok = Maps::waitForMaps(*cut) && ok;
            ok = save(*cut, shot("cut-to-an-unfitted-point")) && ok;

            // The fitted map's list emptied.
            auto emptied = fewPointsWindow(baseDir, dark, size, {});
            ok = showMaps(*emptied, "Thickness_1", 0, HeatInterpolation::Linear) && ok;
            ok = save(*emptied, shot("emptied-list")) && ok;
        }
    }

    // The view in every mode, at the window's default size.
    auto window = fittedMapWindow(baseDir, true, screenshotSizes().front());
    struct Shot {
        const char* file;
        const char* quantity;
        int depthStep;
    };
    // Step 4 of 100 lies near 200e15 atoms/cm2, across the gold gradient.
    const Shot shots[] = {{"au-thickness", "Thickness_1", 0}, {"chi2", "Chi2", 0}, {"au-at-depth", "Au", 4}};
    for (int mode = 0; mode <= static_cast<int>(HeatInterpolation::DelaunayLinear); ++mode) {
        const auto interpolation = static_cast<HeatInterpolation>(mode);
        for (const Shot& shot : shots) {
            ok = showMaps(*window, shot.quantity, shot.depthStep, interpolation) && ok;
            const QString target = output + QStringLiteral("/heatmap-%1-%2.png")
                                                .arg(QString::fromLatin1(shot.file),
                                                     QString::fromStdString(interpolationModeName(interpolation)));
            ok = save(*Maps::view(*window), target) && ok;
        }
    }
    return ok;
}

}  // namespace dorvane

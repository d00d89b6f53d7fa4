#include "tools/screenshots/HeatmapScreenshots.h"

#include "gui/analysis/HeatMapPlanning.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/gui/analysis/ApplicationGUIHeatmapProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tools/screenshots/ListedSamples.h"
#include "tools/screenshots/ScreenshotSizes.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSlider>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace dorvane {

namespace {

using Views = ApplicationGUIViewsProbe;
using Maps = ApplicationGUIHeatmapProbe;

// The example map opened and fitted in a shown window of the given size, with
// both plot control panels open.
std::unique_ptr<ApplicationGUI> fittedMapWindow(const QString& baseDir, bool darkMode, const QSize& size) {
    ApplicationSettings settings;
    settings.darkMode = darkMode;
    settings.checkBox_edp = true;
    settings.checkBox_spectrum = true;
    auto window = std::make_unique<ApplicationGUI>(baseDir, settings, nullptr);
    window->resize(size);
    window->show();
    QApplication::processEvents();
    QDir::setCurrent(Views::examplePath());
    Views::loadExample(*window);
    Maps::fitExampleMap(*window);
    listSamplesAsTheWindowDoes(*window, Views::config(*window));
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
    return window;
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
    // map and the element maps of two points on one row and of one point.
    struct FewPoints {
        const char* name;
        std::vector<std::string> samples;
    };
    const FewPoints fewPoints[] = {{"row", {"Map_0_X_3000_Y", "Map_5000_X_3000_Y"}}, {"one", {"Map_2000_X_3000_Y"}}};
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

    // The view in every mode, in the smaller window.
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

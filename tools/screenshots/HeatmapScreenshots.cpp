#include "tools/screenshots/HeatmapScreenshots.h"

#include "gui/analysis/HeatMapPlanning.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/gui/analysis/ApplicationGUIHeatmapProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSlider>

#include <cstdio>
#include <memory>

namespace dorvane {

bool saveHeatmapScreenshots(const QString& baseDir, const QString& output) {
    using Views = ApplicationGUIViewsProbe;
    using Maps = ApplicationGUIHeatmapProbe;
    ApplicationSettings settings;
    settings.darkMode = true;
    auto window = std::make_unique<ApplicationGUI>(baseDir, settings, nullptr);
    window->resize(1400, 900);
    window->show();
    QApplication::processEvents();
    QDir::setCurrent(Views::examplePath());
    Views::loadExample(*window);
    Maps::fitExampleMap(*window);

    struct Shot {
        const char* file;
        const char* quantity;
        int depthStep;
    };
    // Step 4 of 100 lies near 200e15 atoms/cm2, across the gold gradient.
    const Shot shots[] = {{"au-thickness", "Thickness_1", 0}, {"chi2", "Chi2", 0}, {"au-at-depth", "Au", 4}};
    bool ok = true;
    for (int mode = 0; mode <= static_cast<int>(HeatInterpolation::DelaunayLinear); ++mode) {
        const auto interpolation = static_cast<HeatInterpolation>(mode);
        for (const Shot& shot : shots) {
            Maps::selectQuantity(*window, QString::fromLatin1(shot.quantity));
            if (QSlider* slider = Maps::slider(*window)) {
                const QSignalBlocker blocker(slider);
                slider->setValue(shot.depthStep);
            }
            Maps::setInterpolation(*window, interpolation);
            Views::setViewerMode(*window, QStringLiteral("Cross Section (2D)"));
            ok = Maps::waitForMaps(*window) && ok;
            for (int round = 0; round < 5; ++round) QApplication::processEvents();
            const QString target = output + QStringLiteral("/heatmap-%1-%2.png")
                                                .arg(QString::fromLatin1(shot.file),
                                                     QString::fromStdString(interpolationModeName(interpolation)));
            const bool saved = Maps::view(*window)->grab().save(target, "PNG");
            std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(target));
            ok = saved && ok;
        }
    }
    return ok;
}

}  // namespace dorvane

#pragma once

#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "tests/gui/analysis/ApplicationGUIHeatmapProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace dorvane::guitest {

// A shown window at a size where every map fits, with the example map
// loaded and fitted.
inline std::unique_ptr<ApplicationGUI> fittedExampleWindow() {
    auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings{}, nullptr);
    window->resize(1400, 900);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("The main window was not exposed.");
    ApplicationGUIViewsProbe::loadExample(*window);
    ApplicationGUIHeatmapProbe::fitExampleMap(*window);
    return window;
}

}  // namespace dorvane::guitest

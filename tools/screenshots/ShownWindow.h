#pragma once

#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QApplication>
#include <QSize>
#include <QString>

#include <memory>

namespace dorvane {

// The window at the given size in the given theme, shown and laid out, with
// the preferences of a user who keeps both plot control panels open.
inline std::unique_ptr<ApplicationGUI> shownWindowWithPlotControls(const QString& baseDir, bool darkMode,
                                                                   const QSize& size) {
    ApplicationSettings settings;
    settings.darkMode = darkMode;
    settings.checkBox_edp = true;
    settings.checkBox_spectrum = true;
    auto window = std::make_unique<ApplicationGUI>(baseDir, settings, nullptr);
    window->resize(size);
    window->show();
    QApplication::processEvents();
    return window;
}

}  // namespace dorvane

#pragma once

#include "gui/shell/ApplicationSettings.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QApplication;
class QWidget;

namespace dorvane {

// Pieces of the program's start-up that main() strings together, kept here so
// that tests can run them without starting a process.

// The factor as the "%g" form writes it in the C locale: 1.0 gives "1",
// 1.25 gives "1.25", also under a decimal-comma locale.
std::string scaleFactorText(double factor);

// Sets QT_SCALE_FACTOR from the preference when it is above 0; must run
// before the application object exists, which is when Qt reads it.
void publishScaleFactor(const ApplicationSettings& settings);

// The folder whose "icons" folder holds the splash and window icons: the
// program folder, or its parent when only the parent has "icons" (a build
// tree whose program lies in bin/).
QString findBaseFolder(const QString& programFolder);

// Appends "Start-up failed: <reason>" to dorvane_log.txt in the current
// folder and shows the reason in a critical box.
void reportStartupFailure(const QString& reason);

using MainWindowFactory =
    std::function<std::unique_ptr<QWidget>(const QString& baseDir, const ApplicationSettings& settings)>;

// Everything after the application object exists: publishes the program
// folder, shows the splash, builds and shows the main window and runs the
// event loop. A failure while building the window is reported through
// reportStartupFailure and gives exit status 1.
int runProgram(QApplication& application, const ApplicationSettings& settings, const MainWindowFactory& makeWindow);

}  // namespace dorvane

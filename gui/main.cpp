// The desktop program: preferences first (the display scale must reach Qt
// before the application object exists), then the application, the splash
// and the main window.
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProgramStartup.h"

#include <QApplication>
#include <QStyleFactory>

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    dorvane::ApplicationSettings settings;
    std::string unreadPreferences;
    if (!settings.load(&unreadPreferences) && !unreadPreferences.empty()) {
        std::cerr << "Preferences not read, the defaults apply: " << unreadPreferences << std::endl;
    }
    dorvane::publishScaleFactor(settings);

    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    return dorvane::runProgram(application, settings,
                               [](const QString& baseDir, const dorvane::ApplicationSettings& loaded) {
                                   return std::make_unique<dorvane::ApplicationGUI>(baseDir, loaded, nullptr);
                               });
}

// Renders the main window, in the dark and in the light theme, to PNG files so
// that a reviewer can see the program without a desktop.
// Usage: dorvane_screenshots <output folder>
// Run it under a display server (scripts/screenshots uses xvfb-run).
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProgramStartup.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

bool saveWindow(const QString& baseDir, bool darkMode, const QString& target) {
    dorvane::ApplicationSettings settings;
    settings.darkMode = darkMode;
    settings.checkBox_edp = true;
    settings.checkBox_spectrum = true;
    auto window = std::make_unique<dorvane::ApplicationGUI>(baseDir, settings, nullptr);
    window->show();
    // Let the window lay out and paint before grabbing it.
    for (int round = 0; round < 5; ++round) {
        QApplication::processEvents();
    }
    const bool saved = window->grab().save(target, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(target));
    return saved;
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
    bool ok = saveWindow(baseDir, true, output + QStringLiteral("/main-window-dark.png"));
    ok = saveWindow(baseDir, false, output + QStringLiteral("/main-window-light.png")) && ok;
    return ok ? 0 : 1;
}

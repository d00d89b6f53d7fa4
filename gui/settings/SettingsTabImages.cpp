/*
 * Saves a PNG of each settings page: it shows the dialog, makes each tab current in turn, runs
 * pending events so the page is painted, and grabs the whole dialog.
 */
#include "gui/settings/SettingsTabImages.h"

#include "gui/settings/SettingsDialog.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

namespace dorvane {

QStringList saveSettingsTabImages(SettingsDialog& dialog, const QString& folder) {
    QStringList written;
    auto* tabs = dialog.findChild<QTabWidget*>("settingsTabs");
    // Without the tab widget or the folder, nothing is written and the list stays empty.
    if (tabs == nullptr || !QDir().mkpath(folder)) return written;
    const int shown = tabs->currentIndex();
    dialog.show();
    for (int index = 0; index < tabs->count(); ++index) {
        tabs->setCurrentIndex(index);
        QApplication::processEvents();
        const QString file = QDir(folder).filePath("settings-" + tabs->tabText(index).toLower() + ".png");
        if (dialog.grab().save(file)) written << file;
    }
    tabs->setCurrentIndex(shown);
    return written;
}

}  // namespace dorvane

#pragma once

#include "gui/shell/InstallerVersions.h"
#include "gui/shell/UpdateSettings.h"

#include <QString>

#include <functional>

class QWidget;

namespace dorvane {

// The update check with its dialogs: lists the update folder, picks the newest
// installer, offers it when it is newer than the running program and saves it
// as "Dorvane_update.exe" in a folder the user picks. The installer is only
// saved, never started.
class UpdateChecker {
public:
    using FolderChooser = std::function<QString(QWidget* parent)>;
    using LogLine = std::function<void(const QString&)>;

    UpdateChecker(QWidget* parent, UpdateSettings settings, VersionInfo running, int stallTimeoutMs = 30000);

    // Replaces the folder dialog (tests).
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // Where the reasons behind failures go besides the boxes (the log view).
    void setLog(LogLine log) { m_log = std::move(log); }

    void run();
    // Downloads one file into `targetPath`. A failed, cut short, empty or HTML
    // answer is an error: the partial file is deleted and false returned.
    bool download(const QString& fileId, const QString& targetPath);

private:
    void log(const QString& line) const;

    QWidget* m_parent;
    UpdateSettings m_settings;
    VersionInfo m_running;
    int m_stallTimeoutMs;
    FolderChooser m_chooseFolder;
    LogLine m_log;
};

}  // namespace dorvane

#pragma once

#include "gui/shell/InstallerVersions.h"
#include "gui/shell/UpdateSettings.h"

#include <QString>

#include <functional>

class QIODevice;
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

    // A listing of a thousand installers is a few hundred KB; an installer of
    // this program is far below 1 GiB.
    static constexpr qint64 kMaximumListingBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaximumInstallerBytes = qint64(1024) * 1024 * 1024;

    UpdateChecker(QWidget* parent, UpdateSettings settings, VersionInfo running, int stallTimeoutMs = 30000);

    // Replaces the folder dialog (tests).
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // Lowers the size limits (tests).
    void setSizeLimits(qint64 listingBytes, qint64 installerBytes) {
        m_maximumListingBytes = listingBytes;
        m_maximumInstallerBytes = installerBytes;
    }
    // Where the reasons behind failures go besides the boxes (the log view).
    void setLog(LogLine log) { m_log = std::move(log); }

    // Sends a download's bytes to `sink` instead of the temporary file
    // (tests: a disk that is full).
    void setDownloadSink(QIODevice* sink) { m_downloadSink = sink; }

    void run();
    // Downloads one file into `targetPath`. The bytes go to a temporary file
    // in the target's folder, which replaces the target (a link there
    // included, never what it points to) only once the download is complete
    // and verified. A failed, cut short, empty, HTML or oversized answer, one
    // that could not be written completely (a full disk), or one whose
    // SHA-256 differs from a given `expectedSha256` (hex), is an error, as is
    // a target that may not be replaced (see AtomicFile): the temporary file
    // goes, the target stays as it was, the reason goes to `failure` and
    // false is returned.
    bool download(const QString& fileId, const QString& targetPath, const QString& expectedSha256 = QString(),
                  QString* failure = nullptr);

private:
    void log(const QString& line) const;
    // Logs and hands on why a download failed; always false.
    bool failed(const QString& problem, QString* failure) const;

    QWidget* m_parent;
    UpdateSettings m_settings;
    VersionInfo m_running;
    int m_stallTimeoutMs;
    qint64 m_maximumListingBytes = kMaximumListingBytes;
    qint64 m_maximumInstallerBytes = kMaximumInstallerBytes;
    FolderChooser m_chooseFolder;
    LogLine m_log;
    QIODevice* m_downloadSink = nullptr;
};

}  // namespace dorvane

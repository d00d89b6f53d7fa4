/*
 * Runs the user-facing update check. run builds a folder listing query from UpdateSettings,
 * fetches it through UpdateClient behind a cancellable busy dialog, and collects each listed file
 * with its optional SHA-256. It then lets chooseNewestInstaller and isNewerThanRunning decide
 * whether to offer anything. Once the user agrees and picks a folder, download streams the
 * installer into an AtomicFile beside the target, checks it for emptiness, an HTML page and a
 * checksum mismatch, and commits it only when every check passes. Failures travel as text through
 * failed, which logs them and hands them back, and run shows them in a message box.
 */
#include "gui/shell/UpdateChecker.h"

#include "config/AtomicFile.h"
#include "gui/shell/UpdateClient.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrlQuery>

#include <limits>
#include <memory>

namespace dorvane {

namespace {

// A busy dialog whose Cancel ends the running transfer.
std::unique_ptr<QProgressDialog> transferDialog(QWidget* parent, const QString& label, UpdateClient& client) {
    // A minimum and maximum of 0 make the bar a busy indicator until a size is set. With auto
    // close and auto reset off, reaching the maximum neither hides nor resets the dialog, so it
    // stays until its owner destroys it.
    auto dialog = std::make_unique<QProgressDialog>(label, QObject::tr("Cancel"), 0, 0, parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // Cancel aborts the client's running reply, so its get returns with "Cancelled.".
    QObject::connect(dialog.get(), &QProgressDialog::canceled, &client, &UpdateClient::cancel);
    dialog->show();
    // Lets the dialog paint before the blocking get starts its own event loop.
    QApplication::processEvents();
    return dialog;
}

bool looksLikeHtml(const QByteArray& head, const QString& contentType) {
    if (contentType.contains(QStringLiteral("text/html"), Qt::CaseInsensitive)) return true;
    // Only the first 64 bytes after leading white space count, compared without case: "  <!DOCTYPE
    // html>" becomes "<!doctype html>" and matches.
    const QByteArray start = head.trimmed().left(64).toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html");
}

bool flushed(QIODevice& device) {
    // A device that is not a file device has nothing to flush here and counts as flushed.
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->flush();
}

QString notSaved(const QString& targetPath, const QString& reason) {
    return QStringLiteral("The installer could not be saved as %1: %2.").arg(targetPath, reason);
}

// Why the bytes did not reach the disk; a full disk is named as such.
QString sinkFailure(const QIODevice& sink) {
    const auto* file = qobject_cast<const QFileDevice*>(&sink);
    // ResourceError is what a file device reports when a write fails for lack of space; any other
    // failure keeps the device's own text.
    return file && file->error() == QFileDevice::ResourceError ? QStringLiteral("the disk is full") : sink.errorString();
}

}  // namespace

UpdateChecker::UpdateChecker(QWidget* parent, UpdateSettings settings, VersionInfo running, int stallTimeoutMs)
    : m_parent(parent), m_settings(std::move(settings)), m_running(std::move(running)), m_stallTimeoutMs(stallTimeoutMs),
      m_chooseFolder([](QWidget* owner) {
          return QFileDialog::getExistingDirectory(owner, QObject::tr("Select folder to save Dorvane installer"), QString(),
                                                   QFileDialog::ShowDirsOnly);
      }) {}

void UpdateChecker::log(const QString& line) const {
    // When no handler is set, lines are dropped.
    if (m_log) m_log(line);
}

void UpdateChecker::run() {
    const QString folderId = QString::fromStdString(updateFolderId(m_settings.folderLink));
    // An empty identifier means the folder link could not be read, so no request is sent.
    if (folderId.isEmpty()) {
        QMessageBox::warning(m_parent, QObject::tr("Check Update"), QObject::tr("Invalid update folder ID."));
        return;
    }
    // The key is passed as a secret, so UpdateClient's error texts never show it.
    UpdateClient client({QString::fromStdString(m_settings.apiKey)}, m_stallTimeoutMs);
    QUrl listing(QString::fromStdString(m_settings.filesEndpoint));
    QUrlQuery query;
    // Asks for the children of the folder, and only for the fields the loop below reads.
    query.addQueryItem(QStringLiteral("q"), QStringLiteral("'%1' in parents").arg(folderId));
    query.addQueryItem(QStringLiteral("key"), QString::fromStdString(m_settings.apiKey));
    query.addQueryItem(QStringLiteral("fields"), QStringLiteral("files(name,id,webContentLink,sha256Checksum)"));
    listing.setQuery(query);

    UpdateClient::Result answer;
    {
        // The dialog lives only for this block, so it is gone before any message box below
        // appears.
        const auto dialog = transferDialog(m_parent, QObject::tr("Checking for update..."), client);
        answer = client.get(listing, m_maximumListingBytes);
    }
    if (!answer.ok) {
        log(QStringLiteral("[checkForUpdate] ") + answer.error);
        QMessageBox::warning(m_parent, QObject::tr("Check Update"), QObject::tr("Failed to query updates:\n%1").arg(answer.error));
        return;
    }
    // A body that is not a JSON object leaves files empty, which ends in "No update found.".
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    std::vector<std::pair<std::string, std::string>> files;
    QHash<QString, QString> checksums;  // by file identifier, where the listing gives one
    if (document.isObject()) {
        for (const QJsonValue& file : document.object().value(QStringLiteral("files")).toArray()) {
            const QJsonObject entry = file.toObject();
            const QString id = entry.value(QStringLiteral("id")).toString();
            const QString name = entry.value(QStringLiteral("name")).toString();
            // Every entry is kept, even one without a name or id; chooseNewestInstaller decides
            // which names count.
            files.emplace_back(name.toStdString(), id.toStdString());
            // A SHA-256 is 64 hexadecimal digits; given in any other form it
            // cannot be checked, and skipping it would save an unchecked file.
            const QJsonValue checksum = entry.value(QStringLiteral("sha256Checksum"));
            if (!checksum.isUndefined() && !checksum.isString()) {
                const QString problem =
                    QStringLiteral("The update folder lists a SHA-256 checksum that is not text for %1.").arg(name);
                log(QStringLiteral("[checkForUpdate] ") + problem);
                QMessageBox::warning(m_parent, QObject::tr("Check Update"),
                                     QObject::tr("Failed to query updates:\n%1").arg(problem));
                return;
            }
            // A missing or empty checksum records nothing. checksums.value later returns an empty
            // string for that file, and download then skips the comparison.
            if (!checksum.toString().isEmpty()) checksums.insert(id, checksum.toString());
        }
    }
    const auto candidate = chooseNewestInstaller(files);
    if (!candidate || !isNewerThanRunning(*candidate, m_running)) {
        QMessageBox::information(m_parent, QObject::tr("Check Update"), QObject::tr("No update found."));
        return;
    }

    QMessageBox offer(QMessageBox::Question, QObject::tr("New update is available"),
                      QObject::tr("Current Version   : %1 (%2)\nAvailable Version : %3 (%4)\n\nDo you want to download the update?")
                          .arg(QString::fromStdString(m_running.version), QString::fromStdString(m_running.date),
                               QString::fromStdString(candidate->version), QString::fromStdString(candidate->dateText)),
                      QMessageBox::Yes | QMessageBox::No);
    // The box takes the parent's icon only when there is a parent.
    if (m_parent) offer.setWindowIcon(m_parent->windowIcon());
    QFont font = offer.font();
    font.setPointSize(9);
    offer.setFont(font);
    if (offer.exec() != QMessageBox::Yes) return;

    const QString folder = m_chooseFolder(m_parent);
    // An empty folder means the user cancelled the dialog.
    if (folder.isEmpty()) return;
    const QString target = QDir(folder).filePath(QStringLiteral("Dorvane_update.exe"));
    const QString id = QString::fromStdString(candidate->id);
    QString failure;
    if (download(id, target, checksums.value(id), &failure))
        QMessageBox::information(m_parent, QObject::tr("Update"), QObject::tr("Download finished.\nInstaller saved in %1").arg(target));
    else
        QMessageBox::warning(m_parent, QObject::tr("Update"), QObject::tr("Download failed.") + QLatin1Char('\n') + failure);
}

bool UpdateChecker::download(const QString& fileId, const QString& targetPath, const QString& expectedSha256,
                             QString* failure) {
    const QFileInfo target(targetPath);
    // A missing folder is created first, so the temporary file can be made beside the target.
    QDir().mkpath(target.absolutePath());
    // Written aside and put in the target's place only when complete and
    // verified: a failed download leaves an earlier installer as it was.
    AtomicFile part(QFile::encodeName(target.absoluteFilePath()).toStdString());
    QFile file;
    // The QFile wraps the AtomicFile's descriptor without owning it; DontCloseHandle leaves
    // closing to the AtomicFile. A reason given by AtomicFile is reported ahead of the QFile's
    // own.
    if (!part.problem().empty() || !file.open(part.descriptor(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        const QString reason = part.problem().empty() ? file.errorString() : QString::fromStdString(part.problem());
        return failed(notSaved(targetPath, reason), failure);
    }
    // An injected sink takes the bytes instead of the temporary file, while the checks below still
    // read the temporary file.
    QIODevice& sink = m_downloadSink ? *m_downloadSink : static_cast<QIODevice&>(file);
    UpdateClient client({QString::fromStdString(m_settings.apiKey)}, m_stallTimeoutMs);
    QUrl url(QString::fromStdString(m_settings.filesEndpoint) + QLatin1Char('/') + fileId);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("alt"), QStringLiteral("media"));
    query.addQueryItem(QStringLiteral("key"), QString::fromStdString(m_settings.apiKey));
    url.setQuery(query);

    UpdateClient::Result answer;
    {
        const auto dialog = transferDialog(m_parent, QObject::tr("Downloading update..."), client);
        QProgressDialog* shown = dialog.get();
        answer = client.get(url, m_maximumInstallerBytes, &sink, [shown](qint64 received, qint64 total) {
            // A total of 0, an unknown total (-1) or one beyond what an int holds keeps the bar
            // busy. A total of 50,000,000 sets the maximum to 50,000,000 and the value to the
            // bytes received.
            const bool known = total >= 1 && total <= std::numeric_limits<int>::max() - 1;
            shown->setMaximum(known ? static_cast<int>(total) : 0);
            if (known) shown->setValue(static_cast<int>(received));
        });
    }
    // A file device keeps small writes in a buffer: a full disk may show
    // only when the buffer is flushed.
    const bool written = !answer.sinkFailed && (!answer.ok || flushed(sink));
    QString problem = written ? answer.error : notSaved(targetPath, sinkFailure(sink));
    // Each check runs only while no earlier one has found a problem, so the first reason found is
    // the one reported.
    if (problem.isEmpty() && answer.bytesReceived == 0) problem = QStringLiteral("The server sent an empty file.");
    // Reads back the file's first 64 bytes; a failed seek skips the HTML check.
    if (problem.isEmpty() && file.seek(0) && looksLikeHtml(file.read(64), answer.contentType))
        problem = QStringLiteral("The server sent a web page, not an installer.");
    if (problem.isEmpty() && !expectedSha256.isEmpty()) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Hashes the whole file from its start. The hex digest is compared with the listed value
        // trimmed of white space, ignoring case.
        if (!file.seek(0) || !hash.addData(&file)) {
            problem = QStringLiteral("The downloaded file cannot be read back: %1").arg(file.errorString());
        } else if (QString::fromLatin1(hash.result().toHex()).compare(expectedSha256.trimmed(), Qt::CaseInsensitive) != 0) {
            problem = QStringLiteral("The installer's SHA-256 checksum differs from the one the update folder lists.");
        }
    }
    // Closing the QFile leaves the descriptor open (DontCloseHandle) for the commit below.
    file.close();
    if (problem.isEmpty()) {
        // commit returns an empty text on success and the reason otherwise.
        const std::string replaced = part.commit();
        if (replaced.empty()) return true;
        problem = notSaved(targetPath, QString::fromStdString(replaced));
    }
    return failed(problem, failure);
}

bool UpdateChecker::failed(const QString& problem, QString* failure) const {
    // Every failure is logged, whether or not the caller asks for the reason.
    log(QStringLiteral("[downloadUpdate] ") + problem);
    if (failure) *failure = problem;
    return false;
}

}  // namespace dorvane

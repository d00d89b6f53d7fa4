#include "gui/shell/UpdateChecker.h"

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
#include <QTemporaryFile>
#include <QUrlQuery>

#include <filesystem>
#include <limits>
#include <memory>

namespace dorvane {

namespace {

// A busy dialog whose Cancel ends the running transfer.
std::unique_ptr<QProgressDialog> transferDialog(QWidget* parent, const QString& label, UpdateClient& client) {
    auto dialog = std::make_unique<QProgressDialog>(label, QObject::tr("Cancel"), 0, 0, parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    QObject::connect(dialog.get(), &QProgressDialog::canceled, &client, &UpdateClient::cancel);
    dialog->show();
    QApplication::processEvents();
    return dialog;
}

bool looksLikeHtml(const QByteArray& head, const QString& contentType) {
    if (contentType.contains(QStringLiteral("text/html"), Qt::CaseInsensitive)) return true;
    const QByteArray start = head.trimmed().left(64).toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html");
}

}  // namespace

UpdateChecker::UpdateChecker(QWidget* parent, UpdateSettings settings, VersionInfo running, int stallTimeoutMs)
    : m_parent(parent), m_settings(std::move(settings)), m_running(std::move(running)), m_stallTimeoutMs(stallTimeoutMs),
      m_chooseFolder([](QWidget* owner) {
          return QFileDialog::getExistingDirectory(owner, QObject::tr("Select folder to save Dorvane installer"), QString(),
                                                   QFileDialog::ShowDirsOnly);
      }) {}

void UpdateChecker::log(const QString& line) const {
    if (m_log) m_log(line);
}

void UpdateChecker::run() {
    const QString folderId = QString::fromStdString(updateFolderId(m_settings.folderLink));
    if (folderId.isEmpty()) {
        QMessageBox::warning(m_parent, QObject::tr("Check Update"), QObject::tr("Invalid update folder ID."));
        return;
    }
    UpdateClient client({QString::fromStdString(m_settings.apiKey)}, m_stallTimeoutMs);
    QUrl listing(QString::fromStdString(m_settings.filesEndpoint));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), QStringLiteral("'%1' in parents").arg(folderId));
    query.addQueryItem(QStringLiteral("key"), QString::fromStdString(m_settings.apiKey));
    query.addQueryItem(QStringLiteral("fields"), QStringLiteral("files(name,id,webContentLink,sha256Checksum)"));
    listing.setQuery(query);

    UpdateClient::Result answer;
    {
        const auto dialog = transferDialog(m_parent, QObject::tr("Checking for update..."), client);
        answer = client.get(listing, m_maximumListingBytes);
    }
    if (!answer.ok) {
        log(QStringLiteral("[checkForUpdate] ") + answer.error);
        QMessageBox::warning(m_parent, QObject::tr("Check Update"), QObject::tr("Failed to query updates:\n%1").arg(answer.error));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    std::vector<std::pair<std::string, std::string>> files;
    QHash<QString, QString> checksums;  // by file identifier, where the listing gives one
    if (document.isObject()) {
        for (const QJsonValue& file : document.object().value(QStringLiteral("files")).toArray()) {
            const QJsonObject entry = file.toObject();
            const QString id = entry.value(QStringLiteral("id")).toString();
            files.emplace_back(entry.value(QStringLiteral("name")).toString().toStdString(), id.toStdString());
            const QString checksum = entry.value(QStringLiteral("sha256Checksum")).toString();
            if (!checksum.isEmpty()) checksums.insert(id, checksum);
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
    if (m_parent) offer.setWindowIcon(m_parent->windowIcon());
    QFont font = offer.font();
    font.setPointSize(9);
    offer.setFont(font);
    if (offer.exec() != QMessageBox::Yes) return;

    const QString folder = m_chooseFolder(m_parent);
    if (folder.isEmpty()) return;
    const QString target = QDir(folder).filePath(QStringLiteral("Dorvane_update.exe"));
    const QString id = QString::fromStdString(candidate->id);
    if (download(id, target, checksums.value(id)))
        QMessageBox::information(m_parent, QObject::tr("Update"), QObject::tr("Download finished.\nInstaller saved in %1").arg(target));
    else
        QMessageBox::warning(m_parent, QObject::tr("Update"), QObject::tr("Download failed."));
}

bool UpdateChecker::download(const QString& fileId, const QString& targetPath, const QString& expectedSha256) {
    const QFileInfo target(targetPath);
    QDir().mkpath(target.absolutePath());
    // Written aside and renamed over the target only when complete and
    // verified: a failed download leaves an earlier installer as it was.
    QTemporaryFile file(QDir(target.absolutePath()).filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!file.open()) {
        log(QStringLiteral("[downloadUpdate] cannot write in %1: %2").arg(target.absolutePath(), file.errorString()));
        return false;
    }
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
        answer = client.get(url, m_maximumInstallerBytes, &file, [shown](qint64 received, qint64 total) {
            const bool known = total >= 1 && total <= std::numeric_limits<int>::max() - 1;
            shown->setMaximum(known ? static_cast<int>(total) : 0);
            if (known) shown->setValue(static_cast<int>(received));
        });
    }
    QString problem = answer.error;
    if (problem.isEmpty() && !file.flush()) problem = file.errorString();
    if (problem.isEmpty() && answer.bytesReceived == 0) problem = QStringLiteral("The server sent an empty file.");
    if (problem.isEmpty() && file.seek(0) && looksLikeHtml(file.read(64), answer.contentType))
        problem = QStringLiteral("The server sent a web page, not an installer.");
    if (problem.isEmpty() && !expectedSha256.isEmpty()) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.seek(0) || !hash.addData(&file)) {
            problem = QStringLiteral("The downloaded file cannot be read back: %1").arg(file.errorString());
        } else if (QString::fromLatin1(hash.result().toHex()).compare(expectedSha256.trimmed(), Qt::CaseInsensitive) != 0) {
            problem = QStringLiteral("The installer's SHA-256 checksum differs from the one the update folder lists.");
        }
    }
    file.close();
    if (problem.isEmpty()) {
        // rename() replaces a link at the target itself and never writes
        // through it to wherever it points.
        std::error_code renameError;
        std::filesystem::rename(std::filesystem::u8path(file.fileName().toStdString()),
                                std::filesystem::u8path(target.absoluteFilePath().toStdString()), renameError);
        if (!renameError) {
            file.setAutoRemove(false);
            return true;
        }
        problem = QStringLiteral("cannot replace %1: %2").arg(targetPath, QString::fromStdString(renameError.message()));
    }
    log(QStringLiteral("[downloadUpdate] ") + problem);
    return false;
}

}  // namespace dorvane

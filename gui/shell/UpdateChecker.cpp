#include "gui/shell/UpdateChecker.h"

#include "gui/shell/UpdateClient.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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
    query.addQueryItem(QStringLiteral("fields"), QStringLiteral("files(name,id,webContentLink)"));
    listing.setQuery(query);

    UpdateClient::Result answer;
    {
        const auto dialog = transferDialog(m_parent, QObject::tr("Checking for update..."), client);
        answer = client.get(listing);
    }
    if (!answer.ok) {
        log(QStringLiteral("[checkForUpdate] ") + answer.error);
        QMessageBox::warning(m_parent, QObject::tr("Check Update"), QObject::tr("Failed to query updates:\n%1").arg(answer.error));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    std::vector<std::pair<std::string, std::string>> files;
    if (document.isObject()) {
        for (const QJsonValue& file : document.object().value(QStringLiteral("files")).toArray()) {
            const QJsonObject entry = file.toObject();
            files.emplace_back(entry.value(QStringLiteral("name")).toString().toStdString(),
                               entry.value(QStringLiteral("id")).toString().toStdString());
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
    if (download(QString::fromStdString(candidate->id), target))
        QMessageBox::information(m_parent, QObject::tr("Update"), QObject::tr("Download finished.\nInstaller saved in %1").arg(target));
    else
        QMessageBox::warning(m_parent, QObject::tr("Update"), QObject::tr("Download failed."));
}

bool UpdateChecker::download(const QString& fileId, const QString& targetPath) {
    QDir().mkpath(QFileInfo(targetPath).absolutePath());
    QFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        log(QStringLiteral("[downloadUpdate] cannot write %1: %2").arg(targetPath, file.errorString()));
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
        answer = client.get(url, &file, [shown](qint64 received, qint64 total) {
            const bool known = total >= 1 && total <= std::numeric_limits<int>::max() - 1;
            shown->setMaximum(known ? static_cast<int>(total) : 0);
            if (known) shown->setValue(static_cast<int>(received));
        });
    }
    file.flush();
    QString problem = answer.error;
    if (problem.isEmpty() && file.error() != QFileDevice::NoError) problem = file.errorString();
    file.close();
    if (problem.isEmpty() && answer.bytesReceived == 0) problem = QStringLiteral("The server sent an empty file.");
    if (problem.isEmpty()) {
        QFile written(targetPath);
        const QByteArray head = written.open(QIODevice::ReadOnly) ? written.read(64) : QByteArray();
        if (looksLikeHtml(head, answer.contentType)) problem = QStringLiteral("The server sent a web page, not an installer.");
    }
    if (!problem.isEmpty()) {
        log(QStringLiteral("[downloadUpdate] ") + problem);
        QFile::remove(targetPath);
        return false;
    }
    return true;
}

}  // namespace dorvane

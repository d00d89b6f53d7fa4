#include "gui/shell/UpdateClient.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace dorvane {

namespace {

constexpr int kMaximumRedirects = 10;

}  // namespace

UpdateClient::UpdateClient(QStringList secrets, int stallTimeoutMs, QObject* parent)
    : QObject(parent), m_secrets(std::move(secrets)), m_stallTimeoutMs(stallTimeoutMs) {
    m_secrets.removeAll(QString());
}

QString UpdateClient::redact(QString text) const {
    static const QRegularExpression urlQuery(QStringLiteral("(\\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\\s?\"'<>]*)\\?[^\\s\"'<>]*"));
    text.replace(urlQuery, QStringLiteral("\\1"));
    for (const QString& secret : m_secrets) text.replace(secret, QStringLiteral("***"));
    return text;
}

void UpdateClient::cancel() {
    m_cancelled = true;
    if (m_running) m_running->abort();
}

UpdateClient::Result UpdateClient::get(const QUrl& url, QIODevice* sink, const ProgressHandler& progress) {
    Result result;
    m_cancelled = false;
    QNetworkRequest request(url);
    // Qt 5 does not follow redirects unless asked; never let one downgrade to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    QNetworkReply* reply = m_network.get(request);
    m_running = reply;

    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(m_stallTimeoutMs);
    bool stalled = false;
    connect(&stall, &QTimer::timeout, reply, [&] {
        stalled = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        stall.start();
        const QByteArray chunk = reply->readAll();
        result.bytesReceived += chunk.size();
        if (sink) sink->write(chunk);
        else result.body += chunk;
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        stall.start();
        if (progress) progress(received, total);
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    stall.start();
    if (!reply->isFinished()) loop.exec();
    stall.stop();

    const QByteArray rest = reply->readAll();
    result.bytesReceived += rest.size();
    if (sink) sink->write(rest);
    else result.body += rest;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();

    if (m_cancelled) {
        result.error = QStringLiteral("Cancelled.");
    } else if (stalled) {
        result.error = QStringLiteral("No data arrived for %1 s.").arg(m_stallTimeoutMs / 1000.0);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = redact(reply->errorString());
    } else if (reply->header(QNetworkRequest::ContentLengthHeader).isValid() &&
               result.bytesReceived < reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()) {
        result.error = QStringLiteral("The transfer was cut short.");
    } else if (result.httpStatus < 200 || result.httpStatus >= 300) {
        result.error = QStringLiteral("The server answered with HTTP status %1.").arg(result.httpStatus);
    }
    result.ok = result.error.isEmpty();
    m_running = nullptr;
    reply->deleteLater();
    return result;
}

}  // namespace dorvane

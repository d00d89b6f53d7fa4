/*
 * Performs one awaited GET at a time. get starts a reply and waits in a local QEventLoop,
 * gathering the body into the result or a sink; a stall timer, a size limit or a refused write may
 * abort it. cancel reaches the same reply through m_running and sets m_cancelled, which get reads
 * after the loop to name the cause. The reasons set by the handlers are checked before the reply's
 * own error, because each of them ends in an abort that the reply reports as an error of its own.
 * Network error texts pass through redact before leaving.
 */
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
    // Empty entries are dropped, so redact searches only for real secrets.
    m_secrets.removeAll(QString());
}

QString UpdateClient::redact(QString text) const {
    static const QRegularExpression urlQuery(QStringLiteral("(\\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\\s?\"'<>]*)\\?[^\\s\"'<>]*"));
    text.replace(urlQuery, QStringLiteral("\\1"));
    for (const QString& secret : m_secrets) text.replace(secret, QStringLiteral("***"));
    return text;
}

void UpdateClient::cancel() {
    // The flag is set before the abort, so get reports "Cancelled." rather than the network error
    // the abort causes.
    m_cancelled = true;
    if (m_running) m_running->abort();
}

UpdateClient::Result UpdateClient::get(const QUrl& url, qint64 maximumBytes, QIODevice* sink, const ProgressHandler& progress) {
    Result result;
    // Each call starts uncancelled; a cancel from an earlier transfer does not carry over.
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
    bool tooLarge = false;
    // Every readyRead and progress signal restarts the timer, so it fires only after a whole
    // interval with neither.
    connect(&stall, &QTimer::timeout, reply, [&] {
        stalled = true;
        reply->abort();
    });
    // The announced length refuses an oversized body before it arrives; the
    // count of what arrives catches one that announces nothing or too little.
    const auto refuseOversized = [&] {
        tooLarge = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maximumBytes) refuseOversized();
    });
    const auto keep = [&](const QByteArray& chunk) {
        if (tooLarge || result.sinkFailed || chunk.isEmpty()) return;
        // With a 4 MiB limit (4,194,304 bytes) and 4,000,000 bytes kept, a 200,000-byte chunk
        // brings the sum to 4,200,000. That exceeds the limit, so the chunk is dropped whole.
        if (result.bytesReceived + chunk.size() > maximumBytes) {
            refuseOversized();
            return;
        }
        result.bytesReceived += chunk.size();
        if (!sink) {
            result.body += chunk;
        } else if (sink->write(chunk) != chunk.size()) {
            // The rest would only be written after a hole, or not at all.
            result.sinkFailed = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        stall.start();
        keep(reply->readAll());
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        stall.start();
        if (progress) progress(received, total);
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    stall.start();
    // A reply that has already finished will not emit finished again, so the loop is skipped.
    if (!reply->isFinished()) loop.exec();
    stall.stop();

    // Takes in the bytes that arrived after the last readyRead.
    keep(reply->readAll());
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();

    if (m_cancelled) {
        result.error = QStringLiteral("Cancelled.");
    } else if (result.sinkFailed) {
        result.error = QStringLiteral("The download could not be written: %1").arg(sink->errorString());
    } else if (tooLarge) {
        const qint64 mebibyte = 1024 * 1024;
        // 4,194,304 divides evenly and reads "4 MiB"; 1,000 reads "1000 bytes".
        const QString limit = maximumBytes % mebibyte == 0 ? QStringLiteral("%1 MiB").arg(maximumBytes / mebibyte)
                                                           : QStringLiteral("%1 bytes").arg(maximumBytes);
        result.error = QStringLiteral("The answer is larger than %1; it was not read.").arg(limit);
    } else if (stalled) {
        // With the default 30000 ms the text reads "30 s".
        result.error = QStringLiteral("No data arrived for %1 s.").arg(m_stallTimeoutMs / 1000.0);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = redact(reply->errorString());
    } else if (reply->header(QNetworkRequest::ContentLengthHeader).isValid() &&
               result.bytesReceived < reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()) {
        // Fewer bytes than the announced Content-Length, with no network error, means the
        // connection closed early.
        result.error = QStringLiteral("The transfer was cut short.");
    } else if (result.httpStatus < 200 || result.httpStatus >= 300) {
        result.error = QStringLiteral("The server answered with HTTP status %1.").arg(result.httpStatus);
    }
    result.ok = result.error.isEmpty();
    // Once m_running is cleared, a later cancel only sets the flag and touches no reply.
    m_running = nullptr;
    reply->deleteLater();
    return result;
}

}  // namespace dorvane

#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QIODevice;
class QNetworkReply;

namespace dorvane {

// The update check's HTTP client: one GET at a time, awaited in a nested event
// loop so the window keeps painting. Redirects are followed (never from HTTPS
// to HTTP), a transfer that makes no progress for the stall timeout is
// aborted, and a transfer can be cancelled. Error texts never carry a query
// string or any of the given secrets, so they can be shown and logged.
class UpdateClient : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        int httpStatus = 0;
        QString contentType;
        QByteArray body;  // empty when the body went to a sink
        qint64 bytesReceived = 0;
        bool sinkFailed = false;  // the sink took less than it was given (a full disk, say)
        QString error;    // redacted; empty when ok
    };
    using ProgressHandler = std::function<void(qint64 received, qint64 total)>;

    explicit UpdateClient(QStringList secrets, int stallTimeoutMs = 30000, QObject* parent = nullptr);

    // GET `url`; with a sink, the body is written there as it arrives. A body
    // announced or arriving larger than maximumBytes ends the transfer with
    // an error saying so; no byte beyond the limit is kept. A write the sink
    // refuses ends the transfer as well (sinkFailed).
    Result get(const QUrl& url, qint64 maximumBytes, QIODevice* sink = nullptr, const ProgressHandler& progress = {});
    // Ends the running transfer; its result says "Cancelled.".
    void cancel();

    // The text with every URL's query and every secret removed.
    QString redact(QString text) const;

private:
    QNetworkAccessManager m_network;
    QStringList m_secrets;
    int m_stallTimeoutMs;
    QPointer<QNetworkReply> m_running;
    bool m_cancelled = false;
};

}  // namespace dorvane

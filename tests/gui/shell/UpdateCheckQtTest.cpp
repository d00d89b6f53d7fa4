#include "gui/shell/UpdateChecker.h"
#include "gui/shell/UpdateClient.h"
#include "gui/shell/UpdateSettings.h"
#include "tests/gui/GuiTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <fstream>
#include <sys/stat.h>

using dorvane::guitest::ModalDriver;

namespace {

const char* kKey = "AIzaTESTKEY0123456789abcdefghijklmnopqr";

// A small HTTP/1.1 server on 127.0.0.1: each path answers with a canned
// response; "stall" answers never.
class LocalHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        QByteArray location;       // a redirect target
        bool stall = false;
        qint64 announcedLength = -1;  // a Content-Length larger than the body: cut short
        bool announceNoLength = false;  // the body ends where the connection does
    };

    static Answer reply(int status, QByteArray body, QByteArray contentType) {
        Answer a;
        a.status = status;
        a.body = std::move(body);
        a.contentType = std::move(contentType);
        return a;
    }

    LocalHttpServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void answer(const QByteArray& path, Answer a) { m_answers[path] = std::move(a); }
    QList<QByteArray> requests;

private:
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QByteArray target = buffer.split(' ').value(1);
        // A later socket can be given the address of this one once it is
        // deleted: it must not find this request waiting under its key.
        m_buffers.remove(socket);
        requests.append(target);
        const QByteArray path = target.split('?').value(0);
        const Answer a = m_answers.value(path, reply(404, "missing", "text/plain"));
        if (a.stall) return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status < 400 ? " OK" : " Error") + "\r\n";
        if (!a.location.isEmpty()) response += "Location: " + base().toUtf8() + a.location + "\r\n";
        response += "Content-Type: " + a.contentType + "\r\n";
        if (!a.announceNoLength)
            response += "Content-Length: " + QByteArray::number(a.announcedLength >= 0 ? a.announcedLength : a.body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n" + a.body;
        socket->write(response);
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QByteArray, Answer> m_answers;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray sha256Hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// A listing of one newer installer, "new", with `checksum` as the JSON value
// of its sha256Checksum (none when empty).
QByteArray installerListing(const QByteArray& checksum) {
    const QByteArray listed = checksum.isEmpty() ? QByteArray() : ",\"sha256Checksum\":" + checksum;
    return "{\"files\":[{\"name\":\"Dorvane_v2.0_20240101.exe\",\"id\":\"new\"" + listed + "}]}";
}

QByteArray jsonText(const QByteArray& text) { return '"' + text + '"'; }

QByteArray listing(std::initializer_list<std::pair<const char*, const char*>> files) {
    QByteArray body = "{\"files\":[";
    bool first = true;
    for (const auto& [name, id] : files) {
        if (!first) body += ",";
        first = false;
        body += QByteArray("{\"name\":\"") + name + "\",\"id\":\"" + id + "\"}";
    }
    return body + "]}";
}

}  // namespace

class UpdateCheckQtTest : public QObject {
    Q_OBJECT

    dorvane::UpdateSettings settingsFor(const LocalHttpServer& server) {
        dorvane::UpdateSettings settings;
        settings.filesEndpoint = (server.base() + "/drive/v3/files").toStdString();
        settings.folderLink = "https://drive.example/drive/folders/FOLDER_id-0123456789abcdefghijklmn?usp=sharing";
        settings.apiKey = kKey;
        return settings;
    }

    // The whole check of a running 1.0 against the listing `files` and the
    // installer "new", saved into `folder` once the user accepts the offer;
    // the boxes it showed.
    std::vector<dorvane::guitest::ModalRecord> acceptTheOffer(LocalHttpServer& server, const QByteArray& files,
                                                              const QByteArray& installer, const QString& folder,
                                                              QIODevice* sink = nullptr) {
        server.answer("/drive/v3/files", LocalHttpServer::reply(200, files, "application/json"));
        server.answer("/drive/v3/files/new", LocalHttpServer::reply(200, installer, "application/octet-stream"));
        dorvane::UpdateChecker checker(nullptr, settingsFor(server), {"1.0", "2023/01/01"}, 2000);
        checker.setFolderChooser([&](QWidget*) { return folder; });
        if (sink) checker.setDownloadSink(sink);
        ModalDriver driver;
        driver.pressNext(QMessageBox::Yes);
        checker.run();
        return driver.seen();
    }

private slots:
    void newerInstallerIsOfferedAndSavedUnderAFixedName() {
        LocalHttpServer server;
        server.answer("/drive/v3/files", LocalHttpServer::reply(200, listing({{"Dorvane_v1.2.10_20240101.exe", "new"}, {"notes.txt", "n"}}), "application/json"));
        server.answer("/drive/v3/files/new", LocalHttpServer::reply(200, QByteArray("MZ installer bytes"), "application/octet-stream"));
        QTemporaryDir folder;
        dorvane::UpdateChecker checker(nullptr, settingsFor(server), {"1.2.9", "2024/06/01"}, 2000);
        checker.setFolderChooser([&](QWidget*) { return folder.path(); });
        ModalDriver driver;
        driver.pressNext(QMessageBox::Yes);
        checker.run();
        QCOMPARE(int(driver.seen().size()), 2);
        QCOMPARE(driver.seen()[0].title, QString("New update is available"));
        QCOMPARE(driver.seen()[0].text, QString("Current Version   : 1.2.9 (2024/06/01)\nAvailable Version : 1.2.10 (2024/01/01)\n\n"
                                                "Do you want to download the update?"));
        QCOMPARE(driver.seen()[1].title, QString("Update"));
        const QString target = QDir(folder.path()).filePath("Dorvane_update.exe");
        QCOMPARE(driver.seen()[1].text, "Download finished.\nInstaller saved in " + target);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("MZ installer bytes"));
        QVERIFY(server.requests[0].contains("key=" + QByteArray(kKey)));
        QVERIFY(server.requests[0].contains("fields=files"));
        QVERIFY(server.requests[1].startsWith("/drive/v3/files/new?alt=media&key="));
    }

    void olderOrEqualInstallersAreNotOffered_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version");
        QTest::newRow("equal version, same date") << listing({{"Dorvane_v1.2.0_20240101.exe", "a"}}) << "1.2";
        QTest::newRow("newest date has an older version") << listing({{"Dorvane_v1.9_20230101.exe", "a"}, {"Dorvane_v1.1_20250101.exe", "b"}})
                                                          << "1.2";
        QTest::newRow("not json") << QByteArray("[1, 2]") << "1.2";
        QTest::newRow("no installer") << listing({{"readme.md", "a"}}) << "1.2";
    }
    void olderOrEqualInstallersAreNotOffered() {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        LocalHttpServer server;
        server.answer("/drive/v3/files", LocalHttpServer::reply(200, body, "application/json"));
        dorvane::UpdateChecker checker(nullptr, settingsFor(server), {version.toStdString(), "2024/01/01"}, 2000);
        ModalDriver driver;
        checker.run();
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].text, QString("No update found."));
    }

    void failuresNeverShowOrLogTheKey() {
        LocalHttpServer server;
        server.answer("/drive/v3/files", LocalHttpServer::reply(403, "{\"error\": \"denied\"}", "application/json"));
        dorvane::UpdateChecker checker(nullptr, settingsFor(server), {"1.0", "2024/01/01"}, 2000);
        QStringList logged;
        checker.setLog([&](const QString& line) { logged << line; });
        ModalDriver driver;
        checker.run();
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Check Update"));
        QVERIFY(driver.seen()[0].text.startsWith("Failed to query updates:\n"));
        QVERIFY(!driver.seen()[0].text.contains(kKey));
        QVERIFY(!logged.isEmpty());
        for (const QString& line : logged) QVERIFY2(!line.contains(kKey), qPrintable(line));
    }

    void redactionRemovesQueriesAndSecrets() {
        dorvane::UpdateClient client({"s3cret"});
        QCOMPARE(client.redact("Error transferring https://host/files?q=x&key=s3cret - server replied: Forbidden"),
                 QString("Error transferring https://host/files - server replied: Forbidden"));
        QCOMPARE(client.redact("key s3cret leaked"), QString("key *** leaked"));
        QCOMPARE(client.redact("Is it down?"), QString("Is it down?"));
    }

    void missingFolderIdSaysSo() {
        dorvane::UpdateSettings settings;
        settings.folderLink = "";
        dorvane::UpdateChecker checker(nullptr, settings, {}, 2000);
        ModalDriver driver;
        checker.run();
        QCOMPARE(driver.seen().at(0).text, QString("Invalid update folder ID."));
    }

    void downloadsFollowRedirectsAndRefuseBadFiles_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<bool>("ok");
        QTest::newRow("installer") << 200 << QByteArray("MZ...") << QByteArray("application/octet-stream") << qint64(-1) << false << true;
        QTest::newRow("html page") << 200 << QByteArray("<!DOCTYPE html><html>quota</html>") << QByteArray("text/html") << qint64(-1)
                                   << false << false;
        QTest::newRow("html without its type") << 200 << QByteArray("  <html><body>x</body></html>") << QByteArray("application/octet-stream")
                                               << qint64(-1) << false << false;
        QTest::newRow("empty") << 200 << QByteArray() << QByteArray("application/octet-stream") << qint64(-1) << false << false;
        QTest::newRow("server error") << 500 << QByteArray("boom") << QByteArray("text/plain") << qint64(-1) << false << false;
        QTest::newRow("cut short") << 200 << QByteArray("MZ partial") << QByteArray("application/octet-stream") << qint64(5000) << false
                                   << false;
        QTest::newRow("stalled") << 200 << QByteArray() << QByteArray() << qint64(-1) << true << false;
    }
    void downloadsFollowRedirectsAndRefuseBadFiles() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(qint64, announced);
        QFETCH(bool, stall);
        QFETCH(bool, ok);
        LocalHttpServer server;
        auto redirect = LocalHttpServer::reply(302, {}, "text/plain");
        redirect.location = "/storage/blob";
        server.answer("/drive/v3/files/id1", redirect);
        auto blob = LocalHttpServer::reply(status, body, contentType);
        blob.stall = stall;
        blob.announcedLength = announced;
        server.answer("/storage/blob", blob);
        QTemporaryDir folder;
        const QString target = folder.filePath("sub/Dorvane_update.exe");
        dorvane::UpdateChecker checker(nullptr, settingsFor(server), {}, 300);
        ModalDriver driver;
        QCOMPARE(checker.download("id1", target), ok);
        QCOMPARE(QFile::exists(target), ok);
        // The redirect was followed to the file's real place.
        QCOMPARE(server.requests.last(), QByteArray("/storage/blob"));
    }

    // Every failing download, into a folder that holds an earlier installer.
    void aFailedDownloadKeepsTheEarlierInstaller_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("announced");  // -2: no length announced
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<QString>("reason");  // in the logged line
        const QByteArray installer("MZ new installer");
        QTest::newRow("server error") << 500 << QByteArray("boom") << qint64(-1) << QString() << QString();
        QTest::newRow("cut short") << 200 << installer << qint64(5000) << QString() << QString();
        QTest::newRow("empty") << 200 << QByteArray() << qint64(-1) << QString() << "empty file";
        QTest::newRow("checksum differs") << 200 << installer << qint64(-1) << QString(sha256Hex("MZ other installer"))
                                          << "SHA-256";
        QTest::newRow("announced larger than the limit") << 200 << QByteArray(300, 'M') << qint64(-1) << QString()
                                                         << "larger than 200 bytes";
        QTest::newRow("arriving larger than the limit") << 200 << QByteArray(300, 'M') << qint64(-2) << QString()
                                                        << "larger than 200 bytes";
    }
    void aFailedDownloadKeepsTheEarlierInstaller() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, announced);
        QFETCH(QString, checksum);
        QFETCH(QString, reason);
        LocalHttpServer server;
        auto answer = LocalHttpServer::reply(status, body, "application/octet-stream");
        answer.announcedLength = announced;
        answer.announceNoLength = announced == -2;
        server.answer("/drive/v3/files/id1", answer);
        QTemporaryDir folder;
        const QString target = folder.filePath("Dorvane_update.exe");
        writeAll(target, "MZ earlier installer");
        dorvane::UpdateChecker checker(nullptr, settingsFor(server), {}, 2000);
        checker.setSizeLimits(1000, 200);
        QStringList logged;
        checker.setLog([&](const QString& line) { logged << line; });
        ModalDriver driver;
        QVERIFY(!checker.download("id1", target, checksum));
        QCOMPARE(readAll(target), QByteArray("MZ earlier installer"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Dorvane_update.exe"});
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged[0].contains(reason), qPrintable(logged[0]));
    }

    void aLinkAtTheTargetIsReplacedNotWrittenThrough() {
        LocalHttpServer server;
        server.answer("/drive/v3/files/id1", LocalHttpServer::reply(200, "MZ new installer", "application/octet-stream"));
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath("precious.txt");
        writeAll(outside, "not an installer");
        const QString target = folder.filePath("Dorvane_update.exe");
        QVERIFY(QFile::link(outside, target));
        dorvane::UpdateChecker checker(nullptr, settingsFor(server), {}, 2000);
        ModalDriver driver;
        QVERIFY(checker.download("id1", target));
        QCOMPARE(readAll(outside), QByteArray("not an installer"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(readAll(target), QByteArray("MZ new installer"));
    }

    void theListedChecksumDecidesWhetherTheInstallerIsSaved_data() {
        QTest::addColumn<QByteArray>("checksum");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray installer("MZ installer bytes");
        QTest::newRow("matches") << sha256Hex(installer) << "Update" << "Download finished." << installer;
        QTest::newRow("matches in capitals") << sha256Hex(installer).toUpper() << "Update" << "Download finished." << installer;
        QTest::newRow("differs") << sha256Hex("MZ tampered bytes") << "Update" << "Download failed." << QByteArray("MZ earlier");
    }
    void theListedChecksumDecidesWhetherTheInstallerIsSaved() {
        QFETCH(QByteArray, checksum);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        LocalHttpServer server;
        QTemporaryDir folder;
        writeAll(folder.filePath("Dorvane_update.exe"), "MZ earlier");
        const auto seen = acceptTheOffer(server, installerListing(jsonText(checksum)), "MZ installer bytes", folder.path());
        QVERIFY(server.requests[0].contains("sha256Checksum"));
        QCOMPARE(int(seen.size()), 2);
        QCOMPARE(seen[1].title, title);
        QVERIFY2(seen[1].text.startsWith(text), qPrintable(seen[1].text));
        QCOMPARE(readAll(folder.filePath("Dorvane_update.exe")), saved);
    }

    // A disk that fills up during the download: every write is checked, the
    // box says so, and the earlier installer stays, with or without a checksum
    // in the listing. A small body fails when the file's buffer is flushed, a
    // large one while it is written.
    void aFullDiskIsNamedAndKeepsTheEarlierInstaller_data() {
        QTest::addColumn<QByteArray>("installer");
        QTest::addColumn<bool>("withChecksum");
        const QByteArray small("MZ installer bytes");
        const QByteArray large(256 * 1024, 'M');
        QTest::newRow("small, no checksum") << small << false;
        QTest::newRow("small, checksum") << small << true;
        QTest::newRow("large, no checksum") << large << false;
        QTest::newRow("large, checksum") << large << true;
    }
    void aFullDiskIsNamedAndKeepsTheEarlierInstaller() {
        QFETCH(QByteArray, installer);
        QFETCH(bool, withChecksum);
        QFile full(QStringLiteral("/dev/full"));
        if (!full.open(QIODevice::WriteOnly)) QSKIP("/dev/full is not available to stand for a full disk");
        LocalHttpServer server;
        QTemporaryDir folder;
        const QString target = folder.filePath("Dorvane_update.exe");
        writeAll(target, "MZ earlier");
        const QByteArray checksum = withChecksum ? jsonText(sha256Hex(installer)) : QByteArray();
        const auto seen = acceptTheOffer(server, installerListing(checksum), installer, folder.path(), &full);
        QCOMPARE(int(seen.size()), 2);
        QCOMPARE(seen[1].title, QString("Update"));
        QCOMPARE(seen[1].text, "Download failed.\nThe installer could not be saved as " + target + ": the disk is full.");
        QCOMPARE(readAll(target), QByteArray("MZ earlier"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Dorvane_update.exe"});
    }

    // A checksum the listing gives in a form that cannot be checked refuses
    // the listing rather than saving an unchecked installer.
    void aChecksumThatIsNotTextRefusesTheListing_data() {
        QTest::addColumn<QByteArray>("checksum");
        QTest::newRow("number") << QByteArray("1234567890123456789012345678901234567890");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("array") << QByteArray("[\"ab\"]");
    }
    void aChecksumThatIsNotTextRefusesTheListing() {
        QFETCH(QByteArray, checksum);
        LocalHttpServer server;
        QTemporaryDir folder;
        const auto seen = acceptTheOffer(server, installerListing(checksum), "MZ installer bytes", folder.path());
        QCOMPARE(int(seen.size()), 1);
        QCOMPARE(seen[0].title, QString("Check Update"));
        QCOMPARE(seen[0].text, QString("Failed to query updates:\nThe update folder lists a SHA-256 checksum that "
                                       "is not text for Dorvane_v2.0_20240101.exe."));
        QCOMPARE(int(server.requests.size()), 1);
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    // An earlier installer its owner made read-only is not replaced, and
    // nothing is downloaded for it.
    void aReadOnlyInstallerIsNotReplaced() {
        LocalHttpServer server;
        QTemporaryDir folder;
        const QString target = folder.filePath("Dorvane_update.exe");
        writeAll(target, "MZ earlier");
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const auto seen = acceptTheOffer(server, installerListing({}), "MZ installer bytes", folder.path());
        QCOMPARE(int(seen.size()), 2);
        QCOMPARE(seen[1].text, "Download failed.\nThe installer could not be saved as " + target + ": the file is read-only.");
        QCOMPARE(readAll(target), QByteArray("MZ earlier"));
        QCOMPARE(int(server.requests.size()), 1);
    }

    void aListingLargerThanTheLimitIsNotRead() {
        LocalHttpServer server;
        QByteArray files = "{\"files\":[";
        for (int i = 0; i < 100; ++i) files += "{\"name\":\"notes.txt\",\"id\":\"n\"},";
        files += "{\"name\":\"Dorvane_v2.0_20240101.exe\",\"id\":\"new\"}]}";
        server.answer("/drive/v3/files", LocalHttpServer::reply(200, files, "application/json"));
        dorvane::UpdateChecker checker(nullptr, settingsFor(server), {"1.0", "2023/01/01"}, 2000);
        checker.setSizeLimits(1000, 1000);
        ModalDriver driver;
        checker.run();
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Check Update"));
        QCOMPARE(driver.seen()[0].text, QString("Failed to query updates:\nThe answer is larger than 1000 bytes; it was not read."));
    }
};


DORVANE_GUI_TEST_MAIN(UpdateCheckQtTest)
#include "UpdateCheckQtTest.moc"

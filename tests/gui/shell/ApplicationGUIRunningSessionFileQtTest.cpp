// The window a user starts while another Dorvane still runs, after many
// starts: its session's message file makes room among the old ones, but the
// file of the session that still runs stays, however old it is, and the
// Message view names the new session's own file once older lines leave it.
#include "config/AppendingFile.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/GuiStreamBuf.h"
#include "gui/shell/SessionMessageFile.h"
#include "tests/gui/GuiTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <iostream>
#include <memory>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::GuiStreamBuf;
using dorvane::SessionMessageFile;
using dorvane::guitest::fileText;

namespace {

// Another program that holds its session's file as a running Dorvane does,
// until it is ended.
class RunningSession {
public:
    explicit RunningSession(const std::string& file) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        const char* path = file.c_str();
        m_process = ::fork();
        if (m_process == 0) {
            // Only calls that are safe in the child of a program with threads:
            // the lock AppendingFile::hold takes, on an opening of its own.
            ::close(ready[0]);
            const int descriptor = ::open(path, O_WRONLY | O_APPEND | O_NOFOLLOW);
            const char told = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            if (::write(ready[1], &told, 1) != 1) ::_exit(1);
            for (;;) ::pause();  // until it is ended
        }
        ::close(ready[1]);
        char told = '0';
        m_holding = m_process > 0 && ::read(ready[0], &told, 1) == 1 && told == '1';
        ::close(ready[0]);
    }
    ~RunningSession() {
        if (m_process <= 0) return;
        ::kill(m_process, SIGKILL);
        ::waitpid(m_process, nullptr, 0);
    }
    RunningSession(const RunningSession&) = delete;
    RunningSession& operator=(const RunningSession&) = delete;

    bool holding() const { return m_holding; }

private:
    pid_t m_process = -1;
    bool m_holding = false;
};

QString sessionName(int day) {
    return QStringLiteral("messages-2023-01-%1_08-30-00-%2.log").arg(day, 2, 10, QLatin1Char('0')).arg(4000 + day);
}

}  // namespace

class ApplicationGUIRunningSessionFileQtTest : public QObject {
    Q_OBJECT

private slots:
    void theFileOfASessionThatStillRunsStays() {
        const QString folder = QString::fromStdString(ApplicationSettings::folder()) + "/messages";
        QVERIFY(QDir().mkpath(folder));
        constexpr int kOld = 25;
        for (int day = 1; day <= kOld; ++day) {
            QFile file(folder + "/" + sessionName(day));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an earlier session\n");
        }
        // The oldest session's program runs still.
        RunningSession running((folder + "/" + sessionName(1)).toStdString());
        QVERIFY(running.holding());

        auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings(), nullptr);
        window->show();
        QCoreApplication::processEvents();

        QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
        QVERIFY2(left.contains(sessionName(1)), qPrintable(left.join(", ")));
        const int removed = kOld - static_cast<int>(SessionMessageFile::kKeptSessions - 1);
        for (int day = 2; day <= removed; ++day) QVERIFY2(!left.contains(sessionName(day)), qPrintable(sessionName(day)));
        for (int day = removed + 1; day <= kOld; ++day) QVERIFY2(left.contains(sessionName(day)), qPrintable(sessionName(day)));
        QCOMPARE(left.size(), static_cast<int>(SessionMessageFile::kKeptSessions) + 1);

        // A flood of lines: the view's first line names this session's file,
        // which holds them all.
        auto* view = window->findChild<QTextEdit*>(QStringLiteral("textEdit_status"));
        for (int line = 0; line <= GuiStreamBuf::kTailLines; ++line) std::cout << "line " << line << "\n";
        std::cout.flush();
        QTRY_VERIFY_WITH_TIMEOUT(view->document()->lastBlock().previous().text() ==
                                     QStringLiteral("line %1").arg(GuiStreamBuf::kTailLines),
                                 120000);
        const QString note = view->document()->firstBlock().text();
        const QString prefix = QStringLiteral("[Older lines are not shown here. Every message of this session is in ");
        QVERIFY2(note.startsWith(prefix) && note.endsWith("]"), qPrintable(note));
        const QString file = note.mid(prefix.size()).chopped(1);
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        QVERIFY(fileText(file).contains(QStringLiteral("line %1\n").arg(GuiStreamBuf::kTailLines)));
        QVERIFY(dorvane::isHeldByAWriter(file.toStdString()));
        // The other session's file is as its program left it.
        QCOMPARE(fileText(folder + "/" + sessionName(1)), QStringLiteral("an earlier session\n"));
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIRunningSessionFileQtTest)
#include "ApplicationGUIRunningSessionFileQtTest.moc"

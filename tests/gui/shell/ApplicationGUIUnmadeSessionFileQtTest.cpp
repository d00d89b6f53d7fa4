// The window a user starts where its session's message file cannot be made
// (a file stands in the place of the messages folder): the Message view says
// that no file keeps the messages, and neither then nor once older lines
// leave the view does it name a message file, since none was made.
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/GuiStreamBuf.h"
#include "tests/gui/GuiTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <iostream>
#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::GuiStreamBuf;
using dorvane::guitest::fileText;

// Checks that a window whose session message file cannot be created says so in its Message view
// and never names such a file. The one test blocks the messages folder with a plain file and
// starts the window. It waits for the notice, then writes enough lines to std::cout for older
// lines to leave the view. It then checks the note that replaces them, that no messages-* entry
// was created, and that the blocking file is untouched.
class ApplicationGUIUnmadeSessionFileQtTest : public QObject {
    Q_OBJECT

private slots:
    void theMessageViewNamesNoFileThatWasNeverMade() {
        const QString folder = QString::fromStdString(ApplicationSettings::folder()) + "/messages";
        {
            // A plain file at the folder's path makes creating that folder fail; the scope closes
            // it before the window starts.
            QFile inTheWay(folder);
            QVERIFY(inTheWay.open(QIODevice::WriteOnly));
            inTheWay.write("in the way\n");
        }

        auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings(), nullptr);
        window->show();
        auto* view = window->findChild<QTextEdit*>(QStringLiteral("textEdit_status"));
        QTRY_VERIFY_WITH_TIMEOUT(view->toPlainText().contains("[The messages of this session are kept in no file: "),
                                 120000);
        // Matches four, two and two digits joined by hyphens and followed by an underscore after
        // "messages-", the shape of a dated session file name.
        const QRegularExpression sessionFile(QStringLiteral("messages-\\d{4}-\\d{2}-\\d{2}_"));
        QVERIFY2(!view->toPlainText().contains(sessionFile), qPrintable(view->toPlainText()));
        QVERIFY2(view->toPlainText().contains(
                     "[The messages of this session are kept in no file: cannot create the folder " + folder),
                 qPrintable(view->toPlainText()));

        // Writes kTailLines + 1 lines, numbered 0 through kTailLines, so the view receives more
        // lines than that count.
        for (int line = 0; line <= GuiStreamBuf::kTailLines; ++line) std::cout << "line " << line << "\n";
        // Flushes so the lines reach the view's stream buffer now, not at some later flush.
        std::cout.flush();
        // The final newline leaves an empty last block, so the block before it holds the last line
        // written.
        QTRY_VERIFY_WITH_TIMEOUT(view->document()->lastBlock().previous().text() ==
                                     QStringLiteral("line %1").arg(GuiStreamBuf::kTailLines),
                                 120000);
        // Once older lines are dropped, the first block is the note that stands for them.
        const QString note = view->document()->firstBlock().text();
        QVERIFY2(note.startsWith(QStringLiteral("[Older lines are not shown here, and no file keeps them: cannot "
                                                "create the folder ") +
                                 folder),
                 qPrintable(note));
        QVERIFY2(!view->toPlainText().contains(sessionFile), qPrintable(note));
        // The pattern needs the hyphen, so the blocking file "messages" itself does not match.
        QVERIFY(QDir(QFileInfo(folder).absolutePath()).entryList({"messages-*"}).isEmpty());
        // The window must neither remove nor rewrite the file that blocks the folder.
        QCOMPARE(fileText(folder), QStringLiteral("in the way\n"));
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIUnmadeSessionFileQtTest)
#include "ApplicationGUIUnmadeSessionFileQtTest.moc"

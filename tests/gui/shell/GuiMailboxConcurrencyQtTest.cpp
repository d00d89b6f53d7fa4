/*
 * Tests GuiMailbox and GuiStreamBuf with writers on several std::threads. Items posted to a
 * mailbox reach its callback only on the GUI thread, in batches of any size, with each thread's
 * own order kept, and deliver() hands over what is pending at once. Console text written through
 * the GuiStreamBuf singleton reaches the bound QTextEdit with each write whole, an overlong line
 * is cut with a note, and text posted for a deleted view is dropped. Each view test unbinds the
 * view at its end so the shared singleton is left without one.
 */
#include "gui/shell/GuiMailbox.h"
#include "gui/shell/GuiStreamBuf.h"
#include "tests/gui/GuiTestSupport.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using dorvane::GuiMailbox;
using dorvane::GuiStreamBuf;

namespace {

// 4 threads of 500 posts each give 2000 items or lines per test.
constexpr int kThreads = 4;
constexpr int kPostsPerThread = 500;

// Runs `work(threadIndex)` on kThreads threads at once and waits for them all.
template <typename Work>
void onThreads(Work work) {
    std::vector<std::thread> threads;
    // Each thread gets its index as the argument to `work`; all are joined before returning, so
    // references captured by `work` stay valid throughout.
    for (int index = 0; index < kThreads; ++index) threads.emplace_back(work, index);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace

class GuiMailboxConcurrencyQtTest : public QObject {
    Q_OBJECT
private slots:
    void deliversEveryItemOnTheGuiThreadInEachThreadsOrder() {
        std::vector<std::pair<int, int>> received;
        int deliveries = 0;
        bool allOnGuiThread = true;
        GuiMailbox<std::pair<int, int>> mailbox([&](std::vector<std::pair<int, int>> items) {
            // Stays false once any batch runs on a thread other than the application's.
            allOnGuiThread = allOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            ++deliveries;
            received.insert(received.end(), items.begin(), items.end());
        });

        onThreads([&](int thread) {
            for (int sequence = 0; sequence < kPostsPerThread; ++sequence) mailbox.post({thread, sequence});
        });
        QVERIFY(received.empty());  // nothing arrives before the GUI thread takes it
        // Runs the queued wake-ups on this, the GUI thread, which hands the posted items to the
        // callback.
        QCoreApplication::sendPostedEvents();

        QVERIFY(allOnGuiThread);
        QCOMPARE(int(received.size()), kThreads * kPostsPerThread);
        // How posts are batched is left open: anything from one batch of all 2000 to one batch per
        // item passes.
        QVERIFY(deliveries >= 1 && deliveries <= kThreads * kPostsPerThread);
        // next[t] is the sequence expected next from thread t: threads may interleave, but each
        // thread's own sequence must arrive 0, 1, 2, ... with no gap.
        std::vector<int> next(kThreads, 0);
        for (const auto& [thread, sequence] : received) {
            QCOMPARE(sequence, next[thread]);
            ++next[thread];
        }
    }

    void deliverHandsOverAtOnceAndTheLaterWakeUpFindsNothing() {
        std::vector<std::vector<int>> deliveries;
        GuiMailbox<int> mailbox([&](std::vector<int> items) { deliveries.push_back(std::move(items)); });
        std::thread poster([&] {
            mailbox.post(1);
            mailbox.post(2);
        });
        poster.join();

        // Called directly on the GUI thread, deliver() takes both pending items in one batch
        // without waiting for the event loop.
        mailbox.deliver();
        QCOMPARE(deliveries, (std::vector<std::vector<int>>{{1, 2}}));
        // The wake-up queued by the two posts still runs here but finds the mailbox empty and
        // calls nothing.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(int(deliveries.size()), 1);

        mailbox.post(3);  // a new post after a delivery wakes the GUI thread again
        QCoreApplication::sendPostedEvents();
        QCOMPARE(deliveries, (std::vector<std::vector<int>>{{1, 2}, {3}}));
    }

    void consoleTextOfManyThreadsReachesTheViewInWholeWrites() {
        QTextEdit view;
        GuiStreamBuf& buffer = GuiStreamBuf::instance();
        buffer.bindView(&view);
        onThreads([&](int thread) {
            std::ostream out(&buffer);
            for (int line = 0; line < kPostsPerThread; ++line) {
                // Each line is built as one string before the single <<, so a line split or mixed
                // with another thread's text would fail the set comparison below.
                out << "thread " + std::to_string(thread) + " line " + std::to_string(line) + "\n";
            }
        });
        QCoreApplication::sendPostedEvents();
        buffer.bindView(nullptr);

        std::set<QString> expected;
        for (int thread = 0; thread < kThreads; ++thread) {
            for (int line = 0; line < kPostsPerThread; ++line) {
                expected.insert(QStringLiteral("thread %1 line %2").arg(thread).arg(line));
            }
        }
        const QStringList lines = view.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), kThreads * kPostsPerThread);
        // Together with the size check, set equality means every expected line appears exactly
        // once and whole, in any order between threads.
        QCOMPARE(std::set<QString>(lines.begin(), lines.end()), expected);
    }

    // A line that seems never to end is shown as it grows, up to the
    // view's bound for one line (in bytes, two-byte characters among them,
    // none cut in two): its start, then a note that the rest is not shown.
    // What follows its end is a line of its own.
    void aLongLineReachesTheViewAsItGrows() {
        QTextEdit view;
        GuiStreamBuf& buffer = GuiStreamBuf::instance();
        buffer.bindView(&view);
        std::string line;
        while (line.size() < 3 * GuiStreamBuf::kLongestGathered) line += "word \xC3\xA9 ";
        // Steps back while the byte is a UTF-8 continuation byte (10xxxxxx); if the bound falls on
        // the second byte of "é", it moves back one so the cut does not split the character.
        std::size_t shownBytes = GuiStreamBuf::kLongestShownLine;
        while ((static_cast<unsigned char>(line[shownBytes]) & 0xC0) == 0x80) --shownBytes;
        const QString cut = QString::fromStdString(line.substr(0, shownBytes)) +
                            QStringLiteral(" [... the rest of this line is not shown]");
        std::ostream out(&buffer);
        // The line goes out in 100-byte pieces with no newline, so the buffer sees it grow before
        // it ever ends.
        for (std::size_t from = 0; from < line.size(); from += 100) out << line.substr(from, 100);
        QCoreApplication::sendPostedEvents();
        // Before any newline the view already shows the line's start and the note.
        QCOMPARE(view.toPlainText(), cut);

        out << " and on" << std::flush;
        out << " to its end\n" << "next line\n";
        QCoreApplication::sendPostedEvents();
        buffer.bindView(nullptr);
        // The rest of the cut line, even after the flush and its newline, adds nothing; only the
        // line after it appears.
        QCOMPARE(view.toPlainText(), cut + QStringLiteral("\nnext line\n"));
    }

    void consoleTextPostedForAViewThatIsGoneIsDropped() {
        auto view = std::make_unique<QTextEdit>();
        GuiStreamBuf& buffer = GuiStreamBuf::instance();
        buffer.bindView(view.get());
        std::thread writer([&] {
            std::ostream out(&buffer);
            out << "late text\n";
        });
        writer.join();
        // The view is destroyed while the text written for it is still waiting in the event queue.
        view.reset();
        QCoreApplication::sendPostedEvents();  // must not reach the deleted view

        QTextEdit next;
        buffer.bindView(&next);
        // The flush sends text without a newline, so the new view must show it before any line
        // end.
        std::ostream(&buffer) << "fresh text" << std::flush;
        QCoreApplication::sendPostedEvents();
        QCOMPARE(next.toPlainText(), QStringLiteral("fresh text"));
        buffer.bindView(nullptr);
    }
};

DORVANE_GUI_TEST_MAIN(GuiMailboxConcurrencyQtTest)
#include "GuiMailboxConcurrencyQtTest.moc"

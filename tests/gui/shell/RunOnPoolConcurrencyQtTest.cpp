// Work handed to Qt's thread pool: its result, an exception and a cancel
// reach the future as they do from QtConcurrent::run, and the pool's threads,
// reused from one task to the next, read what the GUI thread prepared for
// each task in order (the thread checker's build runs this program).
#include "gui/shell/RunOnPool.h"
#include "tests/gui/GuiTestSupport.h"

#include <QFutureWatcher>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

using dorvane::runOnPool;

class RunOnPoolConcurrencyQtTest : public QObject {
    Q_OBJECT
private slots:
    // One task after the other, each on a pool thread that waited since the
    // last: every task sums the numbers made for it just before.
    void eachTaskReadsWhatWasMadeForIt() {
        for (int task = 1; task <= 50; ++task) {
            auto numbers = std::make_shared<std::vector<int>>(static_cast<std::size_t>(task));
            std::iota(numbers->begin(), numbers->end(), 1);
            // Taken as the window takes a result: once the event loop has
            // told the watcher that the task finished.
            QFutureWatcher<int> sum;
            sum.setFuture(runOnPool([numbers] { return std::accumulate(numbers->begin(), numbers->end(), 0); }));
            QTRY_VERIFY_WITH_TIMEOUT(sum.isFinished(), 120000);
            QCOMPARE(dorvane::poolResult(sum.future()), task * (task + 1) / 2);
        }
    }

    void anExceptionReachesTheFuture() {
        QFuture<int> failed = runOnPool([]() -> int { throw std::runtime_error("no result"); });
        QVERIFY_EXCEPTION_THROWN(failed.waitForFinished(), QUnhandledException);
        QVERIFY_EXCEPTION_THROWN(dorvane::poolResult(failed), QUnhandledException);
    }

    // A task cancelled while it waits in the queue behind a full pool never
    // runs, and its future still finishes.
    void aTaskCancelledBeforeItStartsDoesNotRun() {
        QThreadPool* pool = QThreadPool::globalInstance();
        QSemaphore release;
        const int blockers = pool->maxThreadCount();
        for (int blocker = 0; blocker < blockers; ++blocker) pool->start([&release] { release.acquire(); });
        auto ran = std::make_shared<std::atomic<bool>>(false);
        QFuture<int> queued = runOnPool([ran] {
            *ran = true;
            return 1;
        });
        queued.cancel();
        release.release(blockers);
        queued.waitForFinished();
        QVERIFY(pool->waitForDone(120000));
        QVERIFY(queued.isCanceled());
        QVERIFY(!*ran);
    }
};

DORVANE_GUI_TEST_MAIN(RunOnPoolConcurrencyQtTest)
#include "RunOnPoolConcurrencyQtTest.moc"

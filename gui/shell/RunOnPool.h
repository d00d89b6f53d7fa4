#pragma once

#include <QException>
#include <QFuture>
#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

#include <mutex>
#include <utility>

namespace dorvane {

// Qt's pool gives a task to a thread it keeps waiting, and a finished task's
// result to the GUI thread, under locks of Qt's that the thread checker
// cannot see: a reused pool thread's first reads of what the GUI thread
// prepared for it, and the GUI thread's read of the result, would look like
// races. Work handed over through runOnPool and poolResult passes this lock
// of our own both ways instead.
std::mutex& poolHandOverLock();

// Runs `work` on Qt's global thread pool and returns the future of its
// result, as QtConcurrent::run does: a task cancelled before it starts does
// not run; a task still queued when its future is waited for (waitForFinished,
// result) is taken back from the pool and run on the waiting thread, so that a
// wait never needs a free pool thread; an exception derived from QException
// reaches the future as a copy of itself, any other as QUnhandledException.
// The caller's thread holds the hand-over lock until the task is queued, and
// the task, on whichever thread runs it, takes the lock before it touches any
// of its own members and while it reports its result or exception. What
// differs from QtConcurrent::run: a thread must not wait for the future while
// it holds the hand-over lock (the task could not report, or, taken back, would
// take the lock a second time on the same thread), and `work` must return a
// value. Read the result with poolResult.
template <typename Work>
auto runOnPool(Work work) -> QFuture<decltype(work())> {
    using Result = decltype(work());

    class Task final : public QRunnable {
    public:
        Task(Work work, const QFutureInterface<Result>& promise) : m_work(std::move(work)), m_promise(promise) {}

        void run() override {
            { const std::lock_guard<std::mutex> takenOver(poolHandOverLock()); }
            if (!m_promise.isCanceled()) {
                try {
                    const Result result = m_work();
                    const std::lock_guard<std::mutex> handingBack(poolHandOverLock());
                    m_promise.reportResult(result);
                } catch (const QException& failure) {
                    const std::lock_guard<std::mutex> handingBack(poolHandOverLock());
                    m_promise.reportException(failure);
                } catch (...) {
                    const std::lock_guard<std::mutex> handingBack(poolHandOverLock());
                    m_promise.reportException(QUnhandledException());
                }
            }
            m_promise.reportFinished();
        }

    private:
        Work m_work;
        QFutureInterface<Result> m_promise;
    };

    const std::lock_guard<std::mutex> handingOver(poolHandOverLock());
    QThreadPool* const pool = QThreadPool::globalInstance();
    QFutureInterface<Result> promise;
    auto* task = new Task(std::move(work), promise);
    // What a wait for the future takes back from the pool, while it is queued.
    promise.setThreadPool(pool);
    promise.setRunnable(task);
    promise.reportStarted();
    const QFuture<Result> future = promise.future();
    pool->start(task);
    return future;
}

// The result of work that runOnPool ran, once its future has finished; for
// work that threw, the exception its future holds is thrown here.
template <typename Result>
Result poolResult(const QFuture<Result>& finished) {
    { const std::lock_guard<std::mutex> takenBack(poolHandOverLock()); }
    return finished.result();
}

}  // namespace dorvane

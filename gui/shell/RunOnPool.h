#pragma once

#include <QException>
#include <QFuture>
#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

#include <mutex>
#include <utility>

namespace dorvane {

// Runs `work` on Qt's global thread pool and returns the future of its
// result, as QtConcurrent::run does (a task cancelled before it starts does
// not run, and an exception reaches the future as QUnhandledException), but
// hands the work over under a lock of our own. The pool gives a task to a
// thread it keeps waiting under locks of Qt's that the thread checker cannot
// see, so the task's first reads of what the GUI thread prepared for it would
// look like races whenever a pool thread is reused. The GUI thread holds the
// lock until the task is queued, and the task takes it before it touches any
// of its own members.
template <typename Work>
auto runOnPool(Work work) -> QFuture<decltype(work())> {
    using Result = decltype(work());
    static std::mutex handOver;

    class Task final : public QRunnable {
    public:
        Task(Work work, const QFutureInterface<Result>& promise) : m_work(std::move(work)), m_promise(promise) {}

        void run() override {
            { const std::lock_guard<std::mutex> takenOver(handOver); }
            if (!m_promise.isCanceled()) {
                try {
                    m_promise.reportResult(m_work());
                } catch (...) {
                    m_promise.reportException(QUnhandledException());
                }
            }
            m_promise.reportFinished();
        }

    private:
        Work m_work;
        QFutureInterface<Result> m_promise;
    };

    const std::lock_guard<std::mutex> handingOver(handOver);
    QFutureInterface<Result> promise;
    promise.reportStarted();
    const QFuture<Result> future = promise.future();
    QThreadPool::globalInstance()->start(new Task(std::move(work), promise));
    return future;
}

}  // namespace dorvane

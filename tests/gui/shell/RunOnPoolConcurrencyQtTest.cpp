// Work handed to Qt's thread pool: its result, an exception and a cancel
// reach the future as they do from QtConcurrent::run, a task still queued
// when its future is waited for runs on the waiting thread, and the pool's
// threads, reused from one task to the next, read what the GUI thread
// prepared for each task in order (the thread checker's build runs this
// program). The window's own waits for its map gridding take a queued task
// back instead of waiting for the pool.
#include "gui/shell/RunOnPool.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIHeatmapProbe.h"
#include "tests/gui/analysis/FittedExampleWindow.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"

#include <QComboBox>
#include <QDir>
#include <QException>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <qwt_plot.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::runOnPool;
using namespace dorvane::guitest;
using Maps = dorvane::ApplicationGUIHeatmapProbe;
using Views = dorvane::ApplicationGUIViewsProbe;

namespace {

// Every thread of the global pool waits on a latch the test holds, so work
// started meanwhile stays queued. Should a wait still need a pool thread, a
// watchdog lets the latch go after a bound, so that the fault fails the test
// instead of hanging it.
class HeldPool {
public:
    HeldPool() : m_pool(*QThreadPool::globalInstance()), m_blockers(m_pool.maxThreadCount()) {
        for (int blocker = 0; blocker < m_blockers; ++blocker) m_pool.start([this] { m_latch.acquire(); });
        m_watchdog = std::thread([this] { watch(); });
    }
    ~HeldPool() {
        if (stillHeld()) m_latch.release(m_blockers);
        m_pool.waitForDone();
    }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    // Whether the latch held until now; once asked, nothing lets it go
    // before the end of the test.
    bool stillHeld() {
        if (m_watchdog.joinable()) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_asked = true;
            }
            m_askedChanged.notify_one();
            m_watchdog.join();
        }
        return !m_letGoByWatchdog;
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_askedChanged.wait_for(lock, std::chrono::minutes(2), [this] { return m_asked; })) {
            m_letGoByWatchdog = true;
            m_latch.release(m_blockers);
        }
    }

    QThreadPool& m_pool;
    const int m_blockers;
    QSemaphore m_latch;
    std::mutex m_mutex;
    std::condition_variable m_askedChanged;
    bool m_asked = false;
    bool m_letGoByWatchdog = false;
    std::thread m_watchdog;
};

// An exception of the program's own that the future must hand on whole.
class RejectedInput : public QException {
public:
    explicit RejectedInput(QString reason) : m_reason(std::move(reason)) {}
    void raise() const override { throw *this; }
    RejectedInput* clone() const override { return new RejectedInput(*this); }
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

enum class Thrown { ProgramException, StandardException };

// What a reader of the future catches, by its type.
template <typename Read>
QString caughtFrom(Read read) {
    try {
        read();
    } catch (const RejectedInput& rejected) {
        return "RejectedInput: " + rejected.reason();
    } catch (const QUnhandledException&) {
        return QStringLiteral("QUnhandledException");
    } catch (...) {
        return QStringLiteral("another exception");
    }
    return QStringLiteral("no exception");
}

// What each plot of the 2D view shows: a map or the notice that says why not.
QStringList mapViews(ApplicationGUI& window) {
    QStringList shown;
    for (PlotWidget* plot : Maps::plots(window)) {
        if (!plot) continue;
        QString notice;
        for (QwtPlotItem* item : plot->plot()->itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
            if (const auto* label = dynamic_cast<const PlotNotice*>(item)) notice = label->message();
        }
        const bool drawn = !plot->plot()->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty();
        shown << QString("%1, notice \"%2\"").arg(drawn ? "map" : "no map", notice);
    }
    return shown;
}

}  // namespace

Q_DECLARE_METATYPE(Thrown)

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

    void anExceptionReachesTheFuture_data() {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("caught");
        QTest::newRow("derived from QException") << Thrown::ProgramException << "RejectedInput: no such layer";
        QTest::newRow("any other") << Thrown::StandardException << "QUnhandledException";
    }

    // A QException arrives as itself, any other exception as
    // QUnhandledException, whether the future is waited for or its result
    // read once finished.
    void anExceptionReachesTheFuture() {
        QFETCH(Thrown, thrown);
        QFETCH(QString, caught);
        QFutureWatcher<int> failed;
        failed.setFuture(runOnPool([thrown]() -> int {
            if (thrown == Thrown::ProgramException) throw RejectedInput("no such layer");
            throw std::runtime_error("no result");
        }));
        QTRY_VERIFY_WITH_TIMEOUT(failed.isFinished(), 120000);
        QCOMPARE(caughtFrom([&failed] { dorvane::poolResult(failed.future()); }), caught);
        QCOMPARE(caughtFrom([&failed] { failed.waitForFinished(); }), caught);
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

    void aQueuedTaskWaitedForIsTakenBack_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("waited for") << false;
        QTest::newRow("cancelled, then waited for") << true;
    }

    // Behind a pool whose every thread is held, the wait runs the task
    // itself: it returns with the result, computed on the waiting thread,
    // and a cancelled task still does not run.
    void aQueuedTaskWaitedForIsTakenBack() {
        QFETCH(bool, cancelled);
        HeldPool held;
        QThread* ranOn = nullptr;
        QFuture<int> queued = runOnPool([&ranOn] {
            ranOn = QThread::currentThread();
            return 42;
        });
        if (cancelled) queued.cancel();
        queued.waitForFinished();
        QVERIFY(held.stillHeld());
        QVERIFY(queued.isFinished());
        QCOMPARE(queued.isCanceled(), cancelled);
        if (cancelled) {
            QCOMPARE(ranOn, nullptr);
        } else {
            QCOMPARE(ranOn, QThread::currentThread());
            QCOMPARE(dorvane::poolResult(queued), 42);
        }
    }

    void theWindowsWaitsTakeItsQueuedMapsBack_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("Clear project") << "Clear project";
        QTest::newRow("Clear Results") << "Clear Results";
        QTest::newRow("closing the window") << "closing the window";
    }

    // The window waits for its map gridding when the user leaves the
    // results or the window. With every pool thread busy the gridding is
    // still queued: the wait takes it back and ends it on the GUI thread,
    // cancelled, without computing a map, and the window goes on at once.
    void theWindowsWaitsTakeItsQueuedMapsBack() {
        QFETCH(QString, step);
        auto window = fittedExampleWindow();
        Maps::selectQuantity(*window, "Chi2");
        HeldPool held;
        pickInSelector(widget<QComboBox>(*window, "comboBox"), "Cross Section (2D)");
        const QFuture<std::vector<dorvane::HeatResult>> gridding = Maps::task(*window);
        QVERIFY(gridding.isStarted());
        QVERIFY(!gridding.isFinished());

        ModalDriver driver;
        driver.pressNext(QMessageBox::Yes);
        if (step == "Clear project") {
            action(*window, "actionClear_Project")->trigger();
        } else if (step == "Clear Results") {
            action(*window, "actionClear_Old_Results")->trigger();
        } else {
            QVERIFY(window->close());
            window.reset();
        }
        QVERIFY(held.stillHeld());
        QVERIFY(driver.allAnswered());
        QVERIFY(gridding.isFinished());
        QVERIFY(gridding.isCanceled());
        if (!window) return;
        // What the views show is the emptied project's, not the gridding's.
        QCoreApplication::sendPostedEvents();
        const QString notice = step == "Clear project" ? "The sample list is empty" : "No fit result yet";
        QCOMPARE(mapViews(*window), QStringList({"no map, notice \"" + notice + "\""}));
    }
};

DORVANE_GUI_TEST_MAIN(RunOnPoolConcurrencyQtTest)
#include "RunOnPoolConcurrencyQtTest.moc"

#pragma once

#include "core/DummySimulator.h"

#include <QString>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace dorvane::guitest {

// Holds the batches of the Dummy simulator until released, so a test can act
// while a sample is in the middle of its fit. By default it holds only the
// batches of runs and live sessions, which have threads of their own: the
// spectra the viewer works out for a shown point, and the exports, are
// simulated on Qt's pool and would otherwise be caught and counted whenever
// a test holds a run just after a fitted point was shown. It lets go when it goes out of
// scope at the latest: declared after the window, it is released before the
// window's destructor joins the analysis thread, so a failing test never
// leaves that thread waiting. The hook shares the state, which outlives the
// hold for threads still inside it.
class BatchHold {
public:
    // What every batch does once let go.
    enum class Released {
        Simulates,
        Fails,  // throws, as a simulator that cannot simulate does
    };

    // Which batches it holds; the others run on.
    enum class Holds {
        RunBatches,      // a run's or live session's
        PoolBatches,     // those simulated on Qt's pool
        FirstPoolBatch,  // the first of those simulated on Qt's pool; the others run on
    };

    // Whether a held batch also goes once its simulator is asked to stop,
    // as a long simulation that polls its stop ends early; a batch whose
    // simulator was stopped before it came is then not held, nor counted.
    enum class Stops {
        Ignored,
        LetGo,
    };

    explicit BatchHold(Released released = Released::Simulates, Holds holds = Holds::RunBatches,
                       Stops stops = Stops::Ignored)
        : m_state(std::make_shared<State>()) {
        DummySimulator::setBatchStartHook([state = m_state, released, holds, stops](const std::atomic<bool>& stop) {
            if (onPool() != (holds != Holds::RunBatches)) return;
            if (stops == Stops::LetGo && stop.load()) return;
            std::unique_lock<std::mutex> lock(state->mutex);
            if (holds == Holds::FirstPoolBatch && state->entered > 0) return;
            ++state->entered;
            state->mostInside = std::max(state->mostInside, ++state->inside);
            if (stops == Stops::Ignored) {
                state->changed.wait(lock, [&] { return state->released; });
            } else {
                // The stop is a flag the simulator keeps, which nothing
                // signals: it is looked at as a simulation polls it.
                while (!state->changed.wait_for(lock, std::chrono::milliseconds(2),
                                                [&] { return state->released || stop.load(); })) {
                }
                if (!state->released) ++state->letGoByStop;
            }
            --state->inside;
            if (released == Released::Fails) throw std::runtime_error("the simulator failed (held batch let fail)");
        });
    }
    ~BatchHold() {
        release();
        DummySimulator::setBatchStartHook({});
    }
    BatchHold(const BatchHold&) = delete;
    BatchHold& operator=(const BatchHold&) = delete;

    void release() {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    // Batches that reached the hold so far.
    int entered() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->entered;
    }
    // The most batches held at once so far.
    int mostInsideAtOnce() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->mostInside;
    }
    // Batches that went because their simulator was asked to stop.
    int letGoByStop() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->letGoByStop;
    }

private:
    // Qt names the threads of its pools so; the window's other threads are
    // its own std::threads.
    static bool onPool() { return QThread::currentThread()->objectName() == QStringLiteral("Thread (pooled)"); }

    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int entered = 0;
        int inside = 0;
        int mostInside = 0;
        int letGoByStop = 0;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace dorvane::guitest

#pragma once

#include "core/DummySimulator.h"

#include <QString>
#include <QThread>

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
        RunBatches,   // a run's or live session's
        PoolBatches,  // those simulated on Qt's pool
    };

    explicit BatchHold(Released released = Released::Simulates, Holds holds = Holds::RunBatches)
        : m_state(std::make_shared<State>()) {
        DummySimulator::setBatchStartHook([state = m_state, released, holds] {
            if (onPool() != (holds == Holds::PoolBatches)) return;
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->entered;
            state->changed.wait(lock, [&] { return state->released; });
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

private:
    // Qt names the threads of its pools so; the window's other threads are
    // its own std::threads.
    static bool onPool() { return QThread::currentThread()->objectName() == QStringLiteral("Thread (pooled)"); }

    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int entered = 0;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace dorvane::guitest

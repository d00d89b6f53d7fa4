#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace dorvane::bench {

// Lets what a step posted (deferred deletes, queued layouts) run, so that
// its cost is counted with the step and not with the next one.
inline void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Wall-clock seconds of one user's step and what it left for the event loop.
template <typename Step>
double secondsOf(Step step) {
    QElapsedTimer timer;
    timer.start();
    step();
    settle();
    return static_cast<double>(timer.nsecsElapsed()) * 1e-9;
}

}  // namespace dorvane::bench

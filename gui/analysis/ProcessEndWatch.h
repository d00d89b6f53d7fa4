#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "gui/analysis/SimnraProcesses.h"

namespace dorvane {

// Follows processes that were asked to end until each one is gone or the
// wait is over. The caller looks again from a timer, so waiting never blocks
// its thread; the clock and the check come from the caller.
class ProcessEndWatch {
public:
    using Clock = std::chrono::steady_clock;
    using EndedCheck = std::function<bool(pid_t)>;

    ProcessEndWatch(std::vector<SimnraProcess> signalled, EndedCheck hasEnded, Clock::time_point deadline);

    // Moves the processes found ended from running() to the end of ended();
    // true once none runs or `now` has reached the deadline.
    bool update(Clock::time_point now);

    const std::vector<SimnraProcess>& ended() const { return m_ended; }
    const std::vector<SimnraProcess>& running() const { return m_running; }

private:
    std::vector<SimnraProcess> m_running;
    std::vector<SimnraProcess> m_ended;
    EndedCheck m_hasEnded;
    Clock::time_point m_deadline;
};

}  // namespace dorvane

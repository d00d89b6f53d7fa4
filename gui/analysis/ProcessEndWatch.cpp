/*
 * On each update, splits the signalled processes into ended and still running, keeping their
 * order, and reports the watch done once none runs or the deadline has come.
 */
#include "gui/analysis/ProcessEndWatch.h"

#include <utility>

namespace dorvane {

ProcessEndWatch::ProcessEndWatch(std::vector<SimnraProcess> signalled, EndedCheck hasEnded, Clock::time_point deadline)
    : m_running(std::move(signalled)), m_hasEnded(std::move(hasEnded)), m_deadline(deadline) {}

bool ProcessEndWatch::update(Clock::time_point now) {
    std::vector<SimnraProcess> stillRunning;
    for (SimnraProcess& process : m_running) {
        if (m_hasEnded(process.pid)) {
            m_ended.push_back(std::move(process));
        } else {
            stillRunning.push_back(std::move(process));
        }
    }
    m_running = std::move(stillRunning);
    // Processes still running at the deadline stay in running().
    return m_running.empty() || now >= m_deadline;
}

}  // namespace dorvane

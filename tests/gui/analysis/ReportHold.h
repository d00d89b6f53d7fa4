#pragma once

#include "core/BatchIBASolver.h"
#include "core/FitStatus.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane::guitest {

// Holds a fit on its worker thread right after it handed the window a given
// report, until let go: the window then has that report and every one before
// it, and none of what the fit reports later. It wraps the solver's progress
// callback, so it is made while no worker can call that callback (the run's
// workers held in a BatchHold at their first batch). It lets go when it goes
// out of scope at the latest; declared after the window, a failing test never
// leaves a worker waiting in it.
class ReportHold {
public:
    struct Report {
        std::string sample;
        FitStatus status;
    };

    explicit ReportHold(SampleProgressCallback& callback) : m_state(std::make_shared<State>()) {
        callback = [state = m_state, passOn = callback](
                       const std::string& sample, double chi2, std::uint64_t evaluations, double perSecond,
                       double elapsedSeconds, const std::unordered_map<std::string, double>& chi2ByMethod,
                       const std::vector<std::pair<std::string, double>>& freeParameters,
                       std::shared_ptr<const MethodSpectra> spectra,
                       std::shared_ptr<const MethodElementalSpectra> elementalSpectra, FitStatus status) {
            if (passOn) {
                passOn(sample, chi2, evaluations, perSecond, elapsedSeconds, chi2ByMethod, freeParameters,
                       std::move(spectra), std::move(elementalSpectra), status);
            }
            std::unique_lock<std::mutex> lock(state->mutex);
            state->chi2[{sample, status}] = chi2;
            if (state->matched == state->awaited.size()) return;
            const Report& next = state->awaited[state->matched];
            if (next.sample != sample || next.status != status) return;
            if (++state->matched < state->awaited.size()) return;
            const std::uint64_t hold = state->holds;
            state->held = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->holds != hold; });
        };
    }
    ~ReportHold() { release(); }
    ReportHold(const ReportHold&) = delete;
    ReportHold& operator=(const ReportHold&) = delete;

    // Holds the fit that hands over the last of these reports once all of
    // them came in this order (other reports may come between); a fit held
    // now goes on.
    void holdAfter(std::vector<Report> reports) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->awaited = std::move(reports);
        m_state->matched = 0;
        letGoLocked();
    }
    // Holds nothing more; a fit held now goes on.
    void release() {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->awaited.clear();
        m_state->matched = 0;
        letGoLocked();
    }
    // Waits, without turning the event loop, until a fit is held; false after two minutes.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::minutes(2), [&] { return m_state->held; });
    }
    // The chi-square of the newest report of the sample with the status; NaN when none came.
    double chi2(const std::string& sample, FitStatus status) const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const auto found = m_state->chi2.find({sample, status});
        return found == m_state->chi2.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Report> awaited;
        std::size_t matched = 0;
        bool held = false;
        std::uint64_t holds = 0;  // a held fit goes on once this changes
        std::map<std::pair<std::string, FitStatus>, double> chi2;
    };

    void letGoLocked() {
        m_state->held = false;
        ++m_state->holds;
        m_state->changed.notify_all();
    }

    std::shared_ptr<State> m_state;
};

}  // namespace dorvane::guitest

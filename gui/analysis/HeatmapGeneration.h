#pragma once

#include <atomic>
#include <memory>

#include "gui/analysis/CancellationCheck.h"

namespace dorvane {

// Numbers the heat-map redraws. Each redraw starts a new generation on the
// GUI thread and hands its gridding task the stale check of that
// generation, which answers true once a newer redraw has started: the stale
// task then ends at its next poll, so the GUI thread never waits for it, and
// its result, should it still arrive, is recognised as stale by isCurrent.
// The checks share the counter, so they stay valid after this object is gone.
class HeatmapGeneration {
public:
    HeatmapGeneration() : m_counter(std::make_shared<std::atomic<int>>(0)) {}

    // Starts a newer generation and returns its number.
    int advance() { return m_counter->fetch_add(1) + 1; }
    int current() const { return m_counter->load(); }
    bool isCurrent(int generation) const { return generation == current(); }

    CancellationCheck staleCheck(int generation) const {
        return [counter = m_counter, generation] { return counter->load() != generation; };
    }

private:
    std::shared_ptr<std::atomic<int>> m_counter;
};

}  // namespace dorvane

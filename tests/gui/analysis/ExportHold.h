#pragma once

#include "gui/analysis/ResultExportJob.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace dorvane::guitest {

// Holds each end-of-run export of a window on its pool thread before it
// writes anything, until the test lets that one go: the test decides in
// which order overlapping exports end. Exports are numbered from 0 in the
// order they reach the hold. Declared after the window, it lets every
// export go when it goes out of scope, so a failing test never leaves a
// pool thread waiting; the writer shares the state, which outlives the hold.
class ExportHold {
public:
    explicit ExportHold(ApplicationGUI& window) : m_state(std::make_shared<State>()) {
        ApplicationGUIRunsProbe::setResultExportWriter(window, [state = m_state](const ResultExportJob& job) {
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                const int number = state->entered++;
                state->projectFiles.push_back(resultExportPath(job.directory, job.baseName, ".dorv"));
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->all || state->released.count(number) > 0; });
            }
            return runResultExport(job);
        });
    }
    ~ExportHold() {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->all = true;
        m_state->changed.notify_all();
    }
    ExportHold(const ExportHold&) = delete;
    ExportHold& operator=(const ExportHold&) = delete;

    // Lets export `number` write its files.
    void release(int number) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released.insert(number);
        m_state->changed.notify_all();
    }
    // Exports that reached the hold so far.
    int entered() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->entered;
    }
    // The result project that export `number` writes, once it reached the hold.
    QString projectFile(int number) const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return QString::fromStdString(m_state->projectFiles.at(static_cast<std::size_t>(number)));
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int entered = 0;
        std::vector<std::string> projectFiles;
        std::set<int> released;
        bool all = false;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace dorvane::guitest

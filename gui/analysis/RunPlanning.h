#pragma once

#include "config/SelectionMethodEntry.h"
#include "core/ResultRepository.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane {

// The samples a Run fits, in list order: "new" (any letter case) takes every
// listed sample, any other restart mode skips samples whose stored result is
// Finished; "custom" selection with at least one rule then drops the samples
// that a rule excludes. snapshot may be null (no store).
std::vector<std::string> selectRunSamples(const std::vector<std::string>& sampleList, const std::string& restartMode,
                                          const std::string& sampleSelection,
                                          const std::vector<SelectionMethodEntry>& rules,
                                          const ResultRepository::Snapshot& snapshot);

// Simulated spectra one sample is expected to cost: the positive evaluation
// limits of the pipeline, for every method, plus a few for the final spectra.
std::uint64_t estimateEvalsPerSample(const std::vector<std::int64_t>& maxEvals, int methodCount);

// Progress in whole percent, halves away from zero, clamped to 0..100; 100
// only once every one is finished, so the share below it stops at 99.
int progressPercent(int finished, int total);

// The status line after an abort: "Analysis aborted: 2 of 4 samples
// finished (50 %)." with the share of progressPercent ("of 1 sample" for one),
// and, when entries of the run ended in Error, "..., 1 ended in Error.".
std::string abortedRunText(int finished, int total, int failed);

// How a run ended, as the log line of its end says it after "[run_analysis] "
// and, unless it was aborted, the status line after "Analysis ": "finished.",
// "finished: 1 of 36 sample points ended in Error.", "aborted." or
// "aborted: 1 of 3 sample points ended in Error."; a run that was not
// aborted and whose every entry ended in Error "failed: every one of the 4
// sample points ended in Error." ("failed: the sample point ended in Error."
// for a run of one). `failed` of the run's `runEntries` entries that the list
// still names ended in Error.
std::string runEndVerdict(bool aborted, int failed, int runEntries);

// How a live session ended, after "Live analysis ", counted over the
// `listed` entries of its sample list, of which `fitted` are Finished and
// `failed` ended in Error: "stopped: 1 of 6 sample points fitted, 5 not
// fitted." while entries were not fitted (cut off by the stop, waiting, or
// never started), else "finished: 5 of 6 sample points fitted, 1 failed." or
// "finished: 6 of 6 sample points fitted." ("of 1 sample point" for one).
std::string liveSessionVerdict(int listed, int fitted, int failed);

// The status line of a live session whose batch the project cannot fit yet:
// "Live analysis: 2 samples wait until the project can be fitted.", and
// "1 sample waits" for one.
std::string liveBatchWaitingText(std::int64_t samples);

// " hh:mm:ss" of a run time; hours grow past two digits.
std::string elapsedText(std::int64_t milliseconds);

// Hours left as " %1 h" with two decimals, or empty when no estimate can be given.
std::string remainingHoursText(std::uint64_t evalsPerSample, int remainingSamples, double currentSpeed,
                               double averageSpeed);

// Decides when a spectrum file in a watched folder is complete: the
// instrument may still be writing it. A file counts once its size and
// modification time were the same at two successive polls.
class LiveFileStability {
public:
    struct FileState {
        std::int64_t size = -1;
        std::int64_t modified = 0;
        bool operator==(const FileState& other) const { return size == other.size && modified == other.modified; }
    };

    // Records this poll's state of the files (path -> state) and forgets files
    // that are gone. Returns the paths that are stable at this poll.
    void observe(const std::map<std::string, FileState>& files);
    bool isStable(const std::string& path) const;
    void clear();

private:
    std::map<std::string, FileState> m_previous;
    std::map<std::string, bool> m_stable;
};

}  // namespace dorvane

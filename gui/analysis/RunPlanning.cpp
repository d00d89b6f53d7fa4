/*
 * Helpers for planning and reporting an analysis run. They choose which samples a run fits from
 * stored results and selection rules, estimate its cost and the time left, and word progress,
 * elapsed time and end verdicts. The numeric texts are formatted in the classic locale, so numbers
 * print with a decimal point and no digit grouping. LiveFileStability compares each poll's file
 * states with those of the poll before.
 */
#include "gui/analysis/RunPlanning.h"

#include "core/FitStatus.h"
#include "gui/shell/AsciiCase.h"
#include "gui/shell/CountedNoun.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <unordered_map>

namespace dorvane {

namespace {

// The value a rule tests, or nothing when the rule does not apply to the entry.
bool ruleValue(const SelectionMethodEntry& rule, const ResultEntry& entry, double& value) {
    // The overall chi-square counts only when it is finite; an infinite or NaN value leaves the
    // rule out for this entry.
    if (rule.key == "Chi2") {
        if (!std::isfinite(entry.chi2)) return false;
        value = entry.chi2;
        return true;
    }
    // A key "Chi2-X" tests the breakdown value stored under "X".
    if (rule.key.size() >= 5 && rule.key.compare(0, 5, "Chi2-") == 0) {
        const auto found = entry.breakdown.find(rule.key.substr(5));
        if (found == entry.breakdown.end()) return false;
        value = found->second;
        return true;
    }
    // Any other key names a free parameter; a key found nowhere means the rule does not apply.
    const auto found = entry.parameters.find(rule.key);
    if (found == entry.parameters.end()) return false;
    value = found->second;
    return true;
}

bool excludedByRules(const std::vector<SelectionMethodEntry>& rules, const ResultEntry& entry) {
    for (const SelectionMethodEntry& rule : rules) {
        // A rule with no key tests nothing.
        if (rule.key.empty()) continue;
        double value = 0.0;
        if (!ruleValue(rule, entry, value)) continue;
        // Only "minimum" and "maximum", in any letter case, can exclude; any other method name
        // lets the entry through.
        const std::string method = lowerAscii(rule.method);
        // NaN compares false both ways, so it never excludes.
        if (method == "minimum" && value < rule.threshold) return true;
        if (method == "maximum" && value > rule.threshold) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> selectRunSamples(const std::vector<std::string>& sampleList, const std::string& restartMode,
                                          const std::string& sampleSelection,
                                          const std::vector<SelectionMethodEntry>& rules,
                                          const ResultRepository::Snapshot& snapshot) {
    const bool takeAll = lowerAscii(restartMode) == "new";
    // An empty rule list turns custom selection off, so no sample is dropped by rules.
    const bool custom = lowerAscii(sampleSelection) == "custom" && !rules.empty();
    std::vector<std::string> result;
    for (const std::string& name : sampleList) {
        const ResultEntry* entry = nullptr;
        if (snapshot) {
            const auto found = snapshot->find(name);
            // A null entry in the snapshot counts as no stored result.
            if (found != snapshot->end() && found->second) entry = found->second.get();
        }
        // A sample with no stored result is always taken, whatever the mode and rules.
        if (!takeAll && entry && entry->status == FitStatus::Finished) continue;
        if (custom && entry && excludedByRules(rules, *entry)) continue;
        result.push_back(name);
    }
    return result;
}

std::uint64_t estimateEvalsPerSample(const std::vector<std::int64_t>& maxEvals, int methodCount) {
    double sum = 0.0;
    for (std::int64_t limit : maxEvals) {
        if (limit > 0) sum += static_cast<double>(limit);
    }
    // Each positive limit is spent once per method with 1 % slack, plus 30: limits {1000, 0, -1}
    // with 2 methods give 1000 * 1.01 * 2 + 30 = 2050.
    const double estimate = sum * 1.01 * methodCount + 30.0;
    // A negative estimate, which a negative method count can produce, becomes 0.
    return estimate > 0.0 ? static_cast<std::uint64_t>(estimate) : 0;
}

int progressPercent(int finished, int total) {
    // With no total there is no progress, and the division below never sees a zero.
    if (total <= 0) return 0;
    const double percent = std::round(finished * 100.0 / total);
    if (percent < 0.0) return 0;
    // Checked after the negative test, so a count at or above the total reads 100 even when it
    // overshoots.
    if (finished >= total) return 100;
    // A full share says that nothing is left to fit: 199 of 200 rounds to
    // 100 but reads 99.
    return std::min(static_cast<int>(percent), 99);
}

std::string abortedRunText(int finished, int total, int failed) {
    // The Error clause appears only when some entries failed.
    const std::string errors = failed > 0 ? ", " + std::to_string(failed) + " ended in Error" : std::string();
    return "Analysis aborted: " + std::to_string(finished) + " of " + countedNoun(total, "sample", "samples") +
           " finished (" + std::to_string(progressPercent(finished, total)) + " %)" + errors + ".";
}

std::string runEndVerdict(bool aborted, int failed, int runEntries) {
    // This wording needs at least one failure, so a run with zero entries falls through to
    // "finished.".
    if (!aborted && failed > 0 && failed == runEntries) {
        if (runEntries == 1) return "failed: the sample point ended in Error.";
        return "failed: every one of the " + std::to_string(runEntries) + " sample points ended in Error.";
    }
    const std::string ending = aborted ? "aborted" : "finished";
    if (failed <= 0) return ending + ".";
    return ending + ": " + std::to_string(failed) + " of " + countedNoun(runEntries, "sample point", "sample points") +
           " ended in Error.";
}

std::string liveSessionVerdict(int listed, int fitted, int failed) {
    // Whatever is neither fitted nor failed counts as not fitted, floored at 0: listed 6, fitted 1
    // and failed 0 give 5, hence "stopped: 1 of 6 sample points fitted, 5 not fitted.".
    const int notFitted = std::max(0, listed - fitted - failed);
    std::string text = std::string(notFitted > 0 ? "stopped: " : "finished: ") + std::to_string(fitted) + " of " +
                       countedNoun(listed, "sample point", "sample points") + " fitted";
    if (failed > 0) text += ", " + std::to_string(failed) + " failed";
    if (notFitted > 0) text += ", " + std::to_string(notFitted) + " not fitted";
    return text + ".";
}

std::string liveBatchWaitingText(std::int64_t samples) {
    return "Live analysis: " + countedNoun(samples, "sample waits", "samples wait") +
           " until the project can be fitted.";
}

std::string elapsedText(std::int64_t milliseconds) {
    // Whole seconds, truncated: 3725999 ms gives 3725 s, that is 1 h, 2 min and 5 s, written "
    // 01:02:05".
    const std::int64_t seconds = milliseconds / 1000;
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = (seconds - 3600 * hours) / 60;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setfill('0') << ' ' << std::setw(2) << hours << ':' << std::setw(2) << minutes << ':'
         << std::setw(2) << seconds % 60;
    return text.str();
}

std::string remainingHoursText(std::uint64_t evalsPerSample, int remainingSamples, double currentSpeed,
                               double averageSpeed) {
    const double work = remainingSamples > 0 ? static_cast<double>(evalsPerSample) * remainingSamples : 0.0;
    // The average weighs nine times the current speed. For 2050 evals per sample, 10 samples left
    // and speeds 10 and 5: speed 5.5, work 20500, and 20500 / 5.5 / 3600 gives " 1.04 h".
    const double speed = 0.1 * currentSpeed + 0.9 * averageSpeed;
    // The negated comparisons also turn away a NaN speed or work.
    if (!(speed > 0.0) || !(work > 0.0)) return {};
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << ' ' << std::fixed << std::setprecision(2) << work / speed / 3600.0 << " h";
    return text.str();
}

void LiveFileStability::observe(const std::map<std::string, FileState>& files) {
    std::map<std::string, bool> stable;
    for (const auto& [path, state] : files) {
        const auto before = m_previous.find(path);
        // A file seen for the first time is not stable yet; it needs the same state at the next
        // poll.
        stable[path] = before != m_previous.end() && before->second == state;
    }
    // Replacing the previous map forgets files that vanished, so a file that comes back starts
    // over.
    m_previous = files;
    m_stable = std::move(stable);
}

bool LiveFileStability::isStable(const std::string& path) const {
    const auto found = m_stable.find(path);
    return found != m_stable.end() && found->second;
}

void LiveFileStability::clear() {
    m_previous.clear();
    m_stable.clear();
}

}  // namespace dorvane

/*
 * Tests the run-planning helpers: which samples a run fits given the restart mode, the selection
 * mode, the rules and the latest results; the evaluation and progress estimates and the status
 * texts built from them; and LiveFileStability, which decides when a watched file has stopped
 * changing. Results are given as snapshots of shared ResultEntry pointers built by the helpers
 * below, so each case states only a status, chi2, per-method chi2 values and parameters.
 */
#include "gui/analysis/RunPlanning.h"
#include "gui/shell/CountedNoun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dorvane {
namespace {

// breakdown holds per-method chi2 values keyed by method name, which a rule names as "Chi2-" plus
// the method; parameters are keyed by the name a rule uses directly.
std::shared_ptr<ResultEntry> entry(FitStatus status, double chi2, std::unordered_map<std::string, double> breakdown = {},
                                   std::unordered_map<std::string, double> parameters = {}) {
    auto result = std::make_shared<ResultEntry>();
    result->status = status;
    result->chi2 = chi2;
    result->breakdown = std::move(breakdown);
    result->parameters = std::move(parameters);
    return result;
}

ResultRepository::Snapshot snapshotOf(ResultRepository::EntryMap map) {
    return std::make_shared<const ResultRepository::EntryMap>(std::move(map));
}

// a is listed twice, so the expected lists show that New keeps both entries and Resume drops both.
const std::vector<std::string> kList = {"a", "b", "c", "d", "a"};

TEST(RunSampleSelection, RestartModeChoosesFinishedSamplesOrNot) {
    const auto snapshot = snapshotOf({{"a", entry(FitStatus::Finished, 1.0)}, {"b", entry(FitStatus::Aborted, 1.0)}});
    struct Case {
        const char* mode;
        std::vector<std::string> expected;
    };
    // The mode is matched without regard to case ("nEW" acts as New), and any other text, not only
    // "Resume", drops samples whose entry finished; b, which was aborted, stays.
    for (const Case& c : {Case{"New", kList}, Case{"nEW", kList}, Case{"Resume", {"b", "c", "d"}},
                          Case{"anything", {"b", "c", "d"}}}) {
        EXPECT_EQ(selectRunSamples(kList, c.mode, "All", {}, snapshot), c.expected) << c.mode;
    }
    // With no snapshot nothing is known to have finished, so even Resume keeps the whole list.
    EXPECT_EQ(selectRunSamples(kList, "Resume", "All", {}, nullptr), kList);
}

TEST(RunSampleSelection, CustomRulesExcludeByChi2MethodChi2AndParameter) {
    const auto snapshot = snapshotOf({
        {"a", entry(FitStatus::Finished, 5.0, {{"RBS", 1.0}}, {{"T", 10.0}})},
        {"b", entry(FitStatus::Finished, 4.0, {{"RBS", 9.0}}, {{"T", 30.0}})},
        {"c", entry(FitStatus::Finished, std::numeric_limits<double>::infinity(), {}, {{"T", std::nan("")}})},
    });
    const std::vector<std::string> list = {"a", "b", "c", "d"};
    struct Case {
        std::vector<SelectionMethodEntry> rules;
        std::vector<std::string> expected;
    };
    // Minimum drops values below the bound and Maximum values above it, an equal value stays, and
    // d, with no entry, always passes; an empty name and the comparison "between" exclude nothing,
    // and rules combine so that failing any one drops the sample.
    const Case cases[] = {
        {{{"Chi2", "Minimum", 5.0}}, {"a", "c", "d"}},   // equal stays; infinite is not tested; no entry passes
        {{{"Chi2", "maximum", 4.5}}, {"b", "c", "d"}},
        {{{"Chi2-RBS", "Maximum", 5.0}}, {"a", "c", "d"}},
        {{{"Chi2-NRA", "Maximum", 0.0}}, {"a", "b", "c", "d"}},  // no such method: skipped
        {{{"T", "Maximum", 20.0}}, {"a", "c", "d"}},             // NaN never excludes
        {{{"", "Maximum", -1.0}, {"T", "between", 0.0}}, {"a", "b", "c", "d"}},
        {{{"Chi2", "Minimum", 4.5}, {"T", "Minimum", 20.0}}, {"c", "d"}},
        {{}, {"a", "b", "c", "d"}},  // custom without rules is All
    };
    for (const Case& c : cases) EXPECT_EQ(selectRunSamples(list, "New", "Custom", c.rules, snapshot), c.expected);
    // Rules only count in Custom mode; under All even a bound that would drop every entry is
    // ignored.
    EXPECT_EQ(selectRunSamples(list, "New", "All", {{"Chi2", "Minimum", 100.0}}, snapshot), list);
}

TEST(RunEstimates, EvaluationsPerSampleUseTheGivenMethodCount) {
    // The same counts give 7100 for one method and 14170 for two, and an empty list still gives 30
    // rather than 0.
    EXPECT_EQ(estimateEvalsPerSample({5000, 0, 2000}, 2), 14170u);
    EXPECT_EQ(estimateEvalsPerSample({5000, -3, 2000}, 1), 7100u);
    EXPECT_EQ(estimateEvalsPerSample({}, 2), 30u);
}

TEST(RunEstimates, ProgressAndTimeTexts) {
    // progressPercent rounds done over total to the nearest percent (7/9 = 77.8 gives 78), gives 0
    // for a zero total and never exceeds 100.
    EXPECT_EQ(progressPercent(7, 9), 78);
    EXPECT_EQ(progressPercent(1, 2), 50);
    EXPECT_EQ(progressPercent(1, 200), 1);  // 0.5 rounds away from zero
    EXPECT_EQ(progressPercent(3, 0), 0);
    EXPECT_EQ(progressPercent(12, 10), 100);
    // Full only when nothing is left: a share that rounds to 100 reads 99.
    EXPECT_EQ(progressPercent(199, 200), 99);
    EXPECT_EQ(progressPercent(1999, 2000), 99);
    EXPECT_EQ(progressPercent(200, 200), 100);
    // The aborted text uses the same percent, so 0 of 0 reads 0 % instead of dividing by zero.
    EXPECT_EQ(abortedRunText(1, 4, 0), "Analysis aborted: 1 of 4 samples finished (25 %).");
    EXPECT_EQ(abortedRunText(0, 0, 0), "Analysis aborted: 0 of 0 samples finished (0 %).");
    // The input is in milliseconds: 3725000 ms is 1 h 2 min 5 s, written with a leading space, and
    // 360000000 ms is 100 h, so the hours field widens instead of wrapping.
    EXPECT_EQ(elapsedText(3725000), " 01:02:05");
    EXPECT_EQ(elapsedText(360000000), " 100:00:00");
    EXPECT_EQ(remainingHoursText(14170, 10, 100.0, 50.0), " 0.72 h");
    // A zero first argument, a zero second argument or zeros in both of the last two give an empty
    // text instead of a time.
    EXPECT_EQ(remainingHoursText(0, 10, 100.0, 50.0), "");
    EXPECT_EQ(remainingHoursText(14170, 10, 0.0, 0.0), "");
    EXPECT_EQ(remainingHoursText(14170, 0, 100.0, 50.0), "");
}

// A status text with a count puts its noun, and the verb, in the count's number.
TEST(RunEstimates, CountedTextsAgreeWithTheirCount) {
    // Each noun agrees with its count: one sample, one point and one failed point use the
    // singular. The verdict reads "finished." with no failures, counts them when some failed, and
    // reads "failed" only when all did, worded differently for one point and for several, while an
    // aborted run never reads "failed".
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {countedNoun(0, "point", "points"), "0 points"},
        {countedNoun(1, "point", "points"), "1 point"},
        {countedNoun(2, "point", "points"), "2 points"},
        {abortedRunText(0, 1, 0), "Analysis aborted: 0 of 1 sample finished (0 %)."},
        {abortedRunText(1, 1, 0), "Analysis aborted: 1 of 1 sample finished (100 %)."},
        {abortedRunText(1, 2, 0), "Analysis aborted: 1 of 2 samples finished (50 %)."},
        {abortedRunText(199, 200, 0), "Analysis aborted: 199 of 200 samples finished (99 %)."},
        {abortedRunText(2, 4, 1), "Analysis aborted: 2 of 4 samples finished (50 %), 1 ended in Error."},
        {abortedRunText(0, 4, 3), "Analysis aborted: 0 of 4 samples finished (0 %), 3 ended in Error."},
        {runEndVerdict(false, 0, 4), "finished."},
        {runEndVerdict(false, 1, 36), "finished: 1 of 36 sample points ended in Error."},
        {runEndVerdict(false, 2, 3), "finished: 2 of 3 sample points ended in Error."},
        {runEndVerdict(false, 1, 1), "failed: the sample point ended in Error."},
        {runEndVerdict(false, 2, 2), "failed: every one of the 2 sample points ended in Error."},
        {runEndVerdict(true, 0, 2), "aborted."},
        {runEndVerdict(true, 1, 1), "aborted: 1 of 1 sample point ended in Error."},
        {runEndVerdict(true, 2, 2), "aborted: 2 of 2 sample points ended in Error."},
        {liveBatchWaitingText(1), "Live analysis: 1 sample waits until the project can be fitted."},
        {liveBatchWaitingText(2), "Live analysis: 2 samples wait until the project can be fitted."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Each observe is one poll mapping a path to its size and time; a path is stable only once two
// polls in a row report the same pair, and a change or a poll that leaves it out starts it over.
TEST(LiveFileStabilityTest, AFileCountsOnceUnchangedOverTwoPolls) {
    LiveFileStability stability;
    stability.observe({{"p1", {10, 1}}});
    EXPECT_FALSE(stability.isStable("p1"));  // just appeared
    stability.observe({{"p1", {20, 2}}});
    EXPECT_FALSE(stability.isStable("p1"));  // still growing
    stability.observe({{"p1", {20, 2}}, {"p2", {5, 1}}});
    EXPECT_TRUE(stability.isStable("p1"));
    EXPECT_FALSE(stability.isStable("p2"));
    stability.observe({{"p1", {20, 3}}});  // rewritten in place: same size, newer time
    EXPECT_FALSE(stability.isStable("p1"));
    stability.observe({});
    stability.observe({{"p1", {20, 3}}});  // gone for a poll: starts over
    EXPECT_FALSE(stability.isStable("p1"));
}

}  // namespace
}  // namespace dorvane

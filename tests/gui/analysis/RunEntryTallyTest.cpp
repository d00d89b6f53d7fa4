#include "gui/analysis/RunEntryTally.h"
#include "gui/analysis/RunPlanning.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dorvane {
namespace {

using Names = std::vector<std::string>;
using Fits = std::vector<std::pair<std::string, FitStatus>>;

constexpr FitStatus kError = FitStatus::Error;
constexpr FitStatus kFinished = FitStatus::Finished;
constexpr FitStatus kAborted = FitStatus::Aborted;

RunEntryTally tallyOf(const Names& entries, const Names& list, const Fits& fits) {
    RunEntryTally tally(entries, list);
    for (const auto& [sample, status] : fits) tally.fitEnded(sample, status);
    return tally;
}

// Whether the run failed, as its end tells it.
bool runFailed(const RunEntryTally& tally) {
    return runEndVerdict(false, tally.failedEntries(), tally.listedEntries()).rfind("failed: ", 0) == 0;
}

// The run's Error reports count its failed entries, a point listed twice
// being two: a fit that failed is its own entry's, however the point's other
// fit ended. A run failed when every entry it judges failed.
TEST(RunEntryTally, FailedEntriesAreTheFitsThatEndedInError) {
    const struct {
        Names entries;
        Fits fits;
        int failed;
    } cases[] = {
        {{"a", "a"}, {{"a", kError}, {"a", kError}}, 2},
        {{"a", "b", "a"}, {{"a", kError}, {"b", kError}, {"a", kError}}, 3},
        {{"a", "b"}, {{"a", kError}, {"b", kError}}, 2},
        {{"a"}, {{"a", kError}}, 1},
        // One of the two fits of a point listed twice failed, whichever it was.
        {{"a", "f", "a"}, {{"a", kError}, {"f", kFinished}, {"a", kFinished}}, 1},
        {{"a", "f", "a"}, {{"a", kFinished}, {"f", kFinished}, {"a", kError}}, 1},
        {{"a", "q"}, {{"a", kError}}, 1},                     // q never reached
        {{"a", "q"}, {{"a", kError}, {"q", kAborted}}, 1},    // q cut off
        {{"a", "b"}, {{"b", kError}}, 1},
        {{}, {}, 0},
        {{"a", "b"}, {}, 0},
    };
    for (const auto& c : cases) {
        const std::string what = ::testing::PrintToString(c.entries);
        const RunEntryTally tally = tallyOf(c.entries, c.entries, c.fits);
        EXPECT_EQ(tally.listedEntries(), static_cast<int>(c.entries.size())) << what;
        EXPECT_EQ(tally.failedEntries(), c.failed) << what;
        EXPECT_EQ(runFailed(tally), !c.entries.empty() && c.failed == static_cast<int>(c.entries.size())) << what;
    }
}

// The list [a, b, c, a] fitted in order, a's first fit failing and its
// second finishing (or the other way round). A deleted row takes its own
// entry out of the figures, and with it that entry's fit: deleting the row
// whose fit failed leaves a run in which nothing failed, deleting the other
// one a run in which one of three entries failed.
TEST(RunEntryTally, ADeletedRowTakesItsOwnEntryOut) {
    const Names list{"a", "b", "c", "a"};
    const struct {
        const char* what;
        FitStatus firstOfA;
        FitStatus secondOfA;
        std::size_t deletedRow;
        bool deletedBeforeItsFitEnded;
        int failed;
    } cases[] = {
        {"the row whose fit failed", kError, kFinished, 0, false, 0},
        {"the other row of the point", kError, kFinished, 3, false, 1},
        {"the last row, before its fit fails", kFinished, kError, 3, true, 0},
        {"the last row, after its fit failed", kFinished, kError, 3, false, 0},
        {"the first row, whose fit finished", kFinished, kError, 0, false, 1},
        {"a row of another point", kError, kFinished, 1, false, 1},
    };
    for (const auto& c : cases) {
        RunEntryTally tally(list, list);
        const Names kept = [&] {
            Names names = list;
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(c.deletedRow));
            return names;
        }();
        tally.fitEnded("a", c.firstOfA);
        if (c.deletedBeforeItsFitEnded) tally.rowsDeleted(list, {c.deletedRow}, kept);
        tally.fitEnded("b", kFinished);
        tally.fitEnded("c", kFinished);
        tally.fitEnded("a", c.secondOfA);
        if (!c.deletedBeforeItsFitEnded) tally.rowsDeleted(list, {c.deletedRow}, kept);
        tally.followList(kept);
        EXPECT_EQ(tally.listedEntries(), 3) << c.what;
        EXPECT_EQ(tally.failedEntries(), c.failed) << c.what;
        EXPECT_EQ(runEndVerdict(false, tally.failedEntries(), tally.listedEntries()),
                  c.failed == 0 ? "finished." : "finished: 1 of 3 sample points ended in Error.")
            << c.what;
    }
}

// A run is judged by its entries that the list still shows at its end, as
// many of each name as both hold: a point that left the list (deleted, or
// gone from a live folder) neither fails the run nor keeps it from failing.
TEST(RunEntryTally, ARunIsJudgedByItsEntriesTheListStillShows) {
    const Fits fits{{"a", kError}, {"a", kError}, {"gone", kError}};
    const struct {
        const char* name;
        Names entries;
        Names listAtStart;
        Names listAtEnd;
        int listed;
        bool failed;
    } cases[] = {
        {"list unchanged", {"a", "f"}, {"a", "f"}, {"a", "f"}, 2, false},
        {"a point gone during the run", {"a", "f"}, {"a", "f"}, {"a"}, 1, true},
        {"one of two failed entries gone", {"a", "f", "a"}, {"a", "f", "a"}, {"a"}, 1, true},
        {"the list names a point more often than the run", {"a"}, {"a", "a", "f"}, {"a", "a", "f"}, 1, true},
        {"a point listed twice, both entries kept", {"a", "a"}, {"f", "a", "a"}, {"f", "a", "a"}, 2, true},
        {"every entry gone", {"a", "gone"}, {"a", "gone"}, {"f"}, 0, false},
        {"an emptied list", {"a"}, {"a"}, {}, 0, false},
        {"a run of no entries", {}, {"a"}, {"a"}, 0, false},
        {"an entry the list did not name", {"a", "x"}, {"a"}, {"a", "x"}, 1, true},
    };
    for (const auto& c : cases) {
        RunEntryTally tally = tallyOf(c.entries, c.listAtStart, fits);
        tally.followList(c.listAtEnd);
        EXPECT_EQ(tally.listedEntries(), c.listed) << c.name;
        EXPECT_EQ(runFailed(tally), c.failed) << c.name;
    }
}

// The list was rebuilt while the user was asked (a live folder gained a
// point): the rows of the deleted name go, and the others stay with their
// entries.
TEST(RunEntryTally, ADeletionAskedOnAnOlderListTakesTheRowsOfItsName) {
    RunEntryTally tally({"p", "q"}, {"p", "q"});
    tally.fitEnded("p", kError);
    tally.fitEnded("q", kError);
    tally.followList({"p", "q", "r"});
    tally.rowsDeleted({"p", "q"}, {0}, {"q", "r"});
    EXPECT_EQ(tally.listedEntries(), 1);
    EXPECT_EQ(tally.failedEntries(), 1);
}

}  // namespace
}  // namespace dorvane

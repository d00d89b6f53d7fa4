/*
 * Tests RunEndNotices, which orders the boxes told at the end of runs: a run's own box waits while
 * an export expected for an earlier run is still writing, but not for its own run's export.
 * exportEnded settles one expected export, with or without a box; a box for an export never
 * expected is never told, and next hands out each released box once.
 */
#include "gui/analysis/RunEndNotices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dorvane::ResultExportNotice;
using dorvane::RunEndNotices;

ResultExportNotice box(const char* title) { return ResultExportNotice{title, QString(), false}; }

// The titles of the boxes whose turn has come, in the order they are told.
std::vector<std::string> told(RunEndNotices& notices) {
    std::vector<std::string> titles;
    while (const auto next = notices.next()) titles.push_back(next->title.toStdString());
    return titles;
}

using Titles = std::vector<std::string>;

TEST(RunEndNotices, AnEndWaitsWhileAnEarlierExportWrites) {
    RunEndNotices notices;
    notices.expectExport(1);
    notices.add(1, box("run failed"));  // told before its own export's notice
    notices.expectExport(2);
    notices.add(3, box("third"));
    EXPECT_EQ(told(notices), Titles{"run failed"});

    notices.exportEnded(2, box("second saved"));
    EXPECT_EQ(told(notices), Titles{});
    notices.exportEnded(1, box("first saved"));
    EXPECT_EQ(told(notices), (Titles{"first saved", "second saved", "third"}));
    EXPECT_EQ(told(notices), Titles{});
}

TEST(RunEndNotices, AnExportWithoutNoticeLetsTheNextEndSpeak) {
    RunEndNotices notices;
    notices.expectExport(4);
    notices.expectExport(4);
    notices.exportEnded(5, box("never expected"));  // no export of 5 was waited for
    notices.add(5, box("fifth"));
    notices.exportEnded(4, box("one of two"));
    EXPECT_EQ(told(notices), Titles{"one of two"});
    // nullopt settles the second wait for run 4 without a box, and that alone releases fifth.
    notices.exportEnded(4, std::nullopt);
    EXPECT_EQ(told(notices), Titles{"fifth"});
}

}  // namespace

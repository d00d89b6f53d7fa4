#pragma once

#include "gui/analysis/ResultExportJob.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>

namespace dorvane {

// The boxes that tell how runs and live sessions ended, in the order they
// started. An end is told once every end before it has been told in full:
// its boxes wait while an export of an earlier run is still writing, so the
// run or session started last speaks last, whichever export ends first.
class RunEndNotices {
public:
    // The end of `start` has an export whose notice it tells once written.
    void expectExport(std::uint64_t start);
    // A box of the end of `start` (a failure), told in its turn.
    void add(std::uint64_t start, ResultExportNotice box);
    // An export of `start` has ended; its notice, when it has one, follows
    // the end's other boxes.
    void exportEnded(std::uint64_t start, std::optional<ResultExportNotice> notice);
    // The next box whose turn has come, taken out; none while the earliest
    // end not told in full waits for its export.
    std::optional<ResultExportNotice> next();

private:
    struct End {
        std::deque<ResultExportNotice> boxes;
        int exportsWriting = 0;
    };
    std::map<std::uint64_t, End> m_ends;  // by start
};

}  // namespace dorvane

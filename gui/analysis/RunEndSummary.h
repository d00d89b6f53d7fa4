#pragma once

#include "gui/analysis/ResultExportJob.h"

#include <QString>

#include <cstdint>

namespace dorvane {

// What a run or a live session says at its end, fixed when it ends. It
// travels with the end's export, which ends later, maybe after another run
// or session has started and ended.
struct RunEndSummary {
    std::uint64_t start = 0;  // which run or session: they are numbered in the order they start
    QString status;           // the status line at its end
    ResultExportWording notice;  // the verdict and the words of its export's notice
    bool noticeDue = false;      // its export tells in a box where it is saved
};

}  // namespace dorvane

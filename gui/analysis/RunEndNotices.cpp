/*
 * Keeps each end's boxes in a map ordered by start number, so next() serves the lowest start
 * first. expectExport raises a start's count of exports still writing and exportEnded lowers it.
 * While that count is above zero and the start has no boxes left, every later start waits.
 */
#include "gui/analysis/RunEndNotices.h"

#include <utility>

namespace dorvane {

void RunEndNotices::expectExport(std::uint64_t start) { ++m_ends[start].exportsWriting; }

void RunEndNotices::add(std::uint64_t start, ResultExportNotice box) { m_ends[start].boxes.push_back(std::move(box)); }

void RunEndNotices::exportEnded(std::uint64_t start, std::optional<ResultExportNotice> notice) {
    const auto found = m_ends.find(start);
    // An end never expected, or one already counted down to zero, is ignored, so the count never
    // goes negative.
    if (found == m_ends.end() || found->second.exportsWriting == 0) return;
    --found->second.exportsWriting;
    if (notice) found->second.boxes.push_back(std::move(*notice));
}

std::optional<ResultExportNotice> RunEndNotices::next() {
    while (!m_ends.empty()) {
        End& earliest = m_ends.begin()->second;
        if (!earliest.boxes.empty()) {
            ResultExportNotice box = std::move(earliest.boxes.front());
            earliest.boxes.pop_front();
            return box;
        }
        // The earliest end still waits for an export, so nothing later may be told yet.
        if (earliest.exportsWriting > 0) return std::nullopt;
        m_ends.erase(m_ends.begin());
    }
    return std::nullopt;
}

}  // namespace dorvane

/*
 * Pairs each run entry with a row of the sample list and keeps that pairing as the list changes,
 * so the run's figures count only entries whose rows are still shown. The constructor matches the
 * j-th entry of a name to the j-th row of that name. fitEnded records statuses in the same
 * per-name order. rowsDeleted and followList rebuild m_rows and clear the listed flag of entries
 * whose rows vanish. listedEntries and failedEntries count from those flags.
 */
#include "gui/analysis/RunEntryTally.h"

#include <algorithm>
#include <unordered_set>

namespace dorvane {

RunEntryTally::RunEntryTally(const std::vector<std::string>& entries, const std::vector<std::string>& list) {
    m_entries.reserve(entries.size());
    for (const std::string& name : entries) {
        // The index is the entry's position before the push: entries {A, B, A} give A -> {0, 2}
        // and B -> {1}.
        m_entriesOf[name].push_back(m_entries.size());
        m_entries.push_back({name, std::nullopt, false});
    }
    m_rows.reserve(list.size());
    for (const std::string& name : list) m_rows.push_back({name, kNoEntry});
    // The entries of each name in run order, matched to its rows in list order.
    std::unordered_map<std::string, std::vector<std::size_t>> rowsOf;
    for (std::size_t row = 0; row < m_rows.size(); ++row) rowsOf[m_rows[row].name].push_back(row);
    std::unordered_map<std::string, std::size_t> matched;
    for (std::size_t entry = 0; entry < m_entries.size(); ++entry) {
        const std::string& name = m_entries[entry].name;
        const auto rows = rowsOf.find(name);
        std::size_t& next = matched[name];
        // An entry whose name has no rows, or one beyond that name's row count, keeps listed
        // false: with entries {A, A} and list {A}, entry 1 fits no row.
        if (rows == rowsOf.end() || next >= rows->second.size()) continue;
        m_rows[rows->second[next++]].entry = entry;
        m_entries[entry].listed = true;
    }
}

void RunEntryTally::fitEnded(const std::string& sample, FitStatus status) {
    const auto entries = m_entriesOf.find(sample);
    if (entries == m_entriesOf.end()) return;
    // The k-th ending of a name goes to its k-th entry; an ending beyond its entries still bumps
    // the counter but marks nothing.
    const std::size_t earlier = m_endedFits[sample]++;
    if (earlier < entries->second.size()) m_entries[entries->second[earlier]].ended = status;
}

void RunEntryTally::rowsDeleted(const std::vector<std::string>& asked, const std::vector<std::size_t>& deletedRows,
                                const std::vector<std::string>& kept) {
    // The row numbers refer to `asked`, so the tally's rows are brought in line with it before
    // those numbers are applied.
    followList(asked);
    const std::unordered_set<std::size_t> deleted(deletedRows.begin(), deletedRows.end());
    std::vector<Row> remaining;
    remaining.reserve(m_rows.size());
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (deleted.count(row) == 0) {
            remaining.push_back(m_rows[row]);
        } else if (m_rows[row].entry != kNoEntry) {
            m_entries[m_rows[row].entry].listed = false;
        }
    }
    m_rows = std::move(remaining);
    // The list may have been rebuilt while the question was open.
    followList(kept);
}

void RunEntryTally::followList(const std::vector<std::string>& list) {
    // When the names and their order are unchanged, every pairing stays as it is.
    const bool same = list.size() == m_rows.size() &&
                      std::equal(list.begin(), list.end(), m_rows.begin(),
                                 [](const std::string& name, const Row& row) { return name == row.name; });
    if (same) return;
    // Each name's rows, in order, as the tally knows them.
    std::unordered_map<std::string, std::vector<std::size_t>> known;
    for (const Row& row : m_rows) known[row.name].push_back(row.entry);
    std::unordered_map<std::string, std::size_t> taken;
    std::vector<Row> rows;
    rows.reserve(list.size());
    for (const std::string& name : list) {
        const auto found = known.find(name);
        std::size_t& next = taken[name];
        // The k-th occurrence of a name in the new list takes the k-th row of that name the tally
        // knew; extra occurrences get no entry. With known A -> {0, 2} and list {A}, entry 0 is
        // kept.
        const std::size_t entry = found != known.end() && next < found->second.size() ? found->second[next] : kNoEntry;
        ++next;
        rows.push_back({name, entry});
    }
    // Rows of a name beyond those the new list shows drop out, and their entries stop counting; in
    // the example above, entry 2 becomes unlisted.
    for (const auto& [name, entries] : known) {
        const auto shown = taken.find(name);
        const std::size_t still = shown == taken.end() ? 0 : shown->second;
        for (std::size_t index = still; index < entries.size(); ++index) {
            if (entries[index] != kNoEntry) m_entries[entries[index]].listed = false;
        }
    }
    m_rows = std::move(rows);
}

int RunEntryTally::listedEntries() const {
    return static_cast<int>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.listed; }));
}

int RunEntryTally::failedEntries() const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) {
        // An entry whose fit has not ended has no status, so it never counts as failed.
        return entry.listed && entry.ended == FitStatus::Error;
    }));
}

}  // namespace dorvane

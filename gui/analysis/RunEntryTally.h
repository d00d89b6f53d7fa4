#pragma once

#include "core/FitStatus.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvane {

// The entries of a run, each the fit of one row of the sample list (a point
// listed twice is two entries), and how each fit ended, by the run's own
// reports: the k-th fit of a point that ends is its k-th entry's, since the
// run fits a point's entries in the order the list names them. The run's
// figures count the entries whose rows the list still shows: a row the user
// deletes during the run takes its entry, and however that entry's fit ended,
// out of them.
class RunEntryTally {
public:
    RunEntryTally() = default;
    // `entries`: the run's samples in run order; `list`: the sample list when
    // the run starts. The j-th entry of a name fits the j-th row of that name;
    // an entry beyond the rows of its name fits none, and counts for nothing.
    RunEntryTally(const std::vector<std::string>& entries, const std::vector<std::string>& list);

    // A fit of the sample ended with this status (Finished, Error or Aborted).
    void fitEnded(const std::string& sample, FitStatus status);
    // The user deleted the rows `deletedRows` of `asked`, the list when the
    // question was put; `kept` is the list after the deletion.
    void rowsDeleted(const std::vector<std::string>& asked, const std::vector<std::size_t>& deletedRows,
                     const std::vector<std::string>& kept);
    // The list as it stands after a change of its own (a live folder's):
    // each name keeps as many of its rows as the list still shows, the first ones.
    void followList(const std::vector<std::string>& list);

    // Entries whose rows the list still shows.
    int listedEntries() const;
    // Of those, the entries whose fit ended in Error.
    int failedEntries() const;

private:
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
    struct Entry {
        std::string name;
        std::optional<FitStatus> ended;
        bool listed = false;
    };
    struct Row {
        std::string name;
        std::size_t entry = kNoEntry;
    };

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::vector<std::size_t>> m_entriesOf;  // per sample, in run order
    std::vector<Row> m_rows;  // the list as the tally knows it
    std::unordered_map<std::string, std::size_t> m_endedFits;  // per sample, fits ended so far
};

}  // namespace dorvane

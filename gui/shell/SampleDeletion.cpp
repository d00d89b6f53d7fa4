/*
 * Works out the sample list after a confirmed row deletion, then the deleted names that no kept
 * row still lists.
 */
#include "gui/shell/SampleDeletion.h"

#include <unordered_set>

namespace dorvane {

std::vector<std::string> samplesKeptAfterDeleting(const std::vector<std::string>& asked,
                                                  const std::vector<std::size_t>& deletedRows,
                                                  const std::vector<std::string>& now) {
    std::vector<std::string> kept;
    // When the list is unchanged, rows go by position, so deleting row 2 of {a,b,a} keeps {a,b}.
    if (now == asked) {
        const std::unordered_set<std::size_t> deleted(deletedRows.begin(), deletedRows.end());
        for (std::size_t row = 0; row < asked.size(); ++row) {
            if (!deleted.count(row)) kept.push_back(asked[row]);
        }
        return kept;
    }
    // When the list was rebuilt, rows go by name, and row numbers beyond asked are ignored:
    // deleting row 0 of {a,b} against now {a,c,b} gives {c,b}.
    std::unordered_set<std::string> deletedNames;
    for (const std::size_t row : deletedRows) {
        if (row < asked.size()) deletedNames.insert(asked[row]);
    }
    for (const std::string& name : now) {
        if (!deletedNames.count(name)) kept.push_back(name);
    }
    return kept;
}

std::vector<std::string> namesGoneAfterDeleting(const std::vector<std::string>& asked,
                                                const std::vector<std::size_t>& deletedRows,
                                                const std::vector<std::string>& kept) {
    const std::unordered_set<std::string> stillListed(kept.begin(), kept.end());
    std::unordered_set<std::string> told;
    std::vector<std::string> gone;
    for (const std::size_t row : deletedRows) {
        if (row >= asked.size()) continue;
        const std::string& name = asked[row];
        // Deleting rows 0 and 2 of {a,b,a} leaves kept {b} and reports a once.
        if (stillListed.count(name) || !told.insert(name).second) continue;
        gone.push_back(name);
    }
    return gone;
}

}  // namespace dorvane

#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace dorvane {

// The samples the maps, the pie and the point-exclusion search draw from:
// those the sample list names, less those the user left out. The result
// store keeps the results of samples the list no longer names (a project
// file keeps them, so that they come back when the list names them again),
// but no view shows them.
class ShownSamples {
public:
    ShownSamples(const std::vector<std::string>& sampleList, const std::unordered_set<std::string>& excluded);

    bool contains(const std::string& sample) const { return m_names.count(sample) != 0; }
    // Different names shown; a name the list repeats counts once.
    std::size_t size() const { return m_names.size(); }

private:
    std::unordered_set<std::string> m_names;
};

}  // namespace dorvane

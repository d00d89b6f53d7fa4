/*
 * Builds the shown set once from the sample list minus the exclusions; later queries are hash-set
 * lookups.
 */
#include "gui/analysis/ShownSamples.h"

namespace dorvane {

ShownSamples::ShownSamples(const std::vector<std::string>& sampleList,
                           const std::unordered_set<std::string>& excluded) {
    m_names.reserve(sampleList.size());
    for (const std::string& sample : sampleList) {
        // A name the list repeats is inserted once.
        if (excluded.count(sample) == 0) m_names.insert(sample);
    }
}

}  // namespace dorvane

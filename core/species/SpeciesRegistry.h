#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/species/IsotopMass.h"
#include "core/species/IsotopeFraction.h"
#include "core/species/SpeciesDefinition.h"

namespace dorvane {

// Process-wide lookup from a species name (element, isotope, D/T) to the
// isotopes that make it up. Safe to use from many threads: the element map
// never changes after construction, and the isotope map, which grows by one
// record per distinct unknown name, is only touched under a mutex.
class SpeciesRegistry {
public:
    static SpeciesRegistry& instance();

    // Never fails: an unknown name yields one massless pseudo-isotope.
    std::vector<IsotopeFraction> resolveIsotopes(const std::string& name) const;

    SpeciesRegistry(const SpeciesRegistry&) = delete;
    SpeciesRegistry& operator=(const SpeciesRegistry&) = delete;

private:
    SpeciesRegistry();

    void addElement(const IsotopMass::ElementInfo& info);
    void ensureIsotopeRecord(const std::string& key, const std::string& isotope,
                             const std::string& element, double mass) const;

    static std::string normalize(std::string_view text);
    static std::string canonicalizeName(const std::string& text);

    mutable std::mutex isotopesMutex;
    mutable std::unordered_map<std::string, IsotopeFraction> isotopes;
    std::unordered_map<std::string, SpeciesDefinition> species;
};

}  // namespace dorvane

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dorvane {

// Built-in element and isotope tables. Rows are indexed by Z (0 = neutron
// pseudo-element "nn"); each element's isotopes form one contiguous run of
// the isotope table, in Z order without gaps.
class IsotopMass {
public:
    struct ElementInfo {
        int32_t z;
        const char* symbol;
        double density;  // g/cm3; gases at their gas density
        uint64_t firstIsotope;
        uint64_t isotopeCount;
    };

    struct IsotopeInfo {
        double mass;       // relative atomic mass in u
        double abundance;  // natural abundance as a fraction; 0 when not naturally occurring
    };

    static constexpr std::size_t elementCount = 100;
    static constexpr std::size_t isotopeCount = 328;

    static const ElementInfo elementTable[elementCount];
    static const IsotopeInfo isotopeTable[isotopeCount];

    // Exact, case-sensitive match; null for an unknown symbol.
    static const ElementInfo* elementBySymbol(std::string_view symbol);
};

}  // namespace dorvane

#pragma once

#include <string>

namespace dorvane {

// One isotope's share within an element or species, as handed to simulators.
struct IsotopeFraction {
    std::string isotope;  // key form "C-12", or the canonical form of an unknown name
    std::string element;  // symbol as the element table spells it
    double mass = 0.0;    // u; 0 for an unknown species
    double fraction = 0.0;
};

}  // namespace dorvane

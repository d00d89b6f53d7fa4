#pragma once

#include <string>

namespace dorvane {

// Checks one symbol of a layer composition before the settings dialog accepts
// it: an element or isotope (Si, C-12, D), or in compound mode a formula
// (SiO2) whose every part is known, and not a name that reads two ways (H2)
// nor one whose count is beyond the range of a number.
// Returns an empty text when the symbol is acceptable, otherwise the message
// to show.
std::string checkSpeciesSymbol(const std::string& symbol, bool compound);

}  // namespace dorvane

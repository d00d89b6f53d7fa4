#pragma once

#include <string>
#include <vector>

namespace dorvane {

// The names the views give elements and isotopes: element symbols as the
// species tables spell them (Si), "D" and "T", and mass number before symbol
// for other isotopes (12C); plus the way back to the registry's keys (C-12).

// "D"/"T" for deuterium and tritium in any case; "C-12" -> "12C",
// "si-28" -> "28Si"; anything else unchanged.
std::string isotopeDisplayName(const std::string& name);

// True for D/T, and for any name holding "-" or a digit.
bool isIsotopeName(const std::string& name);

// True for D/T, a name starting with a digit, and any name holding "-".
bool isIsotopeLike(const std::string& name);

// Display name to registry key: "D" -> "H-2", "T" -> "H-3", "12C" -> "C-12";
// anything else unchanged.
std::string isotopeRegistryKey(const std::string& name);

// Drops white space and every character but letters, digits and "-";
// capitalises like a symbol ("c - 12" -> "C-12"). Returns the text unchanged
// when nothing would remain.
std::string normalizeSpeciesKey(const std::string& text);

// The letters of a name, capitalised like an element symbol ("C-12" -> "C").
std::string elementSymbolOf(const std::string& name);

// The elements and isotopes of the per-layer composition strings (their
// entries as LayerComposition reads them, formulas split into components),
// each once in order of first appearance. Names the species tables do not
// know, and formulas with a count beyond the range of a number, are left out.
std::vector<std::string> configuredElementNames(const std::vector<std::string>& layerCompositions);

// Molar mass (u) of a display name from its isotope records, or 0 when the
// species tables do not know it.
double speciesMolarMass(const std::string& displayName);

}  // namespace dorvane

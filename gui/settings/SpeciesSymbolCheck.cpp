/*
 * Checks a species symbol and returns the first problem as a message, or an empty string when the
 * symbol passes. The trimmed text is parsed as a formula, refused forms are rejected, and element
 * mode requires exactly one component with count 1. Each component must then resolve in the
 * species registry to isotope records of known elements with a positive mass.
 */
#include "gui/settings/SpeciesSymbolCheck.h"

#include "core/species/IsotopMass.h"
#include "core/species/SpeciesFormula.h"
#include "core/species/SpeciesFormulaError.h"
#include "core/species/SpeciesRegistry.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace dorvane {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string leadingLetters(const std::string& text) {
    std::string letters;
    for (char c : text) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        // The first letter is upper-cased, the rest lower-cased, and reading stops at the first
        // non-letter: "he4" gives "He".
        letters += letters.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                                   : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return letters;
}

}  // namespace

std::string checkSpeciesSymbol(const std::string& symbol, bool compound) {
    const std::string text = trimmed(symbol);
    if (text.empty()) return "Symbol cannot be empty.";
    std::vector<SpeciesFormula::Component> components;
    try {
        components = SpeciesFormula::parse(text);
    } catch (const SpeciesFormulaError& unreadable) {
        return unreadable.what();
    }
    if (components.empty()) return "Invalid species symbol: " + symbol;
    // Before the mode: in either mode the symbol would pass as one reading.
    if (const auto refusal = SpeciesFormula::refusal(text)) return *refusal;
    // In element mode, a single component whose count differs from 1 by more than 1e-9 is refused.
    if (!compound && (components.size() != 1 || std::abs(components.front().count - 1.0) > 1e-9)) {
        return "Element mode only accepts single elements or isotopes.";
    }
    for (const auto& component : components) {
        const auto records = SpeciesRegistry::instance().resolveIsotopes(component.symbol);
        if (records.empty()) return "Unknown species symbol: " + component.symbol;
        for (const auto& record : records) {
            // A record without an element name takes it from the leading letters of its isotope
            // name.
            const std::string element = record.element.empty() ? leadingLetters(record.isotope) : record.element;
            if (element.empty() || IsotopMass::elementBySymbol(element) == nullptr) {
                return "Unknown element symbol: " + element;
            }
            // The negated form also refuses a NaN mass, along with zero and negative masses.
            if (!(record.mass > 0.0)) return "Unknown isotope: " + record.isotope;
        }
    }
    return {};
}

}  // namespace dorvane

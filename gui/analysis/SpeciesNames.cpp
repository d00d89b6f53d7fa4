/*
 * Converts between the views' names for elements and isotopes and the species registry's keys with
 * plain ASCII string rules. The registry and formula parser are then used to list the elements of
 * layer compositions and to average isotope masses. isotopeDisplayName turns "C-12" into "12C" and
 * isotopeRegistryKey turns it back; D and T map to H-2 and H-3. Registry records without a
 * positive finite mass count as unknown everywhere.
 */
#include "gui/analysis/SpeciesNames.h"

#include "config/LayerComposition.h"
#include "core/species/AsciiClass.h"
#include "core/species/SpeciesFormula.h"
#include "core/species/SpeciesFormulaError.h"
#include "core/species/SpeciesRegistry.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

namespace {

bool isHydrogenIsotopeLetter(const std::string& name) {
    return name == "D" || name == "d" || name == "T" || name == "t";
}

std::string capitalised(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    // The first character is upper-cased and the rest lower-cased: "sI" gives "Si".
    for (unsigned char c : text) result += result.empty() ? ascii::toUpper(c) : ascii::toLower(c);
    return result;
}

// The registry hands back a massless pseudo-isotope for names it does not
// know; only records with a mass stand for a real species.
bool isKnownRecord(const IsotopeFraction& record) { return std::isfinite(record.mass) && record.mass > 0.0; }

}  // namespace

std::string isotopeDisplayName(const std::string& name) {
    if (name == "D" || name == "d") return "D";
    if (name == "T" || name == "t") return "T";
    const std::size_t dash = name.find('-');
    // A name without '-', or with nothing on one side of it, is returned as is. "C-12" splits into
    // "C" and "12" and becomes "12C".
    if (dash == std::string::npos) return name;
    const std::string left = name.substr(0, dash);
    const std::string right = name.substr(dash + 1);
    if (left.empty() || right.empty()) return name;
    return right + capitalised(left);
}

bool isIsotopeName(const std::string& name) {
    if (isHydrogenIsotopeLetter(name)) return true;
    // A digit anywhere counts, so "H2" matches as well as "12C" and "C-12".
    return std::any_of(name.begin(), name.end(),
                       [](unsigned char c) { return c == '-' || ascii::isDigit(c); });
}

bool isIsotopeLike(const std::string& name) {
    if (isHydrogenIsotopeLetter(name)) return true;
    // Unlike isIsotopeName, a digit counts only at the front: "12C" matches, "H2" does not.
    if (!name.empty() && ascii::isDigit(static_cast<unsigned char>(name.front()))) return true;
    return name.find('-') != std::string::npos;
}

std::string isotopeRegistryKey(const std::string& name) {
    if (name == "D" || name == "d") return "H-2";
    if (name == "T" || name == "t") return "H-3";
    std::size_t digits = 0;
    while (digits < name.size() && ascii::isDigit(static_cast<unsigned char>(name[digits]))) ++digits;
    std::size_t letters = digits;
    while (letters < name.size() && ascii::isAlpha(static_cast<unsigned char>(name[letters]))) ++letters;
    // No leading digits, or digits with no letter after them such as "12", leave the name
    // unchanged.
    if (digits == 0 || letters == digits) return name;
    return capitalised(name.substr(digits, letters - digits)) + "-" + name.substr(0, digits);
}

std::string normalizeSpeciesKey(const std::string& text) {
    std::string result;
    bool letterSeen = false;
    for (unsigned char c : text) {
        if (ascii::isAlpha(c)) {
            // Only the first letter of the whole text is upper-cased, even after a dash: "c - 12"
            // gives "C-12".
            result += letterSeen ? ascii::toLower(c) : ascii::toUpper(c);
            letterSeen = true;
        } else if (ascii::isDigit(c) || c == '-') {
            result += static_cast<char>(c);
        }
    }
    // Text with no letter, digit or dash, such as white space alone, comes back unchanged rather
    // than empty.
    return result.empty() ? text : result;
}

std::string elementSymbolOf(const std::string& name) {
    std::string letters;
    for (unsigned char c : name) {
        if (ascii::isAlpha(c)) letters += static_cast<char>(c);
    }
    // Digits and dashes are dropped before capitalising: "12c" gives "C".
    return capitalised(letters);
}

std::vector<std::string> configuredElementNames(const std::vector<std::string>& layerCompositions) {
    std::vector<std::string> names;
    // A linear search skips duplicates and keeps the order of first appearance.
    auto append = [&names](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    const SpeciesRegistry& registry = SpeciesRegistry::instance();
    for (const std::string& layer : layerCompositions) {
        for (const auto& [species, amount] : LayerComposition(layer).entries()) {
            std::vector<std::string> components;
            try {
                for (const SpeciesFormula::Component& component : SpeciesFormula::parse(species)) {
                    components.push_back(component.symbol);
                }
            } catch (const SpeciesFormulaError&) {
                continue;  // a count no number holds: the entry names nothing the tables know
            }
            // A formula that parses to no components is looked up as the whole entry text.
            if (components.empty()) components.push_back(species);

            for (const std::string& component : components) {
                const std::size_t dash = component.find('-');
                const bool isotope = isHydrogenIsotopeLetter(component) ||
                                     (dash != std::string::npos && dash + 1 < component.size());
                if (isotope) {
                    append(isotopeDisplayName(component));
                    continue;
                }
                const std::vector<IsotopeFraction> records = registry.resolveIsotopes(component);
                // Only the first record is checked. An unknown name gives no record or a massless
                // one, and either is skipped.
                if (records.empty() || !isKnownRecord(records.front()) || records.front().element.empty()) continue;
                append(records.front().element);
            }
        }
    }
    return names;
}

double speciesMolarMass(const std::string& displayName) {
    double massSum = 0.0;
    double fractionSum = 0.0;
    // The display name is turned into a registry key first, so "12C" looks up "C-12" and "D" looks
    // up "H-2".
    for (const IsotopeFraction& record : SpeciesRegistry::instance().resolveIsotopes(isotopeRegistryKey(displayName))) {
        if (!isKnownRecord(record)) continue;
        // Negative fractions count as zero.
        const double fraction = std::max(record.fraction, 0.0);
        massSum += fraction * record.mass;
        fractionSum += fraction;
    }
    // This is a fraction-weighted mean, so the fractions need not sum to 1. For example, 0.75 at
    // mass 35 and 0.25 at 37 give (26.25 + 9.25) / 1.0 = 35.5. It is 0 when no known record has a
    // positive fraction.
    return fractionSum > 0.0 ? massSum / fractionSum : 0.0;
}

}  // namespace dorvane

/*
 * Builds, once per process, two tables from the built-in element and isotope tables. One maps each
 * element's normalised symbol to its natural composition; the other maps each isotope's normalised
 * key to a single-isotope record. resolveIsotopes normalises the name and maps D and T to H-2 and
 * H-3. It then tries the element table, then the isotope table, and otherwise records and returns
 * a massless pseudo-isotope.
 */
#include "core/species/SpeciesRegistry.h"

#include <algorithm>
#include <cmath>

#include "core/species/AsciiClass.h"
#include "core/species/SpeciesFormula.h"

namespace dorvane {

SpeciesRegistry& SpeciesRegistry::instance() {
    // Built on first use; the language runs this initialisation once even when threads reach it
    // together.
    static SpeciesRegistry registry;
    return registry;
}

SpeciesRegistry::SpeciesRegistry() {
    for (const IsotopMass::ElementInfo& info : IsotopMass::elementTable) {
        if (info.symbol != nullptr) addElement(info);
    }
}

void SpeciesRegistry::addElement(const IsotopMass::ElementInfo& info) {
    // An element without isotopes gets no entry, so its symbol resolves as an unknown name.
    if (info.isotopeCount == 0) return;

    const std::string symbol = info.symbol;
    std::vector<IsotopeFraction> list;
    list.reserve(info.isotopeCount);
    double abundanceSum = 0.0;
    double weightedMass = 0.0;
    for (uint64_t i = info.firstIsotope; i < info.firstIsotope + info.isotopeCount; ++i) {
        const IsotopMass::IsotopeInfo& entry = IsotopMass::isotopeTable[i];
        // The key comes from the rounded mass: 12.0 gives "C-12" and 13.0034 gives "C-13".
        // try_emplace keeps the first isotope when two round to the same number.
        const std::string key = symbol + "-" + std::to_string(std::lround(entry.mass));
        isotopes.try_emplace(normalize(key), IsotopeFraction{key, symbol, entry.mass, 1.0});
        list.push_back(IsotopeFraction{key, symbol, entry.mass, entry.abundance});
        abundanceSum += entry.abundance;
        weightedMass += std::max(entry.abundance, 0.0) * entry.mass;
    }

    double meanMass = 0.0;
    // Shares are divided by the abundance sum: abundances 0.75 and 0.25 with masses 35 and 37 give
    // shares 0.75 and 0.25 and a mean of 35.5. With no abundance, every isotope gets an equal
    // share and the mean is the first isotope's mass.
    if (abundanceSum > 0.0) {
        for (IsotopeFraction& isotope : list) {
            isotope.fraction = std::max(isotope.fraction, 0.0) / abundanceSum;
        }
        meanMass = weightedMass / abundanceSum;
    } else {
        for (IsotopeFraction& isotope : list) {
            isotope.fraction = 1.0 / static_cast<double>(info.isotopeCount);
        }
        meanMass = IsotopMass::isotopeTable[info.firstIsotope].mass;
    }

    // Byte order of the keys, so "C-12" precedes "C-13" but a "C-9" would follow both.
    std::sort(list.begin(), list.end(), [](const IsotopeFraction& a, const IsotopeFraction& b) {
        return a.isotope < b.isotope;
    });
    species[normalize(symbol)] = SpeciesDefinition{symbol, meanMass, std::move(list)};
}

void SpeciesRegistry::ensureIsotopeRecord(const std::string& key, const std::string& isotope,
                                          const std::string& element, double mass) const {
    // Callers are const, hence the mutable map and the lock; a key already present keeps its
    // record.
    std::lock_guard<std::mutex> lock(isotopesMutex);
    isotopes.try_emplace(key, IsotopeFraction{isotope, element, mass, 1.0});
}

std::vector<IsotopeFraction> SpeciesRegistry::resolveIsotopes(const std::string& name) const {
    const std::string key = normalize(name);
    // Compared after normalising, so "d" and " D " also mean deuterium.
    if (key == "D") return resolveIsotopes("H-2");
    if (key == "T") return resolveIsotopes("H-3");

    const auto element = species.find(key);
    if (element != species.end()) return element->second.isotopes;

    {
        std::lock_guard<std::mutex> lock(isotopesMutex);
        const auto known = isotopes.find(key);
        if (known != isotopes.end()) {
            const IsotopeFraction& record = known->second;
            return {IsotopeFraction{record.isotope, record.element, record.mass, 1.0}};
        }
    }

    // Unknown names become massless pseudo-isotopes rather than errors, so that
    // a typo in a composition surfaces where the simulator checks its elements
    // instead of aborting the whole model.
    const std::string canonical = canonicalizeName(name);
    const std::string elementSymbol = leadingElementSymbol(canonical);
    ensureIsotopeRecord(key, canonical, elementSymbol, 0.0);
    return {IsotopeFraction{canonical, elementSymbol, 0.0, 1.0}};
}

std::string SpeciesRegistry::normalize(std::string_view text) {
    std::string result;
    bool inDigitRun = false;
    bool letterSeen = false;
    for (unsigned char c : text) {
        if (ascii::isSpace(c)) continue;
        if (ascii::isAlpha(c)) {
            result += letterSeen ? ascii::toLower(c) : ascii::toUpper(c);
            letterSeen = true;
            inDigitRun = false;
        } else if (ascii::isDigit(c)) {
            // A hyphen opens each digit run unless the text so far is empty or ends in one. "c13"
            // and "C-13" both give "C-13", while leading digits get none ("13c" gives "13C").
            if (!inDigitRun && !result.empty() && result.back() != '-') result += '-';
            result += static_cast<char>(c);
            inDigitRun = true;
        } else if (c == '-') {
            if (!result.empty() && result.back() != '-') result += '-';
            inDigitRun = false;
        }
        // Any other byte is dropped and leaves a digit run going.
    }
    return result;
}

std::string SpeciesRegistry::canonicalizeName(const std::string& text) {
    std::string result = normalize(text);
    return result.empty() ? text : result;
}

}  // namespace dorvane

/*
 * Builds an element or isotope concentration profile through a layer stack. layerConcentration
 * sends isotope-like names to the isotope path and all others to the element path; both sum
 * matching layer elements, comparing names without regard to case.
 */
#include "gui/analysis/DepthProfile.h"

#include "core/species/AsciiClass.h"
#include "core/species/IsotopMass.h"
#include "core/species/SpeciesRegistry.h"
#include "gui/analysis/SpeciesNames.h"

namespace dorvane {

namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii::toLower(static_cast<unsigned char>(a[i])) != ascii::toLower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

double isotopeConcentration(const LayerParameters& layer, const std::string& displayName) {
    const std::string key = isotopeRegistryKey(displayName);
    const std::vector<IsotopeFraction> records = SpeciesRegistry::instance().resolveIsotopes(key);
    // An empty answer or a massless first record means the name is no known isotope, so it counts
    // nothing.
    if (records.empty() || !(records.front().mass > 0.0)) return 0.0;
    const std::string& symbol = records.front().element;
    const std::string wanted = normalizeSpeciesKey(key);
    double sum = 0.0;
    for (const LayerElement& element : layer.elements) {
        // Only elements of the isotope's symbol with exactly one isotope record are isotope-pure;
        // natural ones with several records are skipped.
        if (!equalIgnoringCase(element.name, symbol) || element.isotopes.size() != 1) continue;
        if (normalizeSpeciesKey(element.isotopes.front().isotope) == wanted) sum += element.concentration;
    }
    return sum;
}

double elementConcentration(const LayerParameters& layer, const std::string& name) {
    const IsotopMass::ElementInfo* info = IsotopMass::elementBySymbol(name);
    const bool singleIsotopeElement = info != nullptr && info->isotopeCount < 2;
    double sum = 0.0;
    for (const LayerElement& element : layer.elements) {
        if (!equalIgnoringCase(element.name, name)) continue;
        // Several records mean natural material; a one-record entry counts only for an element
        // listed with fewer than two isotopes, and an entry with no records never counts.
        if (element.isotopes.size() > 1 || (singleIsotopeElement && element.isotopes.size() == 1)) {
            sum += element.concentration;
        }
    }
    return sum;
}

}  // namespace

double layerConcentration(const LayerParameters& layer, const std::string& displayName) {
    return isIsotopeLike(displayName) ? isotopeConcentration(layer, displayName)
                                      : elementConcentration(layer, displayName);
}

ProfileCurve profileCurve(const std::vector<LayerParameters>& stack, const std::string& displayName) {
    ProfileCurve curve;
    if (stack.empty()) return curve;
    // The top layer's value is repeated at depth 0: layers 10 and 20 thick give (0,c0), (10,c0),
    // (30,c1).
    curve.depth.push_back(0.0);
    curve.concentration.push_back(layerConcentration(stack.front(), displayName));
    double depth = 0.0;
    for (const LayerParameters& layer : stack) {
        depth += layer.thickness;
        curve.depth.push_back(depth);
        curve.concentration.push_back(layerConcentration(layer, displayName));
    }
    return curve;
}

}  // namespace dorvane

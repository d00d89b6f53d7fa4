/*
 * Converts a layer stack's thicknesses from areal density to nanometres. meanAtomicMass turns a
 * species name into a molar mass through the isotope tables and stores it in the cache the object
 * points at, which may be shared with other DepthScale objects. layerAtomicDensity combines a
 * layer's normalised fractions with those masses into atoms per cm3, either from the configured
 * mass density or from each element's bulk density. layerDepthsNm sums both unit tables layer by
 * layer, and interpolateDepth maps single depths from one table to the other.
 */
#include "gui/analysis/DepthScale.h"

#include "config/ConfigBase.h"
#include "core/species/IsotopMass.h"
#include "gui/analysis/SpeciesNames.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

namespace {

// Accepts real and integer settings alike; a missing key, any other value type, zero, a negative
// number or NaN all give nothing, since NaN fails the number > 0 test.
std::optional<double> positiveNumber(const ConfigBase& section, const char* key) {
    const SettingValue* value = section.getPtr(key);
    if (value == nullptr) return std::nullopt;
    double number = 0.0;
    if (const auto* real = std::get_if<double>(value)) {
        number = *real;
    } else if (const auto* integer = std::get_if<std::int64_t>(value)) {
        number = static_cast<double>(*integer);
    } else {
        return std::nullopt;
    }
    if (!(number > 0.0)) return std::nullopt;
    return number;
}

// Abundance-weighted mean of the element's isotope masses, with negative abundances counted as 0.
// For example, masses 10 and 11 at abundances 0.2 and 0.8 give (2 + 8.8) / 1.0 = 10.8. Without any
// positive abundance it takes the first isotope's mass, and kFallbackMass when that is not above
// 0.
double naturalElementMass(const IsotopMass::ElementInfo& element) {
    if (element.isotopeCount == 0) return DepthScale::kFallbackMass;
    double massSum = 0.0;
    double abundanceSum = 0.0;
    for (uint64_t i = element.firstIsotope; i < element.firstIsotope + element.isotopeCount; ++i) {
        const double abundance = std::max(IsotopMass::isotopeTable[i].abundance, 0.0);
        massSum += IsotopMass::isotopeTable[i].mass * abundance;
        abundanceSum += abundance;
    }
    const double mass = abundanceSum > 0.0 ? massSum / abundanceSum : IsotopMass::isotopeTable[element.firstIsotope].mass;
    return mass > 0.0 ? mass : DepthScale::kFallbackMass;
}

// The same weighting over a layer element's own isotope records, skipping records without a finite
// positive mass. A result of 0 means no usable mass, and massOf in layerAtomicDensity then falls
// back to meanAtomicMass.
double recordMass(const std::vector<IsotopeFraction>& isotopes) {
    double massSum = 0.0;
    double fractionSum = 0.0;
    for (const IsotopeFraction& record : isotopes) {
        if (!std::isfinite(record.mass) || !(record.mass > 0.0)) continue;
        const double fraction = std::max(record.fraction, 0.0);
        massSum += fraction * record.mass;
        fractionSum += fraction;
    }
    return fractionSum > 0.0 ? massSum / fractionSum : 0.0;
}

}  // namespace

double DepthScale::configuredMassDensity(const ConfigBase& layers) {
    if (const auto density = positiveNumber(layers, "Density")) return *density;
    if (const auto density = positiveNumber(layers, "MassDensity")) return *density;
    return -1.0;
}

// The method is const but writes through the cache pointer. Every name is stored after its first
// lookup, unknown ones too at kFallbackMass, so a later lookup never reaches the tables again.
// Element symbols are tried before deuterium and isotope names.
double DepthScale::meanAtomicMass(const std::string& name) const {
    const auto cached = m_massCache->find(name);
    if (cached != m_massCache->end()) return cached->second;

    double mass = kFallbackMass;
    if (const IsotopMass::ElementInfo* element = IsotopMass::elementBySymbol(name)) {
        mass = naturalElementMass(*element);
    } else if (name == "D" || name == "d") {
        mass = kDeuteriumMass;
    } else if (isIsotopeLike(name)) {
        // An isotope weighs what the species tables say, not 1 u: a C-12
        // layer converted with 1 u would come out twelve times too thin.
        const double isotopeMass = speciesMolarMass(name);
        // A species the tables cannot weigh keeps kFallbackMass.
        if (isotopeMass > 0.0) mass = isotopeMass;
    }
    m_massCache->emplace(name, mass);
    return mass;
}

// Concentrations 2 and 6 become fractions 0.25 and 0.75. The stable sort keeps entries of equal
// name in their input order.
std::vector<DepthScale::SpeciesFraction> DepthScale::normalizedFractions(const LayerParameters& layer) {
    double total = 0.0;
    for (const LayerElement& element : layer.elements) total += element.concentration;
    std::vector<SpeciesFraction> fractions;
    fractions.reserve(layer.elements.size());
    for (const LayerElement& element : layer.elements) {
        fractions.push_back({element.name, total > 0.0 ? element.concentration / total : 0.0,
                             recordMass(element.isotopes)});
    }
    std::stable_sort(fractions.begin(), fractions.end(),
                     [](const SpeciesFraction& a, const SpeciesFraction& b) { return a.name < b.name; });
    return fractions;
}

double DepthScale::layerAtomicDensity(const LayerParameters& layer) const {
    const std::vector<SpeciesFraction> fractions = normalizedFractions(layer);
    // A layer element knows its isotopes (an enriched C-12 entry is named C
    // but carries only C-12), so its own records give its mass first.
    auto massOf = [this](const SpeciesFraction& species) {
        return species.molarMass > 0.0 ? species.molarMass : meanAtomicMass(species.name);
    };

    // Mass-density path: atoms/cm3 = rho * NA / mean molar mass, averaged over species with a
    // positive fraction and mass. For example, rho 2.33 and mean mass 28.0855 give about 5.0e22.
    if (m_massDensity > 0.0) {
        double weightedMass = 0.0;
        double weights = 0.0;
        for (const SpeciesFraction& species : fractions) {
            const double mass = massOf(species);
            if (!(species.fraction > 0.0) || !(mass > 0.0)) continue;
            weightedMass += mass * species.fraction;
            weights += species.fraction;
        }
        if (fractions.empty() || !(weights > 0.0)) return kDefaultAtomicDensity;
        const double meanMass = weightedMass / weights;
        return meanMass > 0.0 ? m_massDensity * kAvogadro / meanMass : kDefaultAtomicDensity;
    }

    // Without a mass density the molar volume is the fraction-weighted sum of mass / bulk density.
    // An unknown symbol, or a density below 1 g/cm3, uses the floor. One species of mass 28 and
    // density 2.33 gives 12.0 cm3/mol, so 6.022e23 / 12.0 ≈ 5.0e22 atoms/cm3.
    if (fractions.empty()) return kDefaultAtomicDensity;
    struct Part {
        double fraction;
        double mass;
        double density;
    };
    std::vector<Part> parts;
    double fractionSum = 0.0;
    for (const SpeciesFraction& species : fractions) {
        if (!(species.fraction > 0.0) || !std::isfinite(species.fraction)) continue;
        const double mass = massOf(species);
        const IsotopMass::ElementInfo* element = IsotopMass::elementBySymbol(elementSymbolOf(species.name));
        double density = element != nullptr ? element->density : kElementDensityFloor;
        if (!std::isfinite(density) || density < kElementDensityFloor) density = kElementDensityFloor;
        if (!(mass > 0.0)) continue;
        parts.push_back({species.fraction, mass, density});
        fractionSum += species.fraction;
    }
    // Dividing by fractionSum renormalises over the species that survived the filter above.
    if (parts.empty() || !(fractionSum > 0.0)) return kDefaultAtomicDensity;
    double molarVolume = 0.0;
    for (const Part& part : parts) molarVolume += part.fraction / fractionSum * part.mass / part.density;
    if (!(molarVolume > 0.0) || !std::isfinite(molarVolume)) return kDefaultAtomicDensity;
    return kAvogadro / molarVolume;
}

// Both tables get one more entry than there are layers, so boundary k is the bottom of layer k - 1
// in either unit. A layer of zero thickness still adds a boundary. The 1e22 factor follows from
// 1e15 atoms/cm2 over 1e-7 cm per nm. For example, 100 units at 5e22 atoms/cm3 give 100 * 1e22 /
// 5e22 = 20 nm.
std::optional<DepthScale::Tables> DepthScale::layerDepthsNm(const std::vector<LayerParameters>& layers) const {
    if (layers.empty()) return std::nullopt;
    Tables tables;
    tables.areal.push_back(0.0);
    tables.nanometres.push_back(0.0);
    double areal = 0.0;
    double nanometres = 0.0;
    for (const LayerParameters& layer : layers) {
        areal += layer.thickness;
        if (layer.thickness > 0.0) {
            double atomicDensity = layerAtomicDensity(layer);
            if (!(atomicDensity > 0.0)) atomicDensity = kDefaultAtomicDensity;
            nanometres += layer.thickness * kArealToLength / atomicDensity;
        }
        tables.areal.push_back(areal);
        tables.nanometres.push_back(nanometres);
    }
    // A stack whose layers add no depth in nm gives nothing, because the ratio used beyond the
    // last boundary would be meaningless.
    if (tables.areal.size() < 2 || !(tables.nanometres.back() > 0.0)) return std::nullopt;
    return tables;
}

// Tables of different lengths return x unchanged. Zero, negative and NaN x give 0. upper_bound
// needs the source table in ascending order. For example, with source {0, 100, 300} and target {0,
// 20, 30}, x = 200 gives i = 2 and t = 0.5, so the result is 25. x = 400 gives 30 / 300 * 100 + 30
// = 40.
double DepthScale::interpolateDepth(double x, const std::vector<double>& source, const std::vector<double>& target) {
    if (source.empty() || target.empty() || source.size() != target.size()) return x;
    if (!(x > 0.0)) return 0.0;
    const double lastSource = source.back();
    const double lastTarget = target.back();
    if (x >= lastSource && lastSource > 0.0) return lastTarget / lastSource * (x - lastSource) + lastTarget;
    const auto above = std::upper_bound(source.begin(), source.end(), x);
    // Reached only when x lies below the first boundary.
    if (above == source.begin()) return target.front();
    // Reached only when the last source boundary is not above 0, since larger x returned above.
    if (above == source.end()) return lastTarget;
    const std::size_t i = static_cast<std::size_t>(above - source.begin());
    const double span = source[i] - source[i - 1];
    const double t = span > 0.0 ? (x - source[i - 1]) / span : 0.0;
    return target[i - 1] + t * (target[i] - target[i - 1]);
}

}  // namespace dorvane

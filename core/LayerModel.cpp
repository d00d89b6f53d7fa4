/*
 * Builds the fit's layer model from the configuration and turns it into sublayers for a simulator.
 * Each composition entry becomes a depth profile whose level coefficient starts at the entry's
 * amount, and every thickness, roughness, porosity and profile coefficient is registered by name
 * with a start value and bounds. setParameters writes named values into the profiles and
 * thicknesses, then refreshShifts gives each profile the depth window of its own layer.
 * buildLayerStack samples every profile at sublayer centres and expands the amounts into
 * isotope-resolved elements, using formula resolutions cached during construction.
 * checkLayerSpecies separately reports composition names the simulators cannot read.
 */
#include "core/LayerModel.h"

#include <cmath>
#include <stdexcept>
#include <variant>

#include "config/LayerComposition.h"
#include "config/LayerModelConfig.h"
#include "config/ParameterEntry.h"
#include "core/ConstantParameterization.h"
#include "core/ErfPolynomialParameterization.h"
#include "core/LayerModelError.h"
#include "core/PolynomialParameterization.h"
#include "core/species/SpeciesFormula.h"
#include "core/species/SpeciesFormulaError.h"
#include "core/species/SpeciesRegistry.h"
#include "core/vorn/kernel/Nuclides.h"

namespace dorvane {

namespace {

// Per-layer lists shorter than NumberOfLayers are reported with fixed
// messages, so that a caller sees the same text on every platform.
template <typename T>
const T& layerEntry(const std::vector<T>& list, std::size_t index) {
    if (index >= list.size()) throw std::out_of_range("invalid vector subscript");
    return list[index];
}

bool layerFlag(const std::vector<bool>& list, std::size_t index) {
    // This is a separate function because std::vector<bool> yields a proxy rather than a const
    // bool&, so the template's reference return cannot serve it.
    if (index >= list.size()) throw std::out_of_range("invalid vector<bool> subscript");
    return list[index];
}

// A layer's entries as LayerComposition reads them; a piece that is no
// entry refuses the layer, named as the section names it.
std::vector<std::pair<std::string, double>> layerEntries(const std::string& text, std::size_t layer) {
    const LayerComposition composition(text);
    if (const LayerComposition::Piece* fault = composition.firstFault()) {
        // Layers are counted from 1 in messages, so the layer at index 0 is reported as "Layer 1".
        throw LayerModelError("Layer " + std::to_string(layer + 1) + ": " + fault->fault);
    }
    return composition.entries();
}

// What one composition entry stands for: the parts of its formula (or the
// name as written, when it is no formula) with the isotopes of each.
struct ResolvedEntry {
    // count is the formula subscript of this part; isotopes is what the registry returned for the
    // part's name.
    struct Part {
        double count = 0.0;
        std::string element;  // empty when the part cannot be used
        std::vector<IsotopeFraction> isotopes;
    };
    std::vector<Part> parts;
    // The sum of all component counts, used as the denominator when an entry's amount is split
    // among its parts.
    double total = 0.0;
    bool asWritten = false;  // the whole amount goes to the single part
};

// The element is taken from the first isotope's element field, falling back to the leading symbol
// of that isotope's name. If the registry finds no isotopes, element stays empty and
// expandComposition drops the part.
ResolvedEntry::Part resolvePart(const std::string& name, double count, const SpeciesRegistry& registry) {
    ResolvedEntry::Part part{count, {}, registry.resolveIsotopes(name)};
    if (!part.isotopes.empty()) {
        part.element = part.isotopes.front().element;
        if (part.element.empty()) part.element = leadingElementSymbol(part.isotopes.front().isotope);
    }
    return part;
}

// Shares out like SpeciesFormula::appendComponents.
ResolvedEntry resolveEntry(const std::string& name, const SpeciesRegistry& registry) {
    ResolvedEntry entry;
    const std::vector<SpeciesFormula::Component> components = SpeciesFormula::parse(name);
    for (const auto& component : components) entry.total += component.count;
    // An entry that parses to nothing, or whose counts sum to zero or NaN, is kept whole under its
    // written name with count 1. This avoids dividing by a zero total.
    if (components.empty() || !(entry.total > 0.0)) {
        entry.asWritten = true;
        entry.parts.push_back(resolvePart(name, 1.0, registry));
        return entry;
    }
    // If the parse yields Si with count 1 and O with count 2, total is 3, and an amount of 0.6
    // later splits into Si 0.2 and O 0.4.
    for (const auto& component : components) entry.parts.push_back(resolvePart(component.symbol, component.count, registry));
    return entry;
}

// Splits formulas, resolves every name to its isotopes and normalises the
// concentrations. Entries with a non-positive or non-finite amount, or
// without any element name, are dropped. Equal element names stay separate
// (natural Si beside enriched Si-29). Names found in resolved are not looked
// up again: a map rebuilds the same few names for every point.
std::vector<LayerElement> expandComposition(const std::vector<std::pair<std::string, double>>& entries,
                                            const std::unordered_map<std::string, ResolvedEntry>& resolved,
                                            const SpeciesRegistry& registry) {
    std::vector<LayerElement> elements;
    elements.reserve(entries.size());
    double total = 0.0;
    for (const auto& [name, amount] : entries) {
        const auto known = resolved.find(name);
        // looked is resolved only when the name is not cached; otherwise it is left empty and the
        // reference binds to the cached entry, so nothing is copied.
        const ResolvedEntry looked = known == resolved.end() ? resolveEntry(name, registry) : ResolvedEntry{};
        const ResolvedEntry& entry = known == resolved.end() ? looked : known->second;
        for (const ResolvedEntry::Part& part : entry.parts) {
            const double share = entry.asWritten ? amount : amount * part.count / entry.total;
            // !(share > 0.0) drops zero, negative and NaN shares, and isfinite drops infinities. A
            // part with no resolved element is skipped as well.
            if (!(share > 0.0) || !std::isfinite(share) || part.element.empty()) continue;
            elements.push_back(LayerElement{part.element, share, part.isotopes});
            total += share;
        }
    }
    // When every share was dropped, the list is empty and the division is skipped. Otherwise, kept
    // shares of 0.2, 0.4 and 0.4 divide by 1.0.
    if (total > 0.0) {
        for (LayerElement& element : elements) element.concentration /= total;
    }
    return elements;
}

// A missing name reads as 0, so that layer is simulated as smooth or non-porous.
double parameterOrZero(const std::unordered_map<std::string, double>& parameters,
                       const std::string& name) {
    const auto it = parameters.find(name);
    return it == parameters.end() ? 0.0 : it->second;
}

// Boundaries of n sublayers in a layer of thickness T, from 0 to T. "Log"
// spacing makes the top sublayer the thinnest (depth resolution is best near
// the surface of each layer); anything else gives equal sublayers.
std::vector<double> sublayerBoundaries(double thickness, std::size_t n, bool logarithmic) {
    // Precondition: n > 0. With n = 0 the log branch would divide 0 by 0, and both callers check
    // for this first.
    std::vector<double> boundaries(n + 1);
    if (logarithmic) {
        for (std::size_t k = 0; k <= n; ++k) {
            // For k = 0..n this gives T·4^(3k/n−3), running from T/64 to T. For example, T = 64
            // and n = 3 give 1, 4, 16 and 64.
            boundaries[k] = thickness * std::pow(4.0, 3.0 * static_cast<double>(k) / static_cast<double>(n) - 3.0);
        }
        const double first = boundaries[0];
        for (double& boundary : boundaries) boundary -= first;
        // Subtracting the first value starts the list at 0, and adding it back to the last
        // restores T. In the example, 1, 4, 16, 64 become 0, 3, 15, 64, giving sublayers of 3, 12
        // and 49 with the thinnest on top.
        boundaries[n] += first;
    } else {
        for (std::size_t k = 0; k <= n; ++k) {
            // For example, T = 100 and n = 4 give boundaries 0, 25, 50, 75 and 100.
            boundaries[k] = static_cast<double>(k) / static_cast<double>(n) * thickness;
        }
    }
    return boundaries;
}

}  // namespace

// Defining the type here lets the header forward-declare it while ResolvedEntry stays local to
// this file.
struct LayerModel::ResolvedEntries : std::unordered_map<std::string, ResolvedEntry> {};

// The cache exists before buildFromConfig runs, because that function fills it.
LayerModel::LayerModel(const LayerModelConfig& config) : resolvedEntries(std::make_shared<ResolvedEntries>()) {
    buildFromConfig(config);
}

void LayerModel::buildFromConfig(const LayerModelConfig& config) {
    // std::get throws std::bad_variant_access when a setting holds a type other than the one asked
    // for.
    const int64_t layerCount = std::get<int64_t>(config.get("NumberOfLayers"));
    const auto& thicknesses = std::get<std::vector<int64_t>>(config.get("ThicknessPerLayer"));
    const auto& compositions = std::get<std::vector<std::string>>(config.get("ElementsPerLayer"));
    const auto& degrees = std::get<std::vector<int64_t>>(config.get("Parameterization_Degree"));
    const auto& parameterizations = std::get<std::vector<std::string>>(config.get("Parameterization"));
    const auto& useRoughness = std::get<std::vector<bool>>(config.get("UseLayerRoughness"));
    const auto& usePorosity = std::get<std::vector<bool>>(config.get("UseLayerPorosity"));
    // Both lists are kept for buildLayerStack and sampledDepths; they are not checked against the
    // layer count here.
    sublayerCounts = std::get<std::vector<int64_t>>(config.get("N_sublayers"));
    discretizationScaling = std::get<std::vector<std::string>>(config.get("Discretization_scaling"));

    // A negative count fails here with the container's length error.
    layers.resize(static_cast<std::size_t>(layerCount));
    // This is sized in step with layers, so refreshShifts and buildLayerStack can index both with
    // the same j.
    elementParams.resize(static_cast<std::size_t>(layerCount));

    for (std::size_t j = 0; j < layers.size(); ++j) {
        const std::string layerNumber = std::to_string(j + 1);
        LayerParameters& layer = layers[j];
        const double thickness = static_cast<double>(layerEntry(thicknesses, j));
        const bool roughness = layerFlag(useRoughness, j);
        const bool porosity = layerFlag(usePorosity, j);
        // Non-zero markers switch roughness and porosity on for the stack;
        // the values themselves come from the parameters.
        layer.thickness = thickness;
        layer.roughness = roughness ? 0.01 : 0.0;
        // The porosity fraction starts at 0, so buildLayerStack's "porous" test relies on the
        // poreDiameter marker.
        layer.porosityFraction = 0.0;
        layer.poreDiameter = porosity ? 0.01 : 0.0;

        const auto entries = layerEntries(layerEntry(compositions, j), j);
        for (const auto& [entryName, amount] : entries) {
            // The degree is read for every entry, so a short degree list throws even for Constant
            // profiles, which do not use it.
            const int degree = static_cast<int>(layerEntry(degrees, j));
            // For example, entry SiO2 in layer 2 gives label "2_SiO2", with level "Cons_2_SiO2",
            // "Poly_2_SiO2_0" or "Erf_2_SiO2_A".
            const std::string label = layerNumber + "_" + entryName;
            const std::string& kind = layerEntry(parameterizations, j);
            std::unique_ptr<ParameterizationBase> profile;
            std::string amountParameter;
            if (kind == "Constant") {
                profile = std::make_unique<ConstantParameterization>(label);
                amountParameter = "Cons_" + label;
            } else if (kind == "Polynomial") {
                profile = std::make_unique<PolynomialParameterization>(label, degree);
                amountParameter = "Poly_" + label + "_0";
            } else if (kind == "Erf-polynomial") {
                profile = std::make_unique<ErfPolynomialParameterization>(label, degree);
                amountParameter = "Erf_" + label + "_A";
            } else {
                // This check runs only inside the entry loop, so an unknown parameterization goes
                // unreported for a layer with no entries.
                throw LayerModelError("Unknown parameterization: " + kind);
            }
            // The composition amount becomes the profile's starting level.
            profile->setParameter(amountParameter, amount);
            elementParams[j].push_back(ElementParam{std::move(profile), entryName, amountParameter});
        }

        for (const auto& entry : entries) {
            // try_emplace keeps the first resolution of a name shared by several entries or
            // layers. Its argument resolveEntry is still evaluated on every call.
            resolvedEntries->try_emplace(entry.first, resolveEntry(entry.first, SpeciesRegistry::instance()));
        }
        // This is the start composition of the whole layer; buildLayerStack builds each sublayer's
        // elements again from the profiles.
        layer.elements = expandComposition(entries, *resolvedEntries, SpeciesRegistry::instance());

        // A repeated name overwrites both the value and the bounds.
        const auto enter = [this](const std::string& name, double value, double lower, double upper) {
            parameters[name] = value;
            bounds[name] = {lower, upper};
        };
        const auto [lowest, highest] = thicknessParameterBounds(thickness);
        enter(thicknessParameterName(j + 1), thickness, lowest, highest);
        if (roughness) enter("LayerRoughness_" + layerNumber, 0.01, 0.0, 0.1);
        if (porosity) {
            enter("PorosityFraction_" + layerNumber, 0.0, 0.0, 0.5);
            enter("PorosityDiameter_" + layerNumber, 0.01, 0.0, 0.1);
        }

        // When two entries share a coefficient name, the later profile overwrites the value and
        // becomes its owner. bounds.at throws std::out_of_range if a profile holds a parameter
        // without bounds.
        for (const ElementParam& entry : elementParams[j]) {
            ParameterizationBase* profile = entry.parameterization.get();
            for (const auto& [name, value] : profile->params) {
                parameters[name] = value;
                bounds[name] = profile->bounds.at(name);
                parameterOwners[name] = profile;
            }
        }
    }
    // Each profile's start depends on the thicknesses of all layers above it, so shifts are set
    // only once every layer is known.
    refreshShifts();
}

void LayerModel::refreshShifts() {
    // For thicknesses of 100 and 50, layer 1 profiles get start 0 and width 100, and layer 2
    // profiles get start 100 and width 50.
    double depth = 0.0;
    for (std::size_t j = 0; j < layers.size(); ++j) {
        for (ElementParam& entry : elementParams[j]) {
            entry.parameterization->start = depth;
            entry.parameterization->width = layers[j].thickness;
        }
        depth += layers[j].thickness;
    }
}

void LayerModel::setParameters(const std::unordered_map<std::string, double>& values) {
    for (const auto& [name, value] : values) {
        const auto parameter = parameters.find(name);
        if (parameter == parameters.end()) continue;
        // Values are stored as given; roughness and porosity live only in this map, and
        // buildLayerStack reads them from there.
        parameter->second = value;
        const auto owner = parameterOwners.find(name);
        if (owner != parameterOwners.end()) owner->second->setParameter(name, value);
    }
    for (std::size_t j = 0; j < layers.size(); ++j) {
        const auto thickness = parameters.find(thicknessParameterName(j + 1));
        // Thicknesses are read back for every layer, whether or not they changed, so refreshShifts
        // moves the windows of every deeper profile.
        if (thickness != parameters.end()) layers[j].thickness = thickness->second;
    }
    refreshShifts();
}

std::vector<LayerParameters> LayerModel::buildLayerStack(const std::vector<int64_t>& counts) const {
    if (counts.size() != layers.size()) {
        throw LayerModelError("Sublayer counts must match number of layers.");
    }
    const SpeciesRegistry& registry = SpeciesRegistry::instance();
    std::vector<LayerParameters> stack;
    double depthOffset = 0.0;
    for (std::size_t j = 0; j < layers.size(); ++j) {
        const std::string layerNumber = std::to_string(j + 1);
        const LayerParameters& layer = layers[j];
        const double thickness = layer.thickness;
        if (counts[j] < 0) {
            throw LayerModelError("Sublayer count of layer " + layerNumber + " must not be negative.");
        }
        const auto n = static_cast<std::size_t>(counts[j]);

        // A layer with no sublayers adds nothing to the stack, yet depthOffset still grows, so
        // deeper layers keep their absolute depths.
        if (n > 0) {
            const bool logarithmic = j < discretizationScaling.size() && discretizationScaling[j] == "Log";
            const std::vector<double> boundaries = sublayerBoundaries(thickness, n, logarithmic);

            // The value is read from parameters only when the construction marker switched
            // roughness on for this layer.
            const double roughness =
                layer.roughness > 0.0 ? parameterOrZero(parameters, "LayerRoughness_" + layerNumber) : 0.0;
            const bool porous = layer.porosityFraction > 0.0 || layer.poreDiameter > 0.0;
            const double porosityFraction =
                porous ? parameterOrZero(parameters, "PorosityFraction_" + layerNumber) : 0.0;
            const double poreDiameter =
                porous ? parameterOrZero(parameters, "PorosityDiameter_" + layerNumber) : 0.0;

            const std::vector<ElementParam>& entries = elementParams[j];
            for (std::size_t k = 0; k < n; ++k) {
                // The centre is an absolute depth, matching the windows set by refreshShifts. For
                // example, offset 100 with two equal sublayers in a thickness of 50 gives 112.5
                // and 137.5.
                const double centre = (boundaries[k] + boundaries[k + 1]) / 2.0 + depthOffset;
                std::vector<std::pair<std::string, double>> amounts;
                amounts.reserve(entries.size());
                double sum = 0.0;
                for (const ElementParam& entry : entries) {
                    const double amount = entry.parameterization->eval(centre);
                    amounts.emplace_back(entry.element, amount);
                    sum += amount;
                }
                // Negative amounts still count toward sum, and if the sum is not positive the
                // amounts stay raw. expandComposition then drops non-positive shares and
                // normalises again.
                if (sum > 0.0) {
                    for (auto& amount : amounts) amount.second /= sum;
                }
                // Each sublayer repeats the layer's roughness and porosity; its thickness is the
                // gap between adjacent boundaries.
                stack.push_back(LayerParameters{boundaries[k + 1] - boundaries[k], roughness,
                                                porosityFraction, poreDiameter,
                                                expandComposition(amounts, *resolvedEntries, registry)});
            }
        }
        depthOffset += thickness;
    }
    return stack;
}

std::vector<double> LayerModel::sampledDepths(std::size_t layer) const {
    // A missing or non-positive count gives no depths, just as buildLayerStack emits no sublayers
    // for it.
    if (layer >= sublayerCounts.size() || sublayerCounts[layer] <= 0) return {};
    const auto n = static_cast<std::size_t>(sublayerCounts[layer]);
    const bool logarithmic = layer < discretizationScaling.size() && discretizationScaling[layer] == "Log";
    // A thickness of 1 makes the boundaries fractions of the layer, so the centres match
    // buildLayerStack only when it is given the model's own sublayerCounts.
    const std::vector<double> boundaries = sublayerBoundaries(1.0, n, logarithmic);
    std::vector<double> depths(n);
    for (std::size_t k = 0; k < n; ++k) depths[k] = (boundaries[k] + boundaries[k + 1]) / 2.0;
    return depths;
}

ValidationReport checkLayerSpecies(const LayerModelConfig& config) {
    ValidationReport report;
    const SettingValue* value = config.getPtr("ElementsPerLayer");
    const auto* compositions = value == nullptr ? nullptr : std::get_if<std::vector<std::string>>(value);
    // A missing ElementsPerLayer, or one holding another type, gives an empty report.
    if (compositions == nullptr) return report;
    for (std::size_t layer = 0; layer < compositions->size(); ++layer) {
        const std::string where = "Layer " + std::to_string(layer + 1) + ": ";
        // A piece that is no entry is the section's own finding.
        for (const auto& entry : LayerComposition((*compositions)[layer]).entries()) {
            const std::string& name = entry.first;
            try {
                // The checks are tried in order, and only the first that fails is reported for an
                // entry.
                if (const auto refusal = SpeciesFormula::refusal(name)) {
                    report.addError("Layers", "ElementsPerLayer", where + *refusal);
                } else if (const auto unknown = vorn::kernel::unknownComponent(name)) {
                    report.addError("Layers", "ElementsPerLayer", where + "unknown element symbol '" + *unknown + "'.");
                } else if (const auto isotope = vorn::kernel::isotopeWithoutMass(name)) {
                    report.addError("Layers", "ElementsPerLayer",
                                    where + "the element tables hold no mass for the isotope '" + *isotope + "'.");
                }
            } catch (const SpeciesFormulaError& unreadable) {
                report.addError("Layers", "ElementsPerLayer", where + unreadable.what());
            }
        }
    }
    return report;
}

}  // namespace dorvane

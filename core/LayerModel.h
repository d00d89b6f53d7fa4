#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/ValidationReport.h"
#include "core/LayerParameters.h"
#include "core/ParameterizationBase.h"

namespace dorvane {

class LayerModelConfig;

// The fit's picture of a sample: layers with thickness, optional roughness and
// porosity, and per-element depth profiles. Names every sample parameter with
// a start value and bounds, takes new values by name and turns the current
// values into a stack of homogeneous sublayers for a simulator. Each owner
// (method, result store, window) builds its own model; it is never shared
// between threads.
class LayerModel {
public:
    struct ElementParam {
        std::unique_ptr<ParameterizationBase> parameterization;
        std::string element;  // the composition entry as LayerComposition reads its name: Si, SiO2, 13C ...
        // The coefficient the entry's amount in the composition sets: the
        // profile's level (Cons_, Poly_..._0, Erf_..._A).
        std::string amountParameter;
    };

    explicit LayerModel(const LayerModelConfig& config);

    // Unknown names are ignored; bounds are not checked.
    void setParameters(const std::unordered_map<std::string, double>& values);

    // Sublayers of all layers from the surface down; one count per layer.
    std::vector<LayerParameters> buildLayerStack(const std::vector<int64_t>& sublayerCounts) const;

    // The normalised depths (0 = top of the layer, 1 = bottom) at which
    // buildLayerStack samples the profiles of layer `layer` (from 0) with the
    // model's own sublayer counts: the centre of each sublayer.
    std::vector<double> sampledDepths(std::size_t layer) const;

    std::vector<LayerParameters> layers;
    std::vector<std::vector<ElementParam>> elementParams;
    std::vector<int64_t> sublayerCounts;
    std::vector<std::string> discretizationScaling;
    std::unordered_map<std::string, double> parameters;
    std::unordered_map<std::string, std::pair<double, double>> bounds;
    std::unordered_map<std::string, ParameterizationBase*> parameterOwners;

private:
    // The composition names of the layers resolved to their isotopes once,
    // at construction; never changed afterwards.
    struct ResolvedEntries;
    std::shared_ptr<ResolvedEntries> resolvedEntries;

    void buildFromConfig(const LayerModelConfig& config);
    // Gives every profile the depth window of its own layer.
    void refreshShifts();
};

// An error (section Layers, key ElementsPerLayer) for every composition entry
// the simulators cannot read: an element symbol the tables do not hold
// (Ti:0.3,Xq:0.6), or an isotope they list no mass for (Fe-99). The model
// takes such names, and every simulation of the layer would fail. Also for a
// name that reads two ways (H2: hydrogen or deuterium), which the model would
// fit as one of them without a word, and for a formula whose count is beyond
// the range of a number, which the model cannot read at all.
ValidationReport checkLayerSpecies(const LayerModelConfig& config);

}  // namespace dorvane

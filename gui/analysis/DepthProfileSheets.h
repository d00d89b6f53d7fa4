#pragma once

// The depth-profile workbook: one sheet per element or isotope of the layer
// model, one row per finished sample point with its position, the depth of
// every layer boundary and the species' atomic fraction in every layer.

#include "core/ResultEntry.h"
#include "gui/analysis/XlsxSheet.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace dorvane {

class InputConfig;
class LayerModelConfig;

struct ProfileSpecies {
    std::string name;          // sheet species: Si, or an isotope display name ("D", 28Si)
    bool isIsotope = false;
    std::string isotopeLabel;  // registry name of the isotope ("H-2", "C-12"); empty for elements and unknown isotopes
};

// Every element and isotope of ElementsPerLayer once, sorted by name; a
// formula with a count beyond the range of a number names none.
std::vector<ProfileSpecies> collectProfileSpecies(const LayerModelConfig& layers);

// Builds one sheet per species from the Finished rows, in the order of
// Analysis.Sample_list. Returns false with the reason in `error` when no sheet
// can be made.
bool buildDepthProfileSheets(const InputConfig& config, const std::vector<std::pair<std::string, ResultEntry>>& rows,
                             std::vector<XlsxSheet>& sheets, QString* error);

}  // namespace dorvane

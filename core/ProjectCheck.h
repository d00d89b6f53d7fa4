#pragma once

#include "config/Diagnostic.h"
#include "config/ValidationReport.h"

#include <string>
#include <vector>

namespace dorvane {

class InputConfig;

// Everything a project is refused for before any fit. Settings > Save, the
// window's Run and both batch programs take their verdict from it, so that
// what one of them refuses the others refuse too, with the same words.
struct ProjectCheck {
    // What the sections say as a whole (InputConfig::precheck, the layers'
    // species, the beam spread's reach, setup values no beam can mean or a
    // method's simulator fails every point on), the depth profiles the fit
    // may make negative and the layers it may leave without a species, and
    // the settings the optimiser refuses, in this order.
    ValidationReport sections;
    // Once the sections are sound: names in Parameters and in the links that
    // name no parameter of the model, a name listed twice, a link named like
    // a parameter or holding a link (checkParameterNames).
    ValidationReport parameterNames;
    // The model's parameters that neither a row of Parameters nor a link
    // gives a value, in the order a reader counts them: a fit would take a
    // value the user never saw (a beam energy of 2950 keV).
    std::vector<std::string> missingParameters;

    // Any finding, error or warning, refuses the project.
    bool refuses() const;
    // Every finding in one list: the sections', the names', then one error
    // for each missing parameter.
    std::vector<Diagnostic> findings() const;
};

// Checks a project as every door does before a fit. May store the
// corrections precheck makes.
ProjectCheck checkProjectBeforeFit(InputConfig& config);

}  // namespace dorvane

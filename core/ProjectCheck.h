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
    // What the file gave that its sections could not use and that has not
    // been changed since (InputConfig::unusableSettings), what the sections
    // say as a whole (InputConfig::precheck, a value outside its bounds
    // called an error; the layers' species, the beam spread's reach, setup
    // values no beam can mean or a method's simulator fails every point on),
    // the depth profiles the fit may make negative and the layers it may
    // leave without a species, the values of the methods' parser
    // definitions that lie outside their sets, and the settings the
    // optimiser refuses, in this order.
    ValidationReport sections;
    // Once the sections are sound: names in Parameters and in the links that
    // name no parameter of the model, a name listed twice, a link named like
    // a parameter or holding a link (checkParameterNames).
    ValidationReport parameterNames;
    // The model's parameters that neither a row of Parameters nor a link
    // gives a value, in the order a reader counts them: a fit would take a
    // value the user never saw (a beam energy of 2950 keV).
    std::vector<std::string> missingParameters;
    // The links that parameterNames refuses (checkLinkNames), each once, in
    // their order: rebuilding Parameters from the model leaves them as they
    // are.
    std::vector<std::string> linksToChange;

    // An error refuses the project; a warning never does.
    bool refuses() const;
    // Every finding in one list: the sections', the names', then one error
    // for each missing parameter.
    std::vector<Diagnostic> findings() const;
    // What mends the refusal of the fit parameters, one paragraph for each
    // way, in the words every door of the desktop program gives it: rows of
    // Parameters the model lacks or does not have are mended by "Refresh
    // from Config"; links it refuses, which that refresh leaves as they are,
    // are mended in the Parameter Links table, named there. Empty when the
    // names and the rows are sound.
    std::vector<std::string> parameterAdvice() const;
};

// The paragraph of parameterAdvice that sends the user to change `links` in
// the Parameter Links table; empty without links.
std::string linkAdvice(const std::vector<std::string>& links);

// Checks a project as every door does before a fit. May store the
// corrections precheck makes.
ProjectCheck checkProjectBeforeFit(InputConfig& config);

}  // namespace dorvane

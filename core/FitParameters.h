#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/ValidationReport.h"
#include "core/FitParameterLayout.h"

namespace dorvane {

class InputConfig;

// The seven setup parameters every measurement method adds to the fit, in
// their fixed order (particlesSr, calibrationOffset, ... beamSpread).
const std::vector<std::string>& setupParameterNames();

// Every fit parameter of a configuration with its default: the seven setup
// parameters of each measurement method (methods in byte order), then the
// layer model's parameters in byte order. No de-duplication.
std::vector<std::pair<std::string, double>> get_all_parameters(const InputConfig& config);

// What is wrong with the names of one link: it has the name of a parameter
// (results keep values by name), it holds a link (naming the cycle when the
// links hold each other), or it holds a name the model does not have.
struct LinkNameFinding {
    enum class Kind { NamedLikeAParameter, HoldsALink, HoldsAnUnknownName };
    std::string link;
    Kind kind;
    // "Constraint <link>: ..." as checkParameterNames reports it.
    std::string message;
};

// The findings on the links' names, link by link in their order. None of
// them is mended by rebuilding Parameters from the model: the link itself
// must change.
std::vector<LinkNameFinding> checkLinkNames(const InputConfig& config);

// An error for every name in Analysis.Parameters and in the constraints'
// parameter lists that names no parameter of get_all_parameters (a misspelt
// element, the thickness of a layer that does not exist): such a value would
// be fitted and change nothing. Each message names the parameter and the
// known names of its kind; a name a link holds is reported with the link
// only. Also an error for a parameter listed more than once, and one for
// each finding of checkLinkNames. Errors of the layer model propagate.
ValidationReport checkParameterNames(const InputConfig& config);

// Free parameters, bounds, start point and links of a configuration. Throws
// CoreError when nothing is free or checkParameterNames finds an error;
// errors of the layer model propagate.
FitParameterLayout deriveFitParameters(const InputConfig& config);

// The full named parameter set for the free values x: defaults, x in place
// of the free names (or link masters), then every constraint target set to
// master x ratio. Surplus entries of x are ignored.
std::unordered_map<std::string, double> buildFullParameters(const FitParameterLayout& layout,
                                                            const std::vector<double>& x);

// One parameter row: the values of a full set (as buildFullParameters
// returns it) in the order of allParameterNames.
std::vector<double> parameterRow(const FitParameterLayout& layout,
                                 const std::unordered_map<std::string, double>& fullParameters);

}  // namespace dorvane

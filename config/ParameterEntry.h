#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace dorvane {

// One fit parameter of a project.
struct ParameterEntry {
    std::string name;
    double value = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    std::string status;  // "FIXED" or "FREE", any letter case
};

// A parameter's or a link's status in capitals: the project may spell it
// in any letter case.
inline std::string statusInCapitals(const std::string& status) {
    std::string upper = status;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Whether a parameter's or a link's status is FREE.
inline bool isFreeStatus(const std::string& status) { return statusInCapitals(status) == "FREE"; }

// Whether a parameter's or a link's status is FIXED.
inline bool isFixedStatus(const std::string& status) { return statusInCapitals(status) == "FIXED"; }

// The name under which the thickness of layer `layer` (counted from 1) is
// fitted.
inline std::string thicknessParameterName(std::size_t layer) { return "Thickness_" + std::to_string(layer); }

// The bounds the model gives the thickness of a layer configured `thickness`
// thick: from a tenth of it to twice it.
inline std::pair<double, double> thicknessParameterBounds(double thickness) {
    return {0.1 * thickness, 2.0 * thickness};
}

// Whether `name` is the thickness of a layer: "Thickness_" and a layer number
// as thicknessParameterName writes it.
inline bool isThicknessParameterName(const std::string& name) {
    const std::string prefix = "Thickness_";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name[prefix.size()] == '0') return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

// Whether `name` is the concentration a constant profile gives an entry of a
// layer: "Cons_", the layer number, "_" and the entry as the layer lists it.
inline bool isConcentrationParameterName(const std::string& name) {
    const std::string prefix = "Cons_";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name[prefix.size()] == '0') return false;
    std::size_t at = prefix.size();
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
    return at > prefix.size() && at + 1 < name.size() && name[at] == '_';
}

}  // namespace dorvane

/*
 * Gives every parameterisation one way to be evaluated at absolute depths. A depth is mapped into
 * the window from start to start + width, normalised to t in [0, 1], and passed to the subclass's
 * funcImpl. setParameter writes into the existing named-parameter map.
 */
#include "core/ParameterizationBase.h"

#include <cmath>
#include <stdexcept>

#include "core/ParameterizationError.h"

namespace dorvane {

ParameterizationBase::ParameterizationBase(std::string name, int degree)
    : name(std::move(name)), degree(degree) {}

double ParameterizationBase::eval(double depth) const {
    // Outside the window the profile is 0. With start 10 and width 5, depth 12 gives t = 0.4.
    if (start > depth || depth > start + width) return 0.0;
    const double t = (depth - start) / width;
    // Only reachable through rounding at the bottom edge of the window.
    if (t < 0.0 || t > 1.0) {
        throw ParameterizationError("[ParameterizationBase::eval] Normalized coordinate out of bounds.");
    }
    // The absolute value is returned, so a negative profile reads as positive here; valueAt keeps
    // the sign.
    return std::fabs(valueAt(t));
}

double ParameterizationBase::valueAt(double t) const { return funcImpl(t); }

std::vector<double> ParameterizationBase::valuesAt(const std::vector<double>& ts) const { return funcImplEach(ts); }

std::vector<double> ParameterizationBase::funcImplEach(const std::vector<double>& ts) const {
    std::vector<double> values;
    values.reserve(ts.size());
    for (double t : ts) values.push_back(funcImpl(t));
    return values;
}

std::vector<double> ParameterizationBase::eval(const std::vector<double>& depths) const {
    std::vector<double> values;
    values.reserve(depths.size());
    for (double depth : depths) values.push_back(eval(depth));
    return values;
}

void ParameterizationBase::setParameter(const std::string& parameterName, double value) {
    const auto it = params.find(parameterName);
    // Only names already in params can be set. An unknown name throws instead of adding an entry.
    if (it == params.end()) throw std::invalid_argument("Unknown parameter: " + parameterName);
    it->second = value;
}

}  // namespace dorvane

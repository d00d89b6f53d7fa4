#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane {

// A depth profile of one element inside one layer: a function of the
// normalised depth t (0 = top of the layer, 1 = bottom) with named, bounded
// coefficients that a fit can move. The layer model reads and writes the
// members directly.
class ParameterizationBase {
public:
    ParameterizationBase(std::string name, int degree);
    virtual ~ParameterizationBase() = default;

    ParameterizationBase(const ParameterizationBase&) = delete;
    ParameterizationBase& operator=(const ParameterizationBase&) = delete;

    // Profile at an absolute depth: 0 outside [start, start + width], never negative.
    double eval(double depth) const;
    // The profile's own value at the normalised depth t (0 = top of the
    // layer, 1 = bottom), before eval takes its absolute value: what the
    // coefficients say, negative where they make it so.
    double valueAt(double t) const;
    // valueAt of every normalised depth of `ts`, in order, with the
    // coefficients looked up once: a profile judged at the depths of its
    // least values for every candidate of a fit.
    std::vector<double> valuesAt(const std::vector<double>& ts) const;
    std::vector<double> eval(const std::vector<double>& depths) const;
    // The normalised depths at which the profile is judged, ascending: the
    // layer's edges and where the profile turns (a polynomial's from the
    // roots of its derivative), among which its least value in its layer
    // stands, to the precision of a double, and its largest in size (an
    // erf-polynomial's within a step of its grid).
    virtual std::vector<double> judgedDepths() const = 0;
    // The profile's value at one depth as the check of negative profiles
    // judges it.
    struct JudgedValue {
        // The value, at least as precise as valueAt's; valueAt's own where
        // that is no finite number.
        double value = 0.0;
        // How far the value may lie from that of the coefficients the
        // project writes: each is read to the nearest double, within half a
        // unit in its last place, and the value worked out from them rounds
        // again. A value below 0 by no more is 0 up to rounding.
        double rounding = 0.0;
    };
    // The judged value at every normalised depth of `ts`, in order, with
    // the coefficients looked up once.
    virtual std::vector<JudgedValue> judgedValuesAt(const std::vector<double>& ts) const = 0;

    // Bounds are not checked; an unknown name throws std::invalid_argument.
    void setParameter(const std::string& name, double value);

    std::string name;
    int degree;
    double start = 0.0;
    double width = 1.0;
    std::unordered_map<std::string, double> params;
    std::unordered_map<std::string, std::pair<double, double>> bounds;

protected:
    virtual void updateParams() = 0;
    virtual void updateBounds() = 0;
    virtual double funcImpl(double t) const = 0;
    // funcImpl of every t; a form whose coefficients cost a lookup reads
    // them once, and gives every t exactly what funcImpl gives it.
    virtual std::vector<double> funcImplEach(const std::vector<double>& ts) const;
};

}  // namespace dorvane

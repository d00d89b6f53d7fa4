/*
 * Resolves which project entry gives a parameter its values, and reads its starting value and
 * bounds from that entry. reachOf picks a link holding the parameter, else its row. Every accessor
 * reads from the link, scaled by the member's ratio, before it ever looks at the row, and gives 0
 * when neither is set.
 */
#include "core/ParameterReach.h"

#include <algorithm>
#include <cstddef>

namespace dorvane {

namespace {

// A link's number times a member's ratio; a ratio of 0 gives 0 whatever the
// number, an unbounded one included.
double timesRatio(double number, double ratio) { return ratio == 0.0 ? 0.0 : number * ratio; }

}  // namespace

bool ParameterReach::fitted() const {
    if (link != nullptr) return isFreeStatus(link->status);
    return row != nullptr && isFreeStatus(row->status);
}

double ParameterReach::value() const {
    if (link != nullptr) return timesRatio(link->value, ratio);
    return row != nullptr ? row->value : 0.0;
}

double ParameterReach::lowerBound() const {
    if (link != nullptr) return timesRatio(link->lower, ratio);
    return row != nullptr ? row->lower : 0.0;
}

double ParameterReach::upperBound() const {
    if (link != nullptr) return timesRatio(link->upper, ratio);
    return row != nullptr ? row->upper : 0.0;
}

double ParameterReach::lowest() const {
    // A bound on the wrong side of the value still counts. With value 0.5, lower 0.6 and upper
    // 0.4, min and max over all three give a reach from 0.4 to 0.6.
    return fitted() ? std::min({value(), lowerBound(), upperBound()}) : value();
}

double ParameterReach::highest() const {
    return fitted() ? std::max({value(), lowerBound(), upperBound()}) : value();
}

std::string ParameterReach::key() const { return link != nullptr ? "Parameter_constraints" : "Parameters"; }

std::string ParameterReach::described(std::string (*numberText)(double)) const {
    const std::string range = "from " + numberText(lowest()) + " to " + numberText(highest());
    if (link != nullptr) {
        // When the reach is a single number, because the link is not fitted or its bounds equal
        // its value, it is written as that number rather than as a range.
        return "set by the link " + link->name + " to " +
               (fitted() && !held() ? "values " + range : numberText(value()));
    }
    if (fitted() && !held()) return "fitted " + range;
    return (fitted() ? "fitted at " : "FIXED at ") + numberText(value());
}

ParameterReach reachOf(const std::string& name, const std::vector<ParameterEntry>* rows,
                       const std::vector<ParameterConstraint>* links) {
    ParameterReach reach;
    if (links != nullptr) {
        for (const ParameterConstraint& link : *links) {
            // Only positions that have both a member name and a ratio are matched; surplus names
            // or ratios are ignored.
            const std::size_t held = std::min(link.parameters.size(), link.ratios.size());
            for (std::size_t i = 0; i < held; ++i) {
                if (link.parameters[i] != name) continue;
                reach.link = &link;
                // Returning at the first match means an earlier link wins over any later link
                // naming the same parameter.
                reach.ratio = link.ratios[i];
                return reach;
            }
        }
    }
    if (rows != nullptr) {
        for (const ParameterEntry& row : *rows) {
            // No break: a later row with the same name replaces an earlier one.
            if (row.name == name) reach.row = &row;
        }
    }
    return reach;
}

}  // namespace dorvane

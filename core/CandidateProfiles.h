#pragma once

#include "core/LayerModel.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dorvane {

class LayerModelConfig;
class ParameterizationBase;

// The fit's side of the one decision whether a depth profile may be
// negative (negativeProfile): a candidate whose profile is below 0 anywhere
// in its layer is no solution, whatever its chi-square, since the
// simulation would take the profile's absolute value and fit a composition
// nobody wrote. Holds a layer model of its own, built once from the Layers
// section, and judges parameter rows whose values stand in the order of the
// names it was given. Used by the one thread that runs the fit.
class CandidateProfiles {
public:
    // `unmoved`: a row with the values a fit never moves; `moving`: for each
    // column whether the fit moves it. A profile none of whose coefficients
    // moves is judged once, here.
    CandidateProfiles(const LayerModelConfig& layers, const std::vector<std::string>& rowNames,
                      const std::vector<double>& unmoved, const std::vector<bool>& moving);
    CandidateProfiles(const CandidateProfiles&) = delete;
    CandidateProfiles& operator=(const CandidateProfiles&) = delete;

    // Why the row is no solution: its first profile negative in its layer,
    // no finite number or known to no digit there ("Layer 2: the
    // Polynomial profile of Si would be -0.78 at the top of the layer");
    // nothing when no profile is.
    std::optional<std::string> refusal(const std::vector<double>& row);

private:
    struct Coefficient {
        std::size_t column;
        ParameterizationBase* profile;
        std::string name;
    };
    struct Judged {
        std::size_t layer;
        const LayerModel::ElementParam* entry;
    };

    std::optional<std::string> firstNegative(const std::vector<Judged>& profiles) const;

    LayerModel m_model;
    std::vector<std::string> m_forms;  // the profile form of each layer
    std::vector<Coefficient> m_moving;
    std::vector<Judged> m_judged;  // the profiles a fit changes
    std::optional<std::string> m_alwaysNegative;
};

}  // namespace dorvane

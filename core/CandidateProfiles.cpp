/*
 * Judges candidate parameter rows by whether any depth profile of a privately held layer model
 * goes negative. The constructor loads the fixed values once and records which columns move and
 * which profiles own them. It judges right away the profiles that no moving column touches and
 * caches the first refusal among them. refusal then writes a row's moving values into the model
 * and judges only the changed profiles, so each call changes the model and calls must come from
 * one thread.
 */
#include "core/CandidateProfiles.h"

#include "config/LayerModelConfig.h"
#include "core/NegativeProfile.h"

#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace dorvane {

CandidateProfiles::CandidateProfiles(const LayerModelConfig& layers, const std::vector<std::string>& rowNames,
                                     const std::vector<double>& unmoved, const std::vector<bool>& moving)
    : m_model(layers) {
    // A missing or non-list Parameterization leaves m_forms empty, and messages then leave out the
    // form name.
    if (const SettingValue* forms = layers.getPtr("Parameterization")) {
        if (const auto* list = std::get_if<std::vector<std::string>>(forms)) m_forms = *list;
    }
    std::unordered_map<std::string, double> values;
    std::unordered_set<const ParameterizationBase*> changed;
    // Columns beyond either vector's length, and names no profile owns, are skipped; unowned names
    // never reach setParameters.
    for (std::size_t column = 0; column < rowNames.size() && column < unmoved.size(); ++column) {
        const auto owner = m_model.parameterOwners.find(rowNames[column]);
        if (owner == m_model.parameterOwners.end()) continue;
        values[rowNames[column]] = unmoved[column];
        if (column < moving.size() && moving[column]) {
            m_moving.push_back({column, owner->second, rowNames[column]});
            changed.insert(owner->second);
        }
    }
    m_model.setParameters(values);

    std::vector<Judged> held;
    // Each element profile goes to m_judged when a moving coefficient owns it, to be judged per
    // row, and otherwise to held, to be judged once.
    for (std::size_t layer = 0; layer < m_model.elementParams.size(); ++layer) {
        for (const LayerModel::ElementParam& entry : m_model.elementParams[layer]) {
            (changed.count(entry.parameterization.get()) != 0 ? m_judged : held).push_back({layer, &entry});
        }
    }
    // Held profiles never change, so a refusal found here is returned for every row without
    // looking at the row.
    m_alwaysNegative = firstNegative(held);
}

std::optional<std::string> CandidateProfiles::refusal(const std::vector<double>& row) {
    if (m_alwaysNegative) return m_alwaysNegative;
    for (const Coefficient& coefficient : m_moving) {
        // Only moving columns are written; the held values set in the constructor stay in the
        // model between calls.
        if (coefficient.column < row.size()) coefficient.profile->setParameter(coefficient.name, row[coefficient.column]);
    }
    return firstNegative(m_judged);
}

std::optional<std::string> CandidateProfiles::firstNegative(const std::vector<Judged>& profiles) const {
    for (const Judged& profile : profiles) {
        const std::optional<NegativeProfile> negative = negativeProfile(*profile.entry->parameterization);
        if (!negative) continue;
        // The layer index is 0-based but printed 1-based: index 1 prints as "Layer 2".
        const std::string form = profile.layer < m_forms.size() ? m_forms[profile.layer] + " " : std::string();
        return "Layer " + std::to_string(profile.layer + 1) + ": the " + form + "profile of " + profile.entry->element +
               " " + negative->described() + "; " + negative->rule();
    }
    return std::nullopt;
}

}  // namespace dorvane

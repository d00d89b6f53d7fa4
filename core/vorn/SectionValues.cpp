/*
 * Helpers shared by the engine's section classes: typed readers that pull a stored setting out of
 * a section, a normalisation of numbers run at the start of furtherCheck, and a check of particle
 * names against the kernel's tables. Each reader uses std::get, so it throws
 * std::bad_variant_access when the stored value is of another kind than the one asked for.
 * normaliseNumbers rewrites merged in place and reports nested lists; checkParticleName only adds
 * errors to the report.
 */
#include "core/vorn/SectionValues.h"

#include "core/species/SpeciesFormulaError.h"
#include "core/vorn/kernel/Nuclides.h"

#include <variant>

namespace vorn::sectionvalues {

using dorvane::SettingMap;
using dorvane::SettingValue;
using dorvane::ValidationReport;

bool readBool(const dorvane::ConfigBase& section, const char* key) { return std::get<bool>(section.get(key)); }

double readDouble(const dorvane::ConfigBase& section, const char* key) {
    return std::get<double>(section.get(key));
}

std::int64_t readInt64(const dorvane::ConfigBase& section, const char* key) {
    return std::get<std::int64_t>(section.get(key));
}

std::int32_t readInt32(const dorvane::ConfigBase& section, const char* key) {
    // Going through uint32_t keeps the low 32 bits, which are then read as a signed number:
    // 4294967295 becomes -1 and 2147483648 becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(readInt64(section, key)));
}

std::string readString(const dorvane::ConfigBase& section, const char* key) {
    return std::get<std::string>(section.get(key));
}

std::vector<bool> readBoolList(const dorvane::ConfigBase& section, const char* key) {
    return std::get<std::vector<bool>>(section.get(key));
}

std::vector<std::int64_t> readInt64List(const dorvane::ConfigBase& section, const char* key) {
    return std::get<std::vector<std::int64_t>>(section.get(key));
}

std::vector<double> readDoubleList(const dorvane::ConfigBase& section, const char* key) {
    return std::get<std::vector<double>>(section.get(key));
}

std::vector<std::string> readStringList(const dorvane::ConfigBase& section, const char* key) {
    return std::get<std::vector<std::string>>(section.get(key));
}

void normaliseNumbers(const std::string& sectionName, const SettingMap& defaults, ValidationReport& report,
                      SettingMap& merged) {
    for (auto& [key, value] : merged) {
        auto defaultIt = defaults.find(key);
        // Keys without a default are left as they are.
        if (defaultIt == defaults.end()) continue;
        const SettingValue& expected = defaultIt->second;

        if (std::holds_alternative<double>(expected)) {
            // A whole number where a double is expected becomes a double (3 becomes 3.0); any
            // other kind is left for the rule check to report.
            if (const auto* whole = std::get_if<std::int64_t>(&value)) value = static_cast<double>(*whole);
            continue;
        }
        const bool flatNumberList = std::holds_alternative<std::vector<double>>(expected) ||
                                    std::holds_alternative<std::vector<std::int64_t>>(expected);
        // Only flat number lists are handled further; string and boolean lists pass through
        // untouched.
        if (!flatNumberList) continue;
        if (std::holds_alternative<std::vector<std::vector<std::int64_t>>>(value) ||
            std::holds_alternative<std::vector<std::vector<double>>>(value)) {
            // A nested list is reported once, naming the key, and left as it is.
            report.addError(sectionName, key, "Expected a flat list of numbers for key '" + key + "'.");
            continue;
        }
        // Integer lists are widened only when the default is a double list ([1, 2] becomes [1.0,
        // 2.0]); a double list given where integers are expected is kept.
        if (std::holds_alternative<std::vector<double>>(expected)) {
            if (const auto* wholes = std::get_if<std::vector<std::int64_t>>(&value)) {
                value = std::vector<double>(wholes->begin(), wholes->end());
            }
        }
    }
}

void checkParticleName(const std::string& sectionName, const char* key, const std::string& particleName,
                       const std::string& particle, ValidationReport& report) {
    // Outputs of resolveParticle, which needs them for its call; their values are not used
    // afterwards.
    int z = 0;
    double mass = 0.0;
    try {
        // The tests run in order and stop at the first one that fails, so a name gets at most one
        // error: a refused spelling, then an unresolvable name, then an isotope without a
        // tabulated mass.
        if (const auto refusal = kernel::particleNameRefusal(particleName)) {
            report.addError(sectionName, key, *refusal);
        } else if (!kernel::resolveParticle(particleName, z, mass)) {
            report.addError(sectionName, key, "Unknown " + particle + " '" + particleName + "'.");
        } else if (const auto isotope = kernel::particleIsotopeWithoutMass(particleName)) {
            report.addError(sectionName, key, "The element tables hold no mass for the isotope '" + *isotope + "'.");
        }
    } catch (const dorvane::SpeciesFormulaError& unreadable) {
        report.addError(sectionName, key, "Unknown " + particle + ": " + unreadable.what());
    }
}

}  // namespace vorn::sectionvalues

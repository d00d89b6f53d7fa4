/*
 * Builds an optimiser algorithm's settings from the library defaults overlaid with the project's
 * Optimizer.Methods table, and checks those tables. checkOptimizerSettings builds each algorithm's
 * settings through algorithmSettings, hands them to vessik::checkSettings, and turns each refusal
 * into one report error.
 */
#include "core/OptimizerSettings.h"

#include "config/ConfigError.h"
#include "config/InputConfig.h"
#include "platform/vessik/Minimizer.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <variant>

namespace dorvane {

vessik::Settings algorithmSettings(const InputConfig& config, const std::string& algorithm) {
    // Defaults come first, so a key the project leaves out keeps its default, and each override
    // replaces one key.
    vessik::Settings settings = vessik::DefaultSettings().getDefaultSettings(algorithm);
    const SettingValue* methodsValue = config.optimizer.getPtr("Methods");
    const auto* methods = methodsValue == nullptr ? nullptr : std::get_if<std::shared_ptr<SettingTable>>(methodsValue);
    // A missing Methods entry, a Methods entry that is not a table, or a null table leaves the
    // defaults unchanged.
    if (methods == nullptr || *methods == nullptr) return settings;
    auto entry = (*methods)->map.find(algorithm);
    if (entry == (*methods)->map.end()) return settings;
    // std::get throws bad_variant_access when the algorithm's entry is not a table.
    // checkOptimizerSettings skips such entries before it calls here.
    const auto& overrides = std::get<std::shared_ptr<SettingTable>>(entry->second);
    if (overrides == nullptr) return settings;
    // A value of any other alternative of the variant matches none of the branches and is skipped
    // without a word.
    for (const auto& [key, value] : overrides->map) {
        if (const auto* flag = std::get_if<bool>(&value)) {
            settings[key] = *flag;
        } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            // Narrowing would turn 4294967297 into 1 without a word.
            if (*integer < std::numeric_limits<int>::min() || *integer > std::numeric_limits<int>::max()) {
                throw ConfigError("Optimizer.Methods." + algorithm + "." + key + ": " + std::to_string(*integer) +
                                  " is outside the range of the optimizer's integer settings (" +
                                  std::to_string(std::numeric_limits<int>::min()) + " to " +
                                  std::to_string(std::numeric_limits<int>::max()) + ").");
            }
            settings[key] = static_cast<int>(*integer);
        } else if (const auto* real = std::get_if<double>(&value)) {
            settings[key] = *real;
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            settings[key] = *text;
        }
    }
    return settings;
}

ValidationReport checkOptimizerSettings(const InputConfig& config) {
    ValidationReport report;
    const SettingValue* methodsValue = config.optimizer.getPtr("Methods");
    const auto* methods = methodsValue == nullptr ? nullptr : std::get_if<std::shared_ptr<SettingTable>>(methodsValue);
    if (methods == nullptr || *methods == nullptr) return report;
    for (const auto& [algorithm, table] : (*methods)->map) {
        const auto* overrides = std::get_if<std::shared_ptr<SettingTable>>(&table);
        if (overrides == nullptr || *overrides == nullptr) continue;
        vessik::Settings settings;
        try {
            // Building can throw for a name the defaults do not know or for an out-of-range
            // integer, so it is kept apart from the check below.
            settings = algorithmSettings(config, algorithm);
        } catch (const std::exception&) {
            continue;  // an unknown name or an integer beyond range: not the run's rules
        }
        try {
            vessik::checkSettings(algorithm, settings);
        } catch (const std::invalid_argument& refused) {
            // A message that starts with "vessik: " loses those eight characters, and one without
            // that prefix is kept whole. Either way a full stop is appended.
            constexpr std::string_view prefix = "vessik: ";
            std::string message = refused.what();
            if (message.compare(0, prefix.size(), prefix) == 0) message.erase(0, prefix.size());
            report.addError("Optimizer", "Methods." + algorithm, message + ".");
        }
    }
    return report;
}

}  // namespace dorvane

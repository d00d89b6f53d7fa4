#include "core/DummyResultsNote.h"

#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "config/InputConfig.h"
#include "core/IBAMethod.h"

namespace dorvane {

std::string dummyResultsNote(const InputConfig& config) {
    const SettingValue* value = config.iba.getPtr("Methods");
    const auto* methods = value == nullptr ? nullptr : std::get_if<std::shared_ptr<SettingTable>>(value);
    if (methods == nullptr || *methods == nullptr) return {};
    std::string names;
    std::size_t count = 0;
    const std::map<std::string, SettingValue> sorted((*methods)->map.begin(), (*methods)->map.end());
    for (const auto& [name, entry] : sorted) {
        const std::optional<SettingIBAMethod> settings = toSettingIBAMethod(entry);
        if (!settings) continue;
        const auto simulator = settings->map.find("Simulator");
        const auto* kind = simulator == settings->map.end() ? nullptr : std::get_if<std::string>(&simulator->second);
        if (kind == nullptr || *kind != "Dummy") continue;
        names += (names.empty() ? "" : ", ") + name;
        ++count;
    }
    if (count == 0) return {};
    return std::string(count == 1 ? "Method " : "Methods ") + names + (count == 1 ? " simulates" : " simulate") +
           " with the \"Dummy\" simulator, whose spectra are noise around a curve that the layers hardly change: the "
           "fit does not determine the layer values above, which differ from run to run. They show that the program "
           "runs, not what a sample holds; methods of the \"SIMNRA\" simulator fit values that are results (as "
           "examples/simnra does).";
}

}  // namespace dorvane

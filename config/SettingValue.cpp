/*
 * Converts values between SettingValue and MethodSettingValue, and deep-copies values so that
 * tables are never shared. The three deepCopy overloads call each other: a table copies each entry
 * through the SettingValue overload, which in turn copies nested tables and each entry of a method
 * map.
 */
#include "config/SettingValue.h"

#include <type_traits>

namespace dorvane {

SettingValue toSettingValue(const MethodSettingValue& value) {
    // Each alternative held is returned as the SettingValue alternative of the same type.
    return std::visit([](const auto& v) -> SettingValue { return v; }, value);
}

bool toMethodSettingValue(const SettingValue& value, MethodSettingValue& out) {
    return std::visit(
        [&out](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, SettingIBAMethod>) {
                // A method map has no method-side alternative, so out is left untouched.
                return false;
            } else {
                out = v;
                return true;
            }
        },
        value);
}

std::shared_ptr<SettingTable> deepCopy(const std::shared_ptr<SettingTable>& table) {
    if (!table) return nullptr;
    auto copy = std::make_shared<SettingTable>();
    copy->map.reserve(table->map.size());
    for (const auto& [key, value] : table->map) {
        // Each entry is copied through the SettingValue overload, so tables nested at any depth
        // are duplicated too.
        copy->map.emplace(key, deepCopy(value));
    }
    return copy;
}

MethodSettingValue deepCopy(const MethodSettingValue& value) {
    if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(&value)) {
        return deepCopy(*table);
    }
    return value;
}

SettingValue deepCopy(const SettingValue& value) {
    if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(&value)) {
        return deepCopy(*table);
    }
    if (const auto* method = std::get_if<SettingIBAMethod>(&value)) {
        // Copying the map copies only the table pointers, so each entry is then replaced by its
        // own deep copy.
        SettingIBAMethod copy(*method);
        for (auto& entry : copy.map) {
            entry.second = deepCopy(entry.second);
        }
        return copy;
    }
    return value;
}

}  // namespace dorvane

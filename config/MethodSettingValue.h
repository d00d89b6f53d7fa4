#pragma once

#include "config/ParameterConstraint.h"
#include "config/ParameterEntry.h"
#include "config/SelectionMethodEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dorvane {

struct SettingTable;

// The value kinds a measurement method may hold: every kind of SettingValue
// except a method map itself, with the same indices, so a method can never
// nest another method.
using MethodSettingValue = std::variant<
    bool,                                    // 0
    std::int64_t,                            // 1
    double,                                  // 2
    std::string,                             // 3
    std::vector<bool>,                       // 4
    std::vector<std::int64_t>,               // 5
    std::vector<std::vector<std::int64_t>>,  // 6
    std::vector<std::vector<double>>,        // 7
    std::vector<double>,                     // 8
    std::vector<std::string>,                // 9
    std::vector<ParameterEntry>,             // 10
    std::vector<ParameterConstraint>,        // 11
    std::vector<SelectionMethodEntry>,       // 12
    std::shared_ptr<SettingTable>>;          // 13

// The number a method value holds, an integer as a double; nothing for a
// value of another kind.
inline std::optional<double> numberIn(const MethodSettingValue& value) {
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
    return std::nullopt;
}

}  // namespace dorvane

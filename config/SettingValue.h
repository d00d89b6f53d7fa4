#pragma once

#include "config/MethodSettingValue.h"
#include "config/SettingIBAMethod.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace dorvane {

struct SettingTable;

// The value of one setting. The order of the alternatives is relied on by the
// validation rules and the TOML conversion, so it must not change.
using SettingValue = std::variant<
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
    std::shared_ptr<SettingTable>,           // 13
    SettingIBAMethod>;                       // 14

// Index-preserving conversions between the two variants. A SettingValue that
// holds a method map has no method counterpart: toMethodSettingValue then
// returns false and leaves out unchanged.
SettingValue toSettingValue(const MethodSettingValue& value);
bool toMethodSettingValue(const SettingValue& value, MethodSettingValue& out);

// Copies a value and every table reachable from it, so the copy shares no
// mutable state with the original. Null table pointers stay null.
SettingValue deepCopy(const SettingValue& value);
MethodSettingValue deepCopy(const MethodSettingValue& value);
std::shared_ptr<SettingTable> deepCopy(const std::shared_ptr<SettingTable>& table);

}  // namespace dorvane

// The table holds SettingValues itself, so it can only be completed here;
// including it last gives every user of SettingValue the complete table.
#include "config/SettingTable.h"

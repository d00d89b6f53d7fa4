#pragma once

#include <cstdint>
#include <string>

namespace dorvane {

// The kind of value a setting rule expects; stored as a 32-bit integer.
enum class SettingType : std::int32_t {
    Bool = 0,
    Int = 1,
    Float = 2,
    String = 3,
    BoolList = 4,
    IntList = 5,
    FloatList = 6,
    StringList = 7,
    ParameterList = 8,
    ParameterConstraintList = 9,
    SelectionMethodList = 10,
    Table = 11,
};

// The name under which messages print a kind; "unknown" outside the enumeration.
std::string settingTypeName(SettingType type);

}  // namespace dorvane

/*
 * Gives each SettingType the lower-case name that messages print for it, with "unknown" for any
 * other value.
 */
#include "config/SettingType.h"

namespace dorvane {

std::string settingTypeName(SettingType type) {
    switch (type) {
        case SettingType::Bool: return "bool";
        case SettingType::Int: return "int";
        case SettingType::Float: return "float";
        case SettingType::String: return "string";
        case SettingType::BoolList: return "bool list";
        case SettingType::IntList: return "int list";
        case SettingType::FloatList: return "float list";
        case SettingType::StringList: return "string list";
        case SettingType::ParameterList: return "parameter list";
        case SettingType::ParameterConstraintList: return "parameter constraint list";
        case SettingType::SelectionMethodList: return "selection method list";
        case SettingType::Table: return "table";
    }
    // Reached only by a value cast from an integer that matches no enumerator, since the switch
    // returns for all twelve kinds.
    return "unknown";
}

}  // namespace dorvane

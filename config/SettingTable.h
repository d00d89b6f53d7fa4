#pragma once

#include "config/SettingValue.h"

#include <string>
#include <unordered_map>

namespace dorvane {

// A nested table of settings, always held through a shared pointer.
struct SettingTable {
    std::unordered_map<std::string, SettingValue> map;
};

}  // namespace dorvane

#pragma once

#include <map>
#include <string>
#include <variant>

namespace vessik {

// The alternatives keep this index order: bool, int, double, string.
using SettingValue = std::variant<bool, int, double, std::string>;
using Settings = std::map<std::string, SettingValue>;

// The hyper-parameters each algorithm starts from. Callers overlay their own
// values on these maps; the algorithms read every key listed here.
class DefaultSettings {
public:
  // Throws std::invalid_argument for a name that is not one of the twelve
  // algorithms.
  Settings getDefaultSettings(const std::string& algorithm) const;
};

}  // namespace vessik

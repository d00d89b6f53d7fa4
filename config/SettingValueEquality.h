#pragma once

#include "config/SettingValue.h"

namespace dorvane {

// Whether two setting values hold the same alternative with the same
// contents, tables compared entry by entry and numbers bit for bit (so a NaN
// equals itself). The settings dialog uses it to recognise an editor that
// still shows what it was loaded with.
bool sameSettingValue(const SettingValue& a, const SettingValue& b);

}  // namespace dorvane

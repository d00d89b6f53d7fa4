#pragma once

#include "config/SettingValue.h"

namespace dorvane {

// Whether two setting values hold the same alternative with the same
// contents, tables compared entry by entry and numbers bit for bit (so a NaN
// equals itself). A configuration recognises by it a setting that still
// holds what stood in for the file's value, and the settings dialog an
// editor that still shows what it was loaded with.
bool sameSettingValue(const SettingValue& a, const SettingValue& b);

}  // namespace dorvane

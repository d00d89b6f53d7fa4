#include "core/vorn/Config.h"

namespace vorn {

Config::Config() = default;

}  // namespace vorn

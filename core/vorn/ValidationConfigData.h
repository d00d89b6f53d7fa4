#pragma once

namespace vorn {

// Typed snapshot of the validation section.
struct ValidationConfigData {
    bool strict = true;
    bool warnOnFallback = true;
    bool warnOnExtrapolation = true;
};

}  // namespace vorn

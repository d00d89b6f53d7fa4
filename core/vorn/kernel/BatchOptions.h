#pragma once

namespace vorn::kernel {

// Optional tuning of the vector stopping operations; they have nothing to tune yet.
struct BatchOptions {};

}  // namespace vorn::kernel

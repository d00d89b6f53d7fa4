#pragma once

#include <cstdint>
#include <string>

namespace dorvane {

// A count and its noun, the noun in the number the count asks for:
// "1 sample", "0 samples", "2 samples". The plural is given whole, so that a
// phrase can follow the count ("sample waits" / "samples wait").
std::string countedNoun(std::int64_t count, const std::string& singular, const std::string& plural);

}  // namespace dorvane

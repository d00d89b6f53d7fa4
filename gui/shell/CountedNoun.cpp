/*
 * Pairs a count with its noun; only exactly 1 takes the singular.
 */
#include "gui/shell/CountedNoun.h"

namespace dorvane {

std::string countedNoun(std::int64_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace dorvane

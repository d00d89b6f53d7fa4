/*
 * Builds the note printed under fitted values when any method runs the Dummy simulator, naming
 * those methods with singular or plural wording.
 */
#include "core/DummyResultsNote.h"

#include "config/InputConfig.h"
#include "core/IBAMethod.h"

namespace dorvane {

std::string dummyResultsNote(const InputConfig& config) {
    const auto methods = methodsSimulatedBy(config, "Dummy");
    // No Dummy method gives an empty note, so callers print nothing.
    if (methods.empty()) return {};
    std::string names;
    // Joins names with commas; for methods A and B this gives "A, B", since the first name is
    // added while names is still empty.
    for (const auto& method : methods) names += (names.empty() ? "" : ", ") + method.first;
    const bool one = methods.size() == 1;
    return std::string(one ? "Method " : "Methods ") + names + (one ? " simulates" : " simulate") +
           " with the \"Dummy\" simulator, whose spectra are noise around a curve that the layers hardly change: the "
           "fit does not determine the layer values above, which differ from run to run. They show that the program "
           "runs, not what a sample holds; methods of the \"SIMNRA\" simulator fit values that are results (as "
           "examples/simnra does).";
}

}  // namespace dorvane

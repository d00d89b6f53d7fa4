/*
 * Builds the warning about unsaved work and turns the user's answer into whether the step may go
 * on.
 */
#include "gui/shell/UnsavedWork.h"

namespace dorvane {

std::string UnsavedWork::summary(const std::string& projectName) const {
    std::string what;
    if (m_projectEdited) what = "edited settings or sample list";
    // With both kinds unsaved, the list reads "edited settings or sample list, fit results".
    if (m_resultsUnsaved) what += (what.empty() ? "" : ", ") + std::string("fit results");
    return "The project \"" + projectName + "\" has changes that are not saved: " + what + ".";
}

bool mayDropUnsavedWork(UnsavedChoice choice, const std::function<bool()>& save) {
    switch (choice) {
    case UnsavedChoice::Save:
        return save();
    case UnsavedChoice::Discard:
        return true;
    case UnsavedChoice::Cancel:
        break;
    }
    return false;
}

}  // namespace dorvane

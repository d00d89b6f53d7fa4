#pragma once

#include <functional>
#include <string>

namespace dorvane {

// What of the open project is not in its own file yet: edits of the
// configuration or the sample list, and fit results stored since the project
// was opened or last saved (a result project or an autosave is a copy, not
// the project). Opening another project, Clear Project and quitting would
// drop it, so they ask first.
class UnsavedWork {
public:
    UnsavedWork(bool projectEdited, bool resultsUnsaved)
        : m_projectEdited(projectEdited), m_resultsUnsaved(resultsUnsaved) {}

    bool any() const { return m_projectEdited || m_resultsUnsaved; }

    // The sentence that tells the user what would be lost, such as
    // The project "map.dorv" has changes that are not saved: fit results.
    std::string summary(const std::string& projectName) const;

private:
    bool m_projectEdited;
    bool m_resultsUnsaved;
};

// The user's answer to the question about unsaved work.
enum class UnsavedChoice { Save, Discard, Cancel };

// Whether the step that would drop unsaved work may go on. Save goes on only
// when `save` reports that the project was written: a save that failed or was
// cancelled keeps everything as it was.
bool mayDropUnsavedWork(UnsavedChoice choice, const std::function<bool()>& save);

}  // namespace dorvane

#pragma once

#include <string>
#include <vector>

namespace dorvane {

// The desktop program's preferences, kept in "config_gui.toml" in the user's
// configuration folder. Copyable by value: main loads one before any Qt object
// exists, the main window keeps its own copy and saves copies of it.
// The viewer exclusion fields at the end live for one program run only and
// never reach the file.
struct ApplicationSettings {
    bool finishFit = true;
    bool darkMode = true;
    bool depthInNm = false;
    bool showCountGrid = true;
    bool showChannelGrid = true;
    bool showDepthGrid = true;
    bool showConcentrationGrid = true;
    bool showElementSpectra = true;
    bool checkBox_edp = false;
    bool checkBox_spectrum = false;
    bool liveHeatmap = true;
    double scalingFactor = 1.0;
    std::string lastFolder;
    std::string lastOpenFolder;
    std::string lastSaveFolder;
    std::vector<std::string> recentProjects;  // most recent first
    std::string lastProject;
    std::vector<int> Central_horizontal_ratio{3, 5, 2};
    std::vector<int> leftPane_ratio{1, 1};
    std::vector<int> centralPane_ratio{1, 1};
    std::vector<int> rightPane_ratio{2, 5};
    bool needRefresh = true;
    std::string iconFolder;
    std::string viewer_interpolation = "Linear";
    int viewer_gridSize = 0;

    std::string viewerExclusionVariable;
    std::string viewerExclusionMethod = "min";
    double viewerExclusionThreshold = 0.0;
    std::vector<std::string> viewerExcludedPoints;

    // The range the scale dialog accepts; a stored factor above 0 is kept in it.
    static constexpr double kMinScalingFactor = 0.5;
    static constexpr double kMaxScalingFactor = 4.0;

    // Reads the file over the current values. False when there is no file or
    // it could not be read or parsed, with the reason in `failureReason` when
    // given (none for a missing file); fields read before a failure keep
    // their new values, and a file that does not parse changes nothing.
    bool load(std::string* failureReason = nullptr);
    // Writes every stored field; the file is replaced only by a completely
    // written one. False on failure, with the reason in `failureReason` when
    // given.
    bool save(std::string* failureReason = nullptr) const;
    // UTF-8 path of the file; creates its folder. Throws std::runtime_error
    // when no folder can be found or made.
    static std::string filePath();
    // UTF-8 path of the folder that holds the file and the program's other
    // per-user files; creates it. Throws as filePath does.
    static std::string folder();
};

}  // namespace dorvane

/*
 * Holds the fixed colours, style sheets, tool-button names and icon files of the dark and light
 * themes. themeColours is the one colour table; themeColour looks up a role in it, and the
 * view-selector style sheet reads it through themeColour and rgbColourName. disabledTextColour,
 * the tool-button style sheet, the plot colours and the name and icon lists are literals of their
 * own.
 */
#include "gui/shell/ThemePalette.h"

#include <stdexcept>

namespace dorvane {

const std::vector<ThemeColour>& themeColours() {
    // Built once on first call and kept for the program's life, so callers may hold the reference;
    // 19 all-groups entries, one per role, then 5 for the disabled group.
    static const std::vector<ThemeColour> colours = {
        {ThemeRole::Window, false, "#1e1e1e", "#f5f3ef"},
        {ThemeRole::WindowText, false, "#f0ebebff", "#000000"},
        {ThemeRole::Base, false, "#2d2d2d", "#fffdf9"},
        {ThemeRole::AlternateBase, false, "#f8f8f8ff", "#f7f4ef"},
        {ThemeRole::ToolTipBase, false, "#3c3c3c", "#f4f0e8"},
        {ThemeRole::ToolTipText, false, "#d4d4d4", "#000000"},
        {ThemeRole::Text, false, "#f0ebebff", "#000000"},
        {ThemeRole::Button, false, "#3c3c3c", "#f7efefff"},
        {ThemeRole::ButtonText, false, "#ffffff", "#000000"},
        {ThemeRole::BrightText, false, "#70788c", "#ffffff"},
        {ThemeRole::Highlight, false, "#6f7789", "#bdbdbd"},
        {ThemeRole::HighlightedText, false, "#ffffff", "#000000"},
        {ThemeRole::Light, false, "#2a2a2a", "#f9f9f9"},
        {ThemeRole::Midlight, false, "#323232", "#eeeeee"},
        {ThemeRole::Mid, false, "#404040", "#d0d0d0"},
        {ThemeRole::Dark, false, "#5a5a5a", "#a8a8a8"},
        {ThemeRole::Shadow, false, "#000000", "#707070"},
        {ThemeRole::Link, false, "#8ab4f8", "#555555"},
        {ThemeRole::LinkVisited, false, "#8ab4f8", "#555555"},
        {ThemeRole::WindowText, true, "#8a8a8a", "#8c8c8c"},
        {ThemeRole::Text, true, "#8a8a8a", "#8c8c8c"},
        {ThemeRole::ButtonText, true, "#8a8a8a", "#8c8c8c"},
        {ThemeRole::Base, true, "#2d2d2d", "#fffdf9"},
        {ThemeRole::Button, true, "#2a2a2a", "#e4e4e4"},
    };
    return colours;
}

std::string themeColour(ThemeRole role, bool dark) {
    for (const ThemeColour& colour : themeColours()) {
        // Disabled-group entries are skipped, so a role that has one, such as Text, still gives
        // its all-groups colour.
        if (colour.role == role && !colour.disabledGroup) return dark ? colour.dark : colour.light;
    }
    // Reached only for a role without an all-groups entry; each of the 19 roles has one in the
    // table.
    throw std::logic_error("theme colour missing for a palette role");
}

std::string disabledTextColour(bool dark) {
    // The same pair as the table's disabled text entries, written out again here.
    return dark ? "#8a8a8a" : "#8c8c8c";
}

std::string rgbColourName(const std::string& colourName) {
    // #AARRGGBB: the alpha pair comes first.
    if (colourName.size() == 9 && colourName[0] == '#') return "#" + colourName.substr(3);
    return colourName;
}

std::string viewSelectorStyleSheet(bool dark) {
    // Both colours go through rgbColourName because the dark WindowText name carries alpha in nine
    // characters.
    return "QComboBox, QComboBox QAbstractItemView { background: " + rgbColourName(themeColour(ThemeRole::Window, dark)) +
           "; color: " + rgbColourName(themeColour(ThemeRole::WindowText, dark)) + "; }";
}

std::string toolButtonStyleSheet(bool dark) {
    // Only the disabled colour depends on the theme; the hover and pressed shades are the same in
    // both.
    return "QToolButton {  background: transparent;  border: none;  padding: 2px;}"
           "QToolButton:hover {  background-color: rgba(100,100,100,70);}"
           "QToolButton:pressed {  background-color: rgba(100,100,100,100);  padding-left: 3px;  padding-top: 3px;}"
           "QToolButton:disabled {  color: " +
           disabledTextColour(dark) + ";}";
}

std::array<int, 3> plotBackground(bool dark) {
    return dark ? std::array<int, 3>{45, 45, 45} : std::array<int, 3>{230, 230, 235};
}

std::array<int, 3> plotText(bool dark) {
    return dark ? std::array<int, 3>{255, 255, 255} : std::array<int, 3>{0, 0, 0};
}

const std::vector<const char*>& toolButtonNames() {
    // Ten object names, each of which also shows an icon in the list below.
    static const std::vector<const char*> names = {
        "pushButton_stop", "pushButton_start", "pushButton_spectrum", "pushButton_fitStatus", "button_open",
        "button_save",     "button_refresh",   "pushButton_live",     "button_Settings",      "button_viewer_settings",
    };
    return names;
}

const std::vector<IconAssignment>& iconAssignments() {
    // One icon file can serve several objects, a tool button and its menu actions; app.ico serves
    // only the About action.
    static const std::vector<IconAssignment> icons = {
        {"spectrum.png", {"pushButton_spectrum", "actionCalculate_Spectrum"}},
        {"status.png", {"pushButton_fitStatus"}},
        {"run.png", {"pushButton_start", "actionRun_Analysis"}},
        {"abort.png", {"pushButton_stop", "actionAbort_Analysis"}},
        {"open.png", {"button_open", "actionOpen_File"}},
        {"save.png", {"button_save", "actionSave", "actionSave_project_as"}},
        {"calcSett.png", {"button_Settings", "actionDorvane_Settings"}},
        {"refresh.png", {"button_refresh", "actionClear_Project"}},
        {"live.png", {"pushButton_live", "actionLive_Analysis"}},
        {"viewerSett.png", {"button_viewer_settings", "actionViewer_Settings"}},
        {"app.ico", {"actionAbout"}},
    };
    return icons;
}

}  // namespace dorvane

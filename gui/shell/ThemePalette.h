#pragma once

#include <array>
#include <string>
#include <vector>

namespace dorvane {

// The palette roles the themes set; they map one to one onto Qt's roles.
enum class ThemeRole {
    Window,
    WindowText,
    Base,
    AlternateBase,
    ToolTipBase,
    ToolTipText,
    Text,
    Button,
    ButtonText,
    BrightText,
    Highlight,
    HighlightedText,
    Light,
    Midlight,
    Mid,
    Dark,
    Shadow,
    Link,
    LinkVisited,
};

// One colour of the dark and the light theme. Colours are Qt colour names; a
// nine-character name is #AARRGGBB, alpha first.
struct ThemeColour {
    ThemeRole role;
    bool disabledGroup;  // false: every colour group; true: only the disabled group
    const char* dark;
    const char* light;
};

// Every colour of the two themes; the disabled-group entries follow the
// entries for all groups, so applying them in order overrides them.
const std::vector<ThemeColour>& themeColours();

// The colour of a role for all groups in the given theme.
std::string themeColour(ThemeRole role, bool dark);

// Text colour of disabled widgets.
std::string disabledTextColour(bool dark);

// "#rrggbb" of a Qt colour name, alpha dropped ("#f0ebebff" gives "#ebebff").
std::string rgbColourName(const std::string& colourName);

// Style sheet of the right-panel view selector: the theme's window colours.
std::string viewSelectorStyleSheet(bool dark);

// Style sheet of the tool buttons of the left tool bar.
std::string toolButtonStyleSheet(bool dark);

// Plot colours of the themes as red, green, blue.
std::array<int, 3> plotBackground(bool dark);
std::array<int, 3> plotText(bool dark);
constexpr std::array<int, 3> hiddenCurveTitleColour{140, 140, 140};

// Tool buttons that get the tool-bar style sheet.
const std::vector<const char*>& toolButtonNames();

// Icon files of the icon folder and the form objects that show them.
struct IconAssignment {
    const char* file;
    std::vector<const char*> objects;
};
const std::vector<IconAssignment>& iconAssignments();

}  // namespace dorvane

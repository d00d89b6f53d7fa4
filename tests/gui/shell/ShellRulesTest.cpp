/*
 * Checks the shell's small rules: how the recent-project list is kept, how splitter sizes come
 * from stored ratios or size hints, and the theme's style sheets.
 */
#include "gui/shell/RecentProjectList.h"
#include "gui/shell/SplitterRatios.h"
#include "gui/shell/ThemePalette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvane {
namespace {

// A pushed path goes first and replaces an entry equal to it apart from ASCII case; two entries
// plus ten pushes make twelve before trimming to maxRecentProjects, so both older entries fall
// off.
TEST(RecentProjects, NewestFirstWithoutCaseDuplicatesAndAtMostTen) {
    std::vector<std::string> recent = {"/p/A.dorv", "/p/b.dorv"};
    pushRecentProject(recent, "/p/a.DORV");
    EXPECT_EQ(recent, (std::vector<std::string>{"/p/a.DORV", "/p/b.dorv"}));

    for (int i = 0; i < 10; ++i) pushRecentProject(recent, "/q/" + std::to_string(i) + ".dorv");
    ASSERT_EQ(recent.size(), maxRecentProjects);
    EXPECT_EQ(recent.front(), "/q/9.dorv");
    EXPECT_EQ(recent.back(), "/q/0.dorv");  // the two oldest were pushed out
}

// Ä and ä are not folded, so both paths stay; /P and /p differ only in an ASCII letter, so the
// newer path replaces its match.
TEST(RecentProjects, OnlyAsciiLettersFold) {
    std::vector<std::string> recent = {"/p/Ärger.dorv"};
    pushRecentProject(recent, "/p/ärger.dorv");
    EXPECT_EQ(recent.size(), 2u);
    pushRecentProject(recent, "/P/ärger.dorv");
    EXPECT_EQ(recent, (std::vector<std::string>{"/P/ärger.dorv", "/p/Ärger.dorv"}));
}

struct SplitterCase {
    std::vector<double> ratios;
    std::vector<int> hints;
    std::vector<int> sizes;
};

// Sizes are shares of 1000: with one ratio per child, 3, 5 and 2 sum to 10 and give 300, 500 and
// 200; otherwise the size hints are shared out the same way, so hints of 100, 300 and 100 give
// 200, 600 and 200.
TEST(SplitterSizes, FromRatiosWhenOnePerChildElseFromSizeHints) {
    const std::vector<SplitterCase> cases = {
        {{1, 1, 1}, {10, 10, 10}, {333, 333, 333}},
        {{3, 5, 2}, {1, 1, 1}, {300, 500, 200}},
        {{0, 0}, {50, 50}, {0, 0}},                 // a zero sum counts as 1
        {{2, 5}, {100, 300, 100}, {200, 600, 200}},  // two ratios for three children
        {{}, {0, 0}, {0, 0}},
    };
    for (const SplitterCase& c : cases) EXPECT_EQ(splitterSizes(c.ratios, c.hints), c.sizes);
}

TEST(SplitterSizes, StoredAsPermille) {
    EXPECT_EQ(toPermilleRatios({200, 600, 200}), (std::vector<int>{200, 600, 200}));
    // Thirds truncate to 333 each, so the stored ratios need not sum to 1000.
    EXPECT_EQ(toPermilleRatios({1, 1, 1}), (std::vector<int>{333, 333, 333}));
    EXPECT_EQ(toPermilleRatios({0, 0}), (std::vector<int>{0, 0}));
    EXPECT_TRUE(toPermilleRatios({}).empty());
}

TEST(Theme, SelectorStyleDropsTheAlphaOfTheTextColour) {
    EXPECT_EQ(viewSelectorStyleSheet(true),
              "QComboBox, QComboBox QAbstractItemView { background: #1e1e1e; color: #ebebff; }");
    EXPECT_EQ(viewSelectorStyleSheet(false),
              "QComboBox, QComboBox QAbstractItemView { background: #f5f3ef; color: #000000; }");
}

TEST(Theme, ToolButtonsShowDisabledTextInTheThemeColour) {
    const std::string dark = toolButtonStyleSheet(true);
    EXPECT_NE(dark.find("QToolButton:disabled {  color: #8a8a8a;}"), std::string::npos);
    EXPECT_NE(toolButtonStyleSheet(false).find("color: #8c8c8c;"), std::string::npos);
    EXPECT_EQ(toolButtonNames().size(), 10u);
}

}  // namespace
}  // namespace dorvane

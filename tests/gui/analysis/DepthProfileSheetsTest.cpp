/*
 * Tests that the species in a project's layer compositions are collected once each and sorted, and
 * that buildDepthProfileSheets turns finished fit results into one spreadsheet sheet per species.
 * Each test parses a small two-layer TOML project into an InputConfig through loadLayers, then
 * builds ResultEntry rows with finished. The rows are paired with sample names and passed to the
 * builder together with the config. The builder's output is checked cell by cell, and when it
 * refuses, its error text and the emptied sheet list are checked.
 */
#include "gui/analysis/DepthProfileSheets.h"

#include "config/InputConfig.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <cmath>
#include <limits>
#include <string>

using dorvane::FitStatus;
using dorvane::ResultEntry;

namespace {

// A project of two constant layers (1000 and 5000e15 at/cm2) over the given compositions.
void loadLayers(dorvane::InputConfig& config, const std::string& compositions, const std::string& samples = "[\"p1\", \"p2\", \"p3\"]") {
    // Both layers are constant with one sublayer each, so each layer contributes exactly one depth
    // and one concentration column; only the compositions and the Analysis sample list vary
    // between tests.
    const std::string text = "[Layers]\nNumberOfLayers = 2\nThicknessPerLayer = [1000, 5000]\nElementsPerLayer = " +
                             compositions +
                             "\nN_sublayers = [1, 1]\nDiscretization_scaling = [\"Linear\", \"Linear\"]\n"
                             "Parameterization = [\"Constant\", \"Constant\"]\nParameterization_Degree = [0, 0]\n"
                             "UseLayerRoughness = [false, false]\nUseLayerPorosity = [false, false]\n"
                             "[Analysis]\nSample_list = " +
                             samples + "\n";
    dorvane::ValidationReport report;
    config.parseTable(toml::parse(text), report, true);
    // An ASSERT inside a void helper returns only from the helper, so the calling test records the
    // failure and goes on with whatever config was loaded.
    ASSERT_FALSE(report.hasErrors()) << text;
}

// Parameters are keyed by fitted names; a Thickness_1 entry replaces the first layer's configured
// thickness in the depths the sheets report.
ResultEntry finished(double x, double y, std::unordered_map<std::string, double> parameters = {}) {
    ResultEntry entry;
    entry.status = FitStatus::Finished;
    entry.x = x;
    entry.y = y;
    entry.parameters = std::move(parameters);
    return entry;
}

std::vector<std::string> names(const std::vector<dorvane::ProfileSpecies>& species) {
    std::vector<std::string> result;
    // Isotope species get a bar and their label appended even when the label is empty, which is
    // how the unknown-isotope case below reads as 99Xx|.
    for (const auto& s : species) result.push_back(s.name + (s.isIsotope ? "|" + s.isotopeLabel : ""));
    return result;
}

}  // namespace

TEST(ProfileSpecies, ComeOnceSortedWithTheirIsotopeLabels) {
    struct Case {
        std::string compositions;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {R"(["Si:0.5, O:0.5", "SiO2:1"])", {"O", "Si"}},
        {R"(["D:0.2,Si:0.8", "d:1"])", {"D|H-2", "Si"}},
        {R"(["C-12:0.5,12C:0.5", "T:1"])", {"12C|C-12", "T|H-3"}},
        // Deuterium and tritium written as registry names are the same species as D and T.
        {R"(["H-2:0.5,Si:0.5", "D:1"])", {"D|H-2", "Si"}},
        {R"(["D:0.5,H-2:0.5", "H-3:0.5,T:0.5"])", {"D|H-2", "T|H-3"}},
        // An isotope the species tables do not know keeps an empty label; an unknown element is left out.
        {R"(["Xx-99:0.5,Si:0.5", "Qq:1"])", {"99Xx|", "Si"}},
        // So is a formula with a count beyond the range of a number.
        {"[\"Ti:0.3,O" + std::string(400, '9') + ":0.6\", \"Si:1\"]", {"Si", "Ti"}},
    };
    for (const auto& c : cases) {
        dorvane::InputConfig config;
        // A fresh config per case keeps species from one composition string out of the next.
        loadLayers(config, c.compositions);
        EXPECT_EQ(names(dorvane::collectProfileSpecies(config.layers)), c.expected) << c.compositions;
    }
}

TEST(DepthProfileSheets, OneSheetPerSpeciesWithDepthsAndFractions) {
    dorvane::InputConfig config;
    loadLayers(config, R"(["Si:0.5, O:0.5", "Si:1"])");
    ResultEntry aborted = finished(0, 0);
    aborted.status = FitStatus::Aborted;
    // The rows arrive out of sample-list order and include entries the sheets must drop, so both
    // the ordering and the filtering are checked.
    const std::vector<std::pair<std::string, ResultEntry>> rows{
        {"p2", finished(2.0, 3.0, {{"Thickness_1", 400.0}})},
        {"p1", finished(std::numeric_limits<double>::quiet_NaN(), 1.0)},
        {"p3", aborted},
        {"elsewhere", finished(9, 9)},  // not in the sample list
    };
    std::vector<dorvane::XlsxSheet> sheets;
    QString error;
    ASSERT_TRUE(dorvane::buildDepthProfileSheets(config, rows, sheets, &error)) << error.toStdString();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, QString("O"));
    EXPECT_EQ(sheets[1].name, QString("Si"));

    const auto& silicon = sheets[1].rows;
    ASSERT_EQ(silicon.size(), 3u);  // header, p1, p2 in sample-list order
    const std::vector<QVariant> header{QString("Sample"), QString("X"), QString("Z"), QString("Depth_1"),
                                       QString("Depth_2"),  QString("Conc_1"), QString("Conc_2")};
    EXPECT_EQ(silicon[0], header);
    // Depth_n is the running bottom of layer n (1000, then 1000 + 5000 = 6000), and a NaN X is
    // written as an empty cell rather than a number.
    EXPECT_EQ(silicon[1], (std::vector<QVariant>{QString("p1"), QVariant(), 1.0, 1000.0, 6000.0, 0.5, 1.0}));
    // With Thickness_1 overridden to 400, the depths become 400 and 400 + 5000 = 5400, while the
    // fractions stay those of the compositions.
    EXPECT_EQ(silicon[2], (std::vector<QVariant>{QString("p2"), 2.0, 3.0, 400.0, 5400.0, 0.5, 1.0}));
    // Oxygen occurs only in the first layer, and is 0 in the second.
    EXPECT_EQ(sheets[0].rows[1], (std::vector<QVariant>{QString("p1"), QVariant(), 1.0, 1000.0, 6000.0, 0.5, 0.0}));
}

TEST(DepthProfileSheets, IsotopeSharesComeFromTheIsotopeRecords) {
    dorvane::InputConfig config;
    std::vector<dorvane::XlsxSheet> sheets;
    // The deuterium sheet adds the D entry and hydrogen's natural H-2 share.
    loadLayers(config, R"(["H:0.5, D:0.5", "Si:1"])", R"(["p1"])");
    ASSERT_TRUE(dorvane::buildDepthProfileSheets(config, {{"p1", finished(0, 0)}}, sheets, nullptr));
    // Both D and H get sheets, and the D sheet's fraction is more than its own 0.5 entry.
    ASSERT_EQ(sheets.size(), 3u);  // D, H, Si
    EXPECT_EQ(sheets[0].name, QString("D"));
    // Column 5 is Conc_1, the first layer's share, after Sample, X, Z, Depth_1 and Depth_2.
    const double deuterium = sheets[0].rows[1][5].toDouble();
    EXPECT_GT(deuterium, 0.5);  // the D entry itself plus hydrogen's natural share
    EXPECT_LT(deuterium, 0.5001);
    // The isotope contribution is folded into the same Conc columns; it adds no column of its own.
    EXPECT_EQ(sheets[0].rows[1].size(), 7u);
}

// Each refusal must return false, set the exact message and leave the output empty. The cases
// cover an empty sample list, compositions with no known element, and no result rows at all.
TEST(DepthProfileSheets, RefusalsNameTheirReason) {
    struct Case {
        const char* compositions;
        const char* samples;
        bool withRows;
        const char* error;
    };
    const Case cases[] = {
        {R"(["Si:1", "O:1"])", "[]", true, "Analysis.Sample_list is missing or empty."},
        {R"(["Qq:1", "Zz:1"])", R"(["p1"])", true, "No elements found in ElementsPerLayer."},
        {R"(["Si:1", "O:1"])", R"(["p1"])", false, "No depth profiles are available."},
    };
    for (const auto& c : cases) {
        dorvane::InputConfig config;
        loadLayers(config, c.compositions, c.samples);
        // Pre-filled with a stale sheet so the test shows a refusal clears the output instead of
        // leaving earlier content.
        std::vector<dorvane::XlsxSheet> sheets{{"stale", {}}};
        QString error;
        std::vector<std::pair<std::string, ResultEntry>> rows;
        if (c.withRows) rows.push_back({"p1", finished(0, 0)});
        EXPECT_FALSE(dorvane::buildDepthProfileSheets(config, rows, sheets, &error));
        EXPECT_EQ(error, QString(c.error));
        EXPECT_TRUE(sheets.empty());
    }
}

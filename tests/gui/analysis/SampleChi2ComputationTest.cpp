/*
 * Checks that sampleEvaluationParameters builds its values in layers: layer defaults first, then
 * configured parameters, then stored values, then constraint links. It also checks that
 * computeSampleChi2 refuses sample names that would leave their folder, and that it writes no file
 * when it does. Both tests start from the single constant layer that setLayers sets up.
 */
#include "gui/analysis/SampleChi2Computation.h"

#include "config/InputConfig.h"
#include "config/ValidationReport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using dorvane::InputConfig;
using dorvane::SettingValue;
using NamedValues = std::vector<std::pair<std::string, double>>;

// One constant layer (Thickness_1, Cons_1_O, Cons_1_Si), no methods.
void setLayers(InputConfig& config) {
    config.layers.set({{"NumberOfLayers", SettingValue{int64_t{1}}},
                       {"ThicknessPerLayer", SettingValue{std::vector<int64_t>{1000}}},
                       {"ElementsPerLayer", SettingValue{std::vector<std::string>{"Si:0.4,O:0.6"}}},
                       {"Parameterization", SettingValue{std::vector<std::string>{"Constant"}}}},
                      false);
}

TEST(SampleEvaluationParameters, LayerDefaultsThenConfiguredThenStoredThenConstraints) {
    InputConfig config;
    setLayers(config);
    // Link: Cons_1_Si = 2 x L, Cons_1_O = 3 x L.
    dorvane::ParameterConstraint link{"L", {"Cons_1_Si", "Cons_1_O"}, {2.0, 3.0}, 0.1, 0, 1, "FREE"};
    const dorvane::ValidationReport report = config.analysis.set({{"Parameters", SettingValue{std::vector<dorvane::ParameterEntry>{
                                            {"Thickness_1", 800, 0, 2000, "FREE"}}}},
                         {"Parameter_constraints", SettingValue{std::vector<dorvane::ParameterConstraint>{link}}}},
                        false);
    ASSERT_FALSE(report.hasErrors());
    // With nothing stored, the link's factor is the constraint's 0.1, so Cons_1_Si = 2 x 0.1 = 0.2
    // and Cons_1_O = 3 x 0.1 = 0.3. Thickness_1 takes its configured 800 and not the layer's 1000.
    EXPECT_EQ(dorvane::sampleEvaluationParameters(config, {}),
              (NamedValues{{"Cons_1_O", 3.0 * 0.1}, {"Cons_1_Si", 2.0 * 0.1}, {"Thickness_1", 800.0}}));
    // A stored value of the constraint's own name is its factor, and is not passed on.
    EXPECT_EQ(dorvane::sampleEvaluationParameters(config, {{"L", 0.2}, {"Thickness_1", 900.0}}),
              (NamedValues{{"Cons_1_O", 3.0 * 0.2}, {"Cons_1_Si", 2.0 * 0.2}, {"Thickness_1", 900.0}}));
}

TEST(ComputeSampleChi2, ASampleNameThatWouldLeaveItsFolderFailsAndWritesNothing) {
    QTemporaryDir scratch;
    const QString folder = scratch.path() + "/states";
    ASSERT_TRUE(QDir().mkpath(folder + "/a"));
    InputConfig config;
    setLayers(config);
    // Three refused shapes: one name climbs out with "..", one reaches into the existing subfolder
    // "a", and one is empty.
    for (const std::string name : {"../x", "a/b", ""}) {
        const dorvane::SampleChi2Outcome outcome =
            dorvane::computeSampleChi2(config, name, {}, false, folder.toStdString());
        EXPECT_FALSE(outcome.ok) << name;
        EXPECT_NE(outcome.error.find("refused"), std::string::npos) << outcome.error;
    }
    // Both the states folder's parent and the subfolder a name like "a/b" would target must stay
    // free of files.
    EXPECT_TRUE(QDir(scratch.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(folder + "/a").entryList(QDir::Files).isEmpty());
}

}  // namespace

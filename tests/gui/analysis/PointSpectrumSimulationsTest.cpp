#include "gui/analysis/PointSpectrumSimulations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace dorvane {
namespace {

ResultEntry entryOf(FitStatus status, std::unordered_map<std::string, double> parameters) {
    ResultEntry entry;
    entry.status = status;
    entry.chi2 = 1.5;
    entry.parameters = std::move(parameters);
    return entry;
}

// Only a finished fit's finite values are simulated; how the entry came to
// the store (its sequence) does not count.
TEST(PointSpectrumSimulationsTest, AResultIsSimulatedByItsStatusAndValues) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* title;
        ResultEntry entry;
        bool simulates;
    };
    ResultEntry givenBack = entryOf(FitStatus::Finished, {{"Thickness_1", 200.0}});
    givenBack.sequence = 977;
    const std::vector<Case> cases{
        {"finished", entryOf(FitStatus::Finished, {{"Thickness_1", 200.0}, {"TiO2", 0.3}}), true},
        {"finished, given back under a new entry", givenBack, true},
        {"finished without a free parameter", entryOf(FitStatus::Finished, {}), true},
        {"finished, a negative thickness", entryOf(FitStatus::Finished, {{"Thickness_1", -50.0}}), true},
        {"finished, a value nan", entryOf(FitStatus::Finished, {{"Thickness_1", kNaN}}), false},
        {"finished, a value -inf", entryOf(FitStatus::Finished, {{"Thickness_1", -kInfinity}}), false},
        {"aborted", entryOf(FitStatus::Aborted, {{"Thickness_1", 200.0}}), false},
        {"error", entryOf(FitStatus::Error, {{"Thickness_1", 200.0}}), false},
        {"running", entryOf(FitStatus::Running, {{"Thickness_1", 200.0}}), false},
        {"in queue", entryOf(FitStatus::InQueue, {{"Thickness_1", 200.0}}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointSpectrumSimulations::simulates(c.entry), c.simulates) << c.title;
    }
}

// The origins of spectra of point `sample` of project 1 made of `inputs`
// (what its simulation reads: the settings and its values).
SpectraOrigin originOf(const std::string& sample, const std::string& inputs, bool elementSpectra = true,
                       std::uint64_t project = 1) {
    return SpectraOrigin{project, sample, {inputs, elementSpectra}};
}

const PointSpectrumSimulations::Values kValues{{"Thickness_1", 200.0}};

TEST(PointSpectrumSimulationsTest, OneCalculationAtATimeAndAFailureOncePerOrigin) {
    PointSpectrumSimulations simulations;
    const auto first = simulations.start(originOf("A", "settings, Thickness_1 = -50"), {{"Thickness_1", -50.0}});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->values, PointSpectrumSimulations::Values({{"Thickness_1", -50.0}}));
    // Browsing on waits for nothing, nor starts a second.
    EXPECT_FALSE(simulations.start(originOf("B", "settings, Thickness_1 = -50"), {{"Thickness_1", -50.0}}));
    ASSERT_NE(simulations.inWorks(), nullptr);
    EXPECT_EQ(simulations.inWorks()->origin.sample, "A");
    EXPECT_TRUE(simulations.finish(*first));
    EXPECT_EQ(simulations.inWorks(), nullptr);
    simulations.fail(*first, "layer has no isotopes");
    ASSERT_NE(simulations.failure(originOf("A", "settings, Thickness_1 = -50")), nullptr);
    EXPECT_EQ(*simulations.failure(originOf("A", "settings, Thickness_1 = -50")), "layer has no isotopes");
    EXPECT_FALSE(simulations.start(originOf("A", "settings, Thickness_1 = -50"), {{"Thickness_1", -50.0}}));
    // Other values of the point are another result, tried afresh; so is
    // another point, and the same point of another project.
    EXPECT_EQ(simulations.failure(originOf("A", "settings, Thickness_1 = 120")), nullptr);
    EXPECT_EQ(simulations.failure(originOf("B", "settings, Thickness_1 = -50")), nullptr);
    EXPECT_EQ(simulations.failure(originOf("A", "settings, Thickness_1 = -50", true, 2)), nullptr);
    const auto again = simulations.start(originOf("A", "settings, Thickness_1 = 120"), {{"Thickness_1", 120.0}});
    ASSERT_TRUE(again);
    EXPECT_TRUE(simulations.finish(*again));
}

// A failure stands for the inputs it was met with: other settings (another
// simulator, say) are tried afresh, and so is a request for element spectra
// after a failure without them; one with them stands for a request without.
TEST(PointSpectrumSimulationsTest, AFailureStandsForTheSettingsItWasMetWith) {
    PointSpectrumSimulations simulations;
    const SpectraOrigin withoutElements = originOf("A", "settings", false);
    const auto failed = simulations.start(withoutElements, kValues);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(simulations.finish(*failed));
    simulations.fail(*failed, "why");
    EXPECT_NE(simulations.failure(withoutElements), nullptr);
    EXPECT_EQ(simulations.failure(originOf("A", "other settings", false)), nullptr);
    EXPECT_EQ(simulations.failure(originOf("A", "settings")), nullptr);
    const auto withElements = simulations.start(originOf("A", "settings"), kValues);
    ASSERT_TRUE(withElements);
    EXPECT_TRUE(simulations.finish(*withElements));
    simulations.fail(*withElements, "why");
    EXPECT_NE(simulations.failure(withoutElements), nullptr);
}

// What spectra, a calculation in flight and a failure were made of serves a
// request of the same project, point and inputs, and with element spectra
// only when they were asked for.
TEST(PointSpectrumSimulationsTest, WhatWasMadeServesTheSameOrigin) {
    struct Case {
        const char* title;
        SpectraOrigin made;
        SpectraOrigin wanted;
        bool serves;
        bool sameInputs;
    };
    const std::vector<Case> cases{
        {"same settings, elements asked and wanted", originOf("A", "a", true), originOf("A", "a", true), true, true},
        {"same settings, elements asked, not wanted", originOf("A", "a", true), originOf("A", "a", false), true, true},
        {"same settings, elements wanted, not asked", originOf("A", "a", false), originOf("A", "a", true), false, true},
        {"same settings, no elements", originOf("A", "a", false), originOf("A", "a", false), true, true},
        {"other settings", originOf("A", "a", true), originOf("A", "b", true), false, false},
        {"other settings, no elements", originOf("A", "a", false), originOf("A", "b", false), false, false},
        {"another point of the same name's project", originOf("A", "a", true, 1), originOf("A", "a", true, 2), false,
         false},
        {"another point", originOf("A", "a", true), originOf("B", "a", true), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.made.serves(c.wanted), c.serves) << c.title;
        EXPECT_EQ(c.made.sameInputs(c.wanted), c.sameInputs) << c.title;
    }
}

// A new project calls off the old one's calculation, which is not taken
// when it ends; the next calculation waits for that end, however many
// projects come meanwhile.
TEST(PointSpectrumSimulationsTest, ANewProjectCallsOffTheOldOnesCalculationAndWaitsForItsEnd) {
    PointSpectrumSimulations simulations;
    const auto old = simulations.start(originOf("A", "settings"), kValues);
    ASSERT_TRUE(old);
    simulations.fail(*old, "why");
    for (int opening = 0; opening < 7; ++opening) {
        simulations.forget();
        EXPECT_FALSE(simulations.start(originOf("A", "settings", true, 2 + opening), kValues)) << opening;
    }
    EXPECT_TRUE(old->stop->requested());
    EXPECT_EQ(simulations.failure(originOf("A", "settings")), nullptr);
    EXPECT_FALSE(simulations.finish(*old));
    const auto fresh = simulations.start(originOf("A", "settings", true, 9), kValues);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->stop->requested());
    EXPECT_FALSE(simulations.start(originOf("B", "settings", true, 9), kValues));
    EXPECT_TRUE(simulations.finish(*fresh));
}

// Settings changed: a calculation made of other inputs is called off and
// not taken; one whose inputs are those of now goes on, whether it asked for
// element spectra or not. Closing calls off whatever is in the works.
TEST(PointSpectrumSimulationsTest, ChangedSettingsCallOffWhatIsMadeOfOthers) {
    PointSpectrumSimulations simulations;
    const auto before = simulations.start(originOf("A", "settings"), kValues);
    ASSERT_TRUE(before);
    simulations.keepOnlyMadeOf(originOf("A", "settings", false));
    EXPECT_FALSE(before->stop->requested());
    simulations.keepOnlyMadeOf(originOf("A", "new settings"));
    EXPECT_TRUE(before->stop->requested());
    EXPECT_FALSE(simulations.start(originOf("A", "new settings"), kValues));
    EXPECT_FALSE(simulations.finish(*before));
    const auto after = simulations.start(originOf("A", "new settings"), kValues);
    ASSERT_TRUE(after);
    simulations.callOff();
    EXPECT_TRUE(after->stop->requested());
    EXPECT_FALSE(simulations.finish(*after));
}

}  // namespace
}  // namespace dorvane

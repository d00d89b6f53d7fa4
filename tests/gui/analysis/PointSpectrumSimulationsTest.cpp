#include "gui/analysis/PointSpectrumSimulations.h"

#include <gtest/gtest.h>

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

const SimulationSettings kSettings{"settings", true};

TEST(PointSpectrumSimulationsTest, OneCalculationAtATimeAndAFailureOncePerValues) {
    PointSpectrumSimulations simulations;
    const PointSpectrumSimulations::Values values{{"Thickness_1", -50.0}};
    const auto first = simulations.start("A", values, kSettings);
    ASSERT_TRUE(first);
    EXPECT_FALSE(simulations.start("B", values, kSettings));  // browsing on waits for nothing, nor starts a second
    EXPECT_TRUE(simulations.finish(*first));
    simulations.fail(*first, "layer has no isotopes");
    ASSERT_NE(simulations.failure("A", values, kSettings), nullptr);
    EXPECT_EQ(*simulations.failure("A", values, kSettings), "layer has no isotopes");
    EXPECT_FALSE(simulations.start("A", values, kSettings));
    // Other values of the point are another result, tried afresh.
    const PointSpectrumSimulations::Values refitted{{"Thickness_1", 120.0}};
    EXPECT_EQ(simulations.failure("A", refitted, kSettings), nullptr);
    const auto again = simulations.start("A", refitted, kSettings);
    ASSERT_TRUE(again);
    EXPECT_TRUE(simulations.finish(*again));
}

// A failure stands for the settings it was met with: other settings (another
// simulator, say) are tried afresh, and so is a request for element spectra
// after a failure without them; one with them stands for a request without.
TEST(PointSpectrumSimulationsTest, AFailureStandsForTheSettingsItWasMetWith) {
    PointSpectrumSimulations simulations;
    const PointSpectrumSimulations::Values values{{"Thickness_1", 200.0}};
    const SimulationSettings withoutElements{"settings", false};
    const auto failed = simulations.start("A", values, withoutElements);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(simulations.finish(*failed));
    simulations.fail(*failed, "why");
    EXPECT_NE(simulations.failure("A", values, withoutElements), nullptr);
    EXPECT_EQ(simulations.failure("A", values, {"other settings", false}), nullptr);
    EXPECT_EQ(simulations.failure("A", values, kSettings), nullptr);
    const auto withElements = simulations.start("A", values, kSettings);
    ASSERT_TRUE(withElements);
    EXPECT_TRUE(simulations.finish(*withElements));
    simulations.fail(*withElements, "why");
    EXPECT_NE(simulations.failure("A", values, withoutElements), nullptr);
}

// What spectra, a calculation in flight and a failure were made with serves
// a request made with the same settings, and with element spectra only when
// they were asked for.
TEST(PointSpectrumSimulationsTest, WhatWasMadeServesTheSameSettings) {
    struct Case {
        const char* title;
        SimulationSettings made;
        SimulationSettings wanted;
        bool serves;
        bool sameSettings;
    };
    const std::vector<Case> cases{
        {"same settings, elements asked and wanted", {"a", true}, {"a", true}, true, true},
        {"same settings, elements asked, not wanted", {"a", true}, {"a", false}, true, true},
        {"same settings, elements wanted, not asked", {"a", false}, {"a", true}, false, true},
        {"same settings, no elements", {"a", false}, {"a", false}, true, true},
        {"other settings", {"a", true}, {"b", true}, false, false},
        {"other settings, no elements", {"a", false}, {"b", false}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.made.serves(c.wanted), c.serves) << c.title;
        EXPECT_EQ(c.made.sameSettings(c.wanted), c.sameSettings) << c.title;
    }
}

// A new store calls off the old one's calculation, which is not taken when
// it ends; the next calculation waits for that end, however many stores
// come meanwhile.
TEST(PointSpectrumSimulationsTest, ANewStoreCallsOffTheOldOnesCalculationAndWaitsForItsEnd) {
    PointSpectrumSimulations simulations;
    const PointSpectrumSimulations::Values values{{"Thickness_1", 200.0}};
    const auto old = simulations.start("A", values, kSettings);
    ASSERT_TRUE(old);
    simulations.fail(*old, "why");
    for (int opening = 0; opening < 7; ++opening) {
        simulations.forget();
        EXPECT_FALSE(simulations.start("A", values, kSettings)) << opening;
    }
    EXPECT_TRUE(old->stop->requested());
    EXPECT_EQ(simulations.failure("A", values, kSettings), nullptr);
    EXPECT_FALSE(simulations.finish(*old));
    const auto fresh = simulations.start("A", values, kSettings);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->stop->requested());
    EXPECT_FALSE(simulations.start("B", values, kSettings));
    EXPECT_TRUE(simulations.finish(*fresh));
}

// Settings changed: a calculation made of others is called off and not
// taken; one whose settings are those of now goes on, whether it asked for
// element spectra or not. Closing calls off whatever is in the works.
TEST(PointSpectrumSimulationsTest, ChangedSettingsCallOffWhatIsMadeOfOthers) {
    PointSpectrumSimulations simulations;
    const PointSpectrumSimulations::Values values{{"Thickness_1", 200.0}};
    const auto before = simulations.start("A", values, kSettings);
    ASSERT_TRUE(before);
    simulations.keepOnlyMadeWith({"settings", false});
    EXPECT_FALSE(before->stop->requested());
    simulations.keepOnlyMadeWith({"new settings", true});
    EXPECT_TRUE(before->stop->requested());
    EXPECT_FALSE(simulations.start("A", values, {"new settings", true}));
    EXPECT_FALSE(simulations.finish(*before));
    const auto after = simulations.start("A", values, {"new settings", true});
    ASSERT_TRUE(after);
    simulations.callOff();
    EXPECT_TRUE(after->stop->requested());
    EXPECT_FALSE(simulations.finish(*after));
}

}  // namespace
}  // namespace dorvane

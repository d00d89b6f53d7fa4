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

TEST(PointSpectrumSimulationsTest, OneCalculationAtATimeAndAFailureOncePerValues) {
    PointSpectrumSimulations simulations;
    const PointSpectrumSimulations::Values values{{"Thickness_1", -50.0}};
    const auto first = simulations.start("A", values);
    ASSERT_TRUE(first);
    EXPECT_FALSE(simulations.start("B", values));  // browsing on waits for nothing, nor starts a second
    EXPECT_TRUE(simulations.finish(*first));
    simulations.fail(*first, "layer has no isotopes");
    ASSERT_NE(simulations.failure("A", values), nullptr);
    EXPECT_EQ(*simulations.failure("A", values), "layer has no isotopes");
    EXPECT_FALSE(simulations.start("A", values));
    // Other values of the point are another result, tried afresh.
    const PointSpectrumSimulations::Values refitted{{"Thickness_1", 120.0}};
    EXPECT_EQ(simulations.failure("A", refitted), nullptr);
    const auto again = simulations.start("A", refitted);
    ASSERT_TRUE(again);
    EXPECT_TRUE(simulations.finish(*again));
}

TEST(PointSpectrumSimulationsTest, ANewStoreLeavesTheOldOnesCalculationBehind) {
    PointSpectrumSimulations simulations;
    const PointSpectrumSimulations::Values values{{"Thickness_1", 200.0}};
    const auto old = simulations.start("A", values);
    ASSERT_TRUE(old);
    simulations.fail(*old, "why");
    simulations.forget();
    EXPECT_EQ(simulations.failure("A", values), nullptr);
    const auto fresh = simulations.start("A", values);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(simulations.finish(*old));
    EXPECT_FALSE(simulations.start("B", values));
    EXPECT_TRUE(simulations.finish(*fresh));
}

}  // namespace
}  // namespace dorvane

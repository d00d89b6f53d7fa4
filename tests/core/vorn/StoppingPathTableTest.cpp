#include "core/vorn/StoppingPathTable.h"

#include "core/vorn/kernel/Straggling.h"
#include "core/vorn/kernel/StoppingTable.h"
#include "tests/core/vorn/kernel/NuclideMasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vorn {
namespace {

using kernel::testing::kAu197;
using kernel::testing::kHe4;
using kernel::testing::kSi28;

struct Target {
    const char* name;
    int z;
    double mass;
};

const Target kTargets[] = {{"Au", 79, kAu197}, {"Si", 14, kSi28}};

// 4He on the grid the synthesis uses for a 2 MeV beam (about 4 keV per interval).
class NuclearStraggling : public ::testing::Test {
protected:
    const kernel::StoppingTable stoppingTable;
    const kernel::StoppingCalculator calculator{stoppingTable, nullptr};
    const kernel::StoppingOptions options;

    static kernel::Layer layerOf(const Target& target) {
        kernel::Layer layer;
        layer.isotopes.push_back({target.z, target.mass, 1.0});
        layer.thickness = 1e6;
        return layer;
    }

    StoppingPathTable table(const Target& target, bool withStraggling, bool nuclear) const {
        kernel::StragglingInput straggling;
        straggling.enableNuclear = nuclear;
        return StoppingPathTable(calculator, 2, kHe4, layerOf(target), options, kernel::StoppingIndex::Total,
                                 straggling, withStraggling, 0.5, 2003.0, 501);
    }

    // Stopping in keV per 1e15 atoms/cm2, as the tables hold it.
    double stopping(const Target& target, double energy, kernel::StoppingIndex index) const {
        return calculator.stopping_layer({2, kHe4, energy}, layerOf(target), options, index) * 1e-3;
    }

    // The nuclear straggling of one step of a walk: the kernel's term with the
    // nuclear stopping at both ends of the step.
    double stepVariance(const Target& target, double energyIn, double energyOut, double thickness) const {
        kernel::StragglingInput step;
        step.enableNuclear = true;
        step.nuclearStoppingIn = stopping(target, energyIn, kernel::StoppingIndex::Nuclear);
        step.nuclearStoppingOut = stopping(target, energyOut, kernel::StoppingIndex::Nuclear);
        step.thickness = thickness;
        return kernel::stragglingVarianceIncrement(step).nuclear;
    }
};

// A step over which the ion loses one channel width adds the kernel's nuclear
// term of that step, on top of an unchanged electronic part.
TEST_F(NuclearStraggling, OneChannelStepAddsTheStepsNuclearTerm) {
    for (const Target& target : kTargets) {
        const StoppingPathTable with = table(target, true, true);
        const StoppingPathTable without = table(target, true, false);
        for (double energy : {300.0, 1000.0, 2000.0}) {
            for (double channel : {1.0, 4.0}) {
                SCOPED_TRACE(std::string(target.name) + " at " + std::to_string(energy) + " keV, channel " +
                             std::to_string(channel) + " keV");
                const double dx = channel / with.stopping(energy);
                const double out = with.exitEnergy(energy, dx);
                ASSERT_NEAR(energy - out, channel, 0.01 * channel);
                const double nuclear =
                    with.varianceAfter(energy, out, 0.0, channel) - without.varianceAfter(energy, out, 0.0, channel);
                const double expected = stepVariance(target, energy, out, dx);
                EXPECT_GT(expected, 0.0);
                // The table integrates on its grid of about 4 keV: a step of
                // one channel is read between grid points, within about 1 %.
                EXPECT_NEAR(nuclear, expected, 0.015 * expected);
            }
        }
    }
}

// Over many channels the table carries the steps' terms as a walk of
// one-channel steps does: each step's variance grows with the square of the
// ratio of the stopping at its end and its start, then the step adds its own.
TEST_F(NuclearStraggling, ManyStepsAddUpAsAWalkCarriesThem) {
    const double channel = 2.0;
    for (const Target& target : kTargets) {
        for (double energy : {600.0, 1800.0}) {
            SCOPED_TRACE(std::string(target.name) + " from " + std::to_string(energy) + " keV");
            const StoppingPathTable with = table(target, true, true);
            const StoppingPathTable without = table(target, true, false);
            double walked = 0.0;
            double e = energy;
            for (int step = 0; step < 150; ++step) {
                const double dx = channel / with.stopping(e);
                const double next = with.exitEnergy(e, dx);
                const double ratio = with.stopping(next) / with.stopping(e);
                walked = walked * ratio * ratio + stepVariance(target, e, next, dx);
                e = next;
            }
            const double nuclear =
                with.varianceAfter(energy, e, 0.0, channel) - without.varianceAfter(energy, e, 0.0, channel);
            EXPECT_NEAR(nuclear, walked, 0.02 * walked);
        }
    }
}

// Switched off, or with straggling off altogether, nothing of it remains.
TEST_F(NuclearStraggling, SwitchesLeaveNoTrace) {
    const Target& gold = kTargets[0];
    const double out = table(gold, true, false).exitEnergy(1000.0, 500.0);
    EXPECT_EQ(table(gold, true, false).varianceAfter(1000.0, out, 3.0, 2.0),
              table(gold, true, false).varianceAfter(1000.0, out, 3.0, 0.0));
    EXPECT_GT(table(gold, true, true).varianceAfter(1000.0, out, 3.0, 2.0),
              table(gold, true, true).varianceAfter(1000.0, out, 3.0, 0.0));
    const StoppingPathTable none = table(gold, false, true);
    const double ratio = none.stopping(out) / none.stopping(1000.0);
    EXPECT_DOUBLE_EQ(none.varianceAfter(1000.0, out, 3.0, 2.0), 3.0 * ratio * ratio);
}

}  // namespace
}  // namespace vorn

#include "core/vorn/StoppingPathTable.h"

#include "core/vorn/kernel/StoppingTable.h"
#include "core/vorn/kernel/Straggling.h"
#include "tests/core/vorn/kernel/NuclideMasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

constexpr int kHeliumZ = 2;
constexpr double kHeliumMass = 4.00260325413;
constexpr double kLow = 0.5;
constexpr double kHigh = 2100.0;
constexpr std::size_t kIntervals = 525;

// A gold-silver film of the given gold share (atoms of the nuclides, the
// silver split between its two isotopes as in nature).
kernel::Layer goldSilver(double gold) {
    kernel::Layer layer;
    layer.isotopes = {{79, 196.96656879, gold},
                      {47, 106.905095, 0.51839 * (1.0 - gold)},
                      {47, 108.904755, 0.48161 * (1.0 - gold)}};
    return layer;
}

kernel::Layer siliconDioxide() {
    kernel::Layer layer;
    layer.isotopes = {{14, 27.97692653465, 0.9223}, {14, 28.9764946649, 0.0467}, {14, 29.973770136, 0.031},
                      {8, 15.99491461957, 2.0}};
    layer.stoppingCorrection = 0.97;
    return layer;
}

struct Settings {
    kernel::StoppingOptions options;
    kernel::StragglingInput straggling;
};

Settings settings(std::uint32_t compoundCorrection, CompoundStragglingMode compoundMode, bool nuclear = false) {
    Settings s;
    s.options.useCompoundCorrection = compoundCorrection;
    s.straggling.model = EnergyLossStragglingModel::Chu;
    s.straggling.compoundMode = compoundMode;
    s.straggling.enableNuclear = nuclear;
    return s;
}

StoppingPathTable tableOf(const kernel::Layer& layer, const Settings& s) {
    static const kernel::StoppingTable coefficients;
    const kernel::StoppingCalculator calculator(coefficients, nullptr);
    return StoppingPathTable(calculator, kHeliumZ, kHeliumMass, layer, s.options, kernel::StoppingIndex::Total,
                             s.straggling, true, kLow, kHigh, kIntervals);
}

double gridEnergy(std::size_t j) { return kLow + (kHigh - kLow) / static_cast<double>(kIntervals) * j; }

// Everything a walk reads from a table, at a spread of energies and path lengths.
std::vector<double> walkReadings(const StoppingPathTable& table) {
    std::vector<double> readings;
    for (double energy = 3.0; energy < 2300.0; energy *= 1.37) {
        readings.push_back(table.stopping(energy));
        for (const double length : {0.5, 7.0, 60.0, 400.0, 5000.0}) {
            const auto exit = table.cross(table.entry(energy), length, 3.0, true, 4.0);
            readings.insert(readings.end(), {exit.energy, exit.slope, exit.variance});
        }
    }
    return readings;
}

// The tables build a layer's stopping from curves of its nuclides that the
// calling thread keeps from one composition to the next: at every point of the
// grid it is the layer's stopping as the calculator gives it.
TEST(StoppingPathTable, StoppingOfEveryCompositionIsTheLayersOwn) {
    static const kernel::StoppingTable coefficients;
    const kernel::StoppingCalculator calculator(coefficients, nullptr);
    struct Case {
        std::string name;
        kernel::Layer layer;
        std::uint32_t compoundCorrection;
    };
    const Case cases[] = {{"Au0.6Ag0.4", goldSilver(0.6), 0},
                          {"Au0.5Ag0.5 after Au0.6Ag0.4", goldSilver(0.5), 0},
                          {"SiO2 with its stopping correction", siliconDioxide(), 1}};
    for (const Case& c : cases) {
        const Settings s = settings(c.compoundCorrection, CompoundStragglingMode::Simple);
        const StoppingPathTable table = tableOf(c.layer, s);
        for (std::size_t j = 0; j <= kIntervals; j += 7) {
            const double energy = gridEnergy(j);
            const double expected =
                calculator.stopping_layer({kHeliumZ, kHeliumMass, energy}, c.layer, s.options,
                                          kernel::StoppingIndex::Total) *
                1e-3;
            EXPECT_NEAR(table.stopping(energy), expected, 1e-12 * expected) << c.name << " at " << energy << " keV";
        }
    }
}

// The straggling of a layer by Bragg's rule from its elements', each the
// calculator's variance per unit thickness with the layer's compound factor.
double stragglingRate(const kernel::Layer& layer, const Settings& s, double energy) {
    double total = 0.0, z = 0.0, zSquared = 0.0;
    for (const auto& n : layer.isotopes) {
        total += n.fraction;
        z += n.z * n.fraction;
        zSquared += n.z * n.z * n.fraction;
    }
    kernel::StragglingInput input = s.straggling;
    input.projectileZ = kHeliumZ;
    input.projectileMassAmu = kHeliumMass;
    input.thickness = 1.0;
    input.energyKeV = energy;
    input.compoundFactor = std::sqrt(zSquared / total) / (z / total);
    double rate = 0.0;
    for (const auto& n : layer.isotopes) {
        input.targetZ = n.z;
        rate += n.fraction / total * kernel::stragglingVarianceIncrement(input).electronic;
    }
    return rate;
}

// The path over grid interval j (from its upper end down to its lower), and
// the trapezoid of a rate per unit path over the cube of the stopping there,
// carried to the lower end: what a table's integral adds over the interval.
struct IntervalCrossing {
    double upper = 0.0, lower = 0.0, sUpper = 0.0, sLower = 0.0, length = 0.0;

    IntervalCrossing(const StoppingPathTable& table, std::size_t j)
        : upper(gridEnergy(j)), lower(gridEnergy(j - 1)), sUpper(table.stopping(upper)),
          sLower(table.stopping(lower)), length(0.5 * step() * (1.0 / sLower + 1.0 / sUpper)) {}
    static double step() { return (kHigh - kLow) / static_cast<double>(kIntervals); }
    double trapezoid(double rateLower, double rateUpper) const {
        return sLower * sLower * 0.5 * step() *
               (rateLower / std::pow(sLower, 3.0) + rateUpper / std::pow(sUpper, 3.0));
    }
};

// Over one grid interval the table's straggling integral is the trapezoid of
// the layer's own straggling rate (over the cube of the stopping).
TEST(StoppingPathTable, StragglingOfEveryCompositionIsTheLayersOwn) {
    for (const auto mode : {CompoundStragglingMode::Simple, CompoundStragglingMode::BraggLike}) {
        const Settings s = settings(0, mode);
        for (const kernel::Layer& layer : {goldSilver(0.6), goldSilver(0.2), siliconDioxide()}) {
            const StoppingPathTable table = tableOf(layer, s);
            for (std::size_t j = 3; j <= kIntervals; j += 37) {
                const IntervalCrossing c(table, j);
                const auto exit = table.cross(table.entry(c.upper), c.length, 0.0, true, 4.0);
                ASSERT_NEAR(exit.energy, c.lower, 1e-9 * c.lower);
                const double expected =
                    c.trapezoid(stragglingRate(layer, s, c.lower), stragglingRate(layer, s, c.upper));
                EXPECT_NEAR(exit.variance, expected, 1e-8 * expected) << "from " << c.upper << " keV";
            }
        }
    }
}

// The nuclear term per unit path, 0.05 S_n^2 w / S, with the layer's nuclear
// stopping as the calculator gives it (all of its nuclides, each with its mass).
double nuclearRate(const kernel::Layer& layer, const Settings& s, double energy, double stopping,
                   double channel) {
    static const kernel::StoppingTable coefficients;
    const kernel::StoppingCalculator calculator(coefficients, nullptr);
    const double sn = calculator.stopping_layer({kHeliumZ, kHeliumMass, energy}, layer, s.options,
                                                kernel::StoppingIndex::Nuclear) *
                      1e-3;
    return 0.05 * sn * sn * channel / stopping;
}

// Over one grid interval the nuclear term is the trapezoid of the layer's own
// rate, also for compositions that follow others on the same thread (a curve
// kept for one isotope must not stand in for another of the same element).
TEST(StoppingPathTable, NuclearStragglingOfEveryCompositionIsTheLayersOwn) {
    const double channel = 4.0;
    const Settings s = settings(1, CompoundStragglingMode::Simple, true);
    for (const kernel::Layer& layer : {goldSilver(0.6), goldSilver(0.2), siliconDioxide()}) {
        const StoppingPathTable table = tableOf(layer, s);
        for (std::size_t j = 3; j <= kIntervals; j += 37) {
            const IntervalCrossing c(table, j);
            const double nuclear = table.cross(table.entry(c.upper), c.length, 0.0, true, channel).variance -
                                   table.cross(table.entry(c.upper), c.length, 0.0, true, 0.0).variance;
            const double expected = c.trapezoid(nuclearRate(layer, s, c.lower, c.sLower, channel),
                                                nuclearRate(layer, s, c.upper, c.sUpper, channel));
            EXPECT_GT(expected, 0.0);
            EXPECT_NEAR(nuclear, expected, 1e-6 * expected) << "from " << c.upper << " keV";
        }
    }
}

// A table made from curves the thread kept from other compositions is the
// table a thread that never met them makes, in every compound straggling mode.
TEST(StoppingPathTable, KeptCurvesGiveTheTablesOfFreshOnes) {
    for (const auto mode :
         {CompoundStragglingMode::Simple, CompoundStragglingMode::BraggLike, CompoundStragglingMode::Advanced}) {
        for (const bool nuclear : {false, true}) {
            const Settings s = settings(0, mode, nuclear);
            std::vector<double> fresh, kept;
            std::thread([&] { fresh = walkReadings(tableOf(goldSilver(0.55), s)); }).join();
            std::thread([&] {
                for (const double gold : {0.6, 0.3, 0.9}) walkReadings(tableOf(goldSilver(gold), s));
                kept = walkReadings(tableOf(goldSilver(0.55), s));
            }).join();
            ASSERT_EQ(fresh.size(), kept.size());
            for (std::size_t i = 0; i < fresh.size(); ++i) {
                EXPECT_EQ(kept[i], fresh[i]) << "reading " << i << " in compound mode " << static_cast<int>(mode)
                                             << (nuclear ? " with" : " without") << " nuclear straggling";
            }
        }
    }
}

// The exit energy found through the table's index of the range integral is
// the one a binary search over the integral finds: the integral rebuilt here
// from the stopping at the grid points and inverted by std::upper_bound.
TEST(StoppingPathTable, ExitEnergiesInvertTheRangeIntegral) {
    const StoppingPathTable table = tableOf(goldSilver(0.6), settings(0, CompoundStragglingMode::Simple));
    const double step = (kHigh - kLow) / static_cast<double>(kIntervals);
    std::vector<double> range(kIntervals + 1, 0.0);
    for (std::size_t j = 1; j <= kIntervals; ++j) {
        range[j] = range[j - 1] + 0.5 * step * (1.0 / table.stopping(gridEnergy(j - 1)) +
                                                1.0 / table.stopping(gridEnergy(j)));
    }
    const auto rangeAt = [&](double energy) {
        const double x = (energy - kLow) / step;
        const auto j = std::min(static_cast<std::size_t>(x), kIntervals - 1);
        return range[j] + (x - static_cast<double>(j)) * (range[j + 1] - range[j]);
    };
    int checked = 0;
    for (double energy = 1.0; energy < kHigh; energy *= 1.21) {
        for (double length = 0.01; length < 3.0 * range.back(); length *= 1.9) {
            const double target = rangeAt(energy) - length;
            double expected = 0.0;
            if (target > 0.0) {
                const auto j = static_cast<std::size_t>(std::upper_bound(range.begin(), range.end(), target) -
                                                        range.begin());
                expected = gridEnergy(j - 1) + step * (target - range[j - 1]) / (range[j] - range[j - 1]);
            }
            const double exit = table.cross(table.entry(energy), length, 0.0, false, 4.0).energy;
            EXPECT_NEAR(exit, expected, 1e-9) << "from " << energy << " keV over " << length;
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
}

using kernel::testing::kAu197;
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
    const kernel::StoppingOptions options{};

    static kernel::Layer layerOf(const Target& target) {
        kernel::Layer layer;
        layer.isotopes.push_back({target.z, target.mass, 1.0});
        layer.thickness = 1e6;
        return layer;
    }

    StoppingPathTable table(const Target& target, bool withStraggling, bool nuclear) const {
        kernel::StragglingInput straggling;
        straggling.enableNuclear = nuclear;
        return StoppingPathTable(calculator, 2, kHeliumMass, layerOf(target), options, kernel::StoppingIndex::Total,
                                 straggling, withStraggling, 0.5, 2003.0, 501);
    }

    // Stopping in keV per 1e15 atoms/cm2, as the tables hold it.
    double stopping(const Target& target, double energy, kernel::StoppingIndex index) const {
        return calculator.stopping_layer({2, kHeliumMass, energy}, layerOf(target), options, index) * 1e-3;
    }

    // The nuclear part of a crossing's variance (the table with the term
    // against the one without), and the exit energy.
    static double nuclearPart(const StoppingPathTable& with, const StoppingPathTable& without, double energy,
                              double pathLength, double channel, double* exitEnergy = nullptr) {
        const auto exit = with.cross(with.entry(energy), pathLength, 0.0, true, channel);
        if (exitEnergy != nullptr) *exitEnergy = exit.energy;
        return exit.variance - without.cross(without.entry(energy), pathLength, 0.0, true, channel).variance;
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
                double out = 0.0;
                const double nuclear = nuclearPart(with, without, energy, dx, channel, &out);
                ASSERT_NEAR(energy - out, channel, 0.01 * channel);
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
            double path = 0.0;
            for (int step = 0; step < 150; ++step) {
                const double dx = channel / with.stopping(e);
                const auto next = with.cross(with.entry(e), dx, 0.0, false, channel);
                walked = walked * next.slope * next.slope + stepVariance(target, e, next.energy, dx);
                e = next.energy;
                path += dx;
            }
            const double nuclear = nuclearPart(with, without, energy, path, channel);
            EXPECT_NEAR(nuclear, walked, 0.02 * walked);
        }
    }
}

// Switched off, or with straggling off altogether, nothing of it remains.
TEST_F(NuclearStraggling, SwitchesLeaveNoTrace) {
    const Target& gold = kTargets[0];
    const auto variance = [](const StoppingPathTable& table, double channel) {
        return table.cross(table.entry(1000.0), 500.0, 3.0, true, channel).variance;
    };
    EXPECT_EQ(variance(table(gold, true, false), 2.0), variance(table(gold, true, false), 0.0));
    EXPECT_GT(variance(table(gold, true, true), 2.0), variance(table(gold, true, true), 0.0));
    const StoppingPathTable none = table(gold, false, true);
    const double ratio = none.cross(none.entry(1000.0), 500.0, 3.0, true, 2.0).slope;
    EXPECT_DOUBLE_EQ(variance(none, 2.0), 3.0 * ratio * ratio);
}

}  // namespace
}  // namespace vorn

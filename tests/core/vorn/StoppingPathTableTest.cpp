#include "core/vorn/StoppingPathTable.h"

#include "core/vorn/kernel/StoppingTable.h"
#include "core/vorn/kernel/Straggling.h"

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

Settings settings(std::uint32_t compoundCorrection, CompoundStragglingMode compoundMode) {
    Settings s;
    s.options.useCompoundCorrection = compoundCorrection;
    s.straggling.model = EnergyLossStragglingModel::Chu;
    s.straggling.compoundMode = compoundMode;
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
            const auto exit = table.cross(table.entry(energy), length, 3.0, true);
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

// Over one grid interval the table's straggling integral is the trapezoid of
// the layer's own straggling rate (over the cube of the stopping).
TEST(StoppingPathTable, StragglingOfEveryCompositionIsTheLayersOwn) {
    const double step = (kHigh - kLow) / static_cast<double>(kIntervals);
    for (const auto mode : {CompoundStragglingMode::Simple, CompoundStragglingMode::BraggLike}) {
        const Settings s = settings(0, mode);
        for (const kernel::Layer& layer : {goldSilver(0.6), goldSilver(0.2), siliconDioxide()}) {
            const StoppingPathTable table = tableOf(layer, s);
            for (std::size_t j = 3; j <= kIntervals; j += 37) {
                const double upper = gridEnergy(j), lower = gridEnergy(j - 1);
                const double sUpper = table.stopping(upper), sLower = table.stopping(lower);
                const double length = 0.5 * step * (1.0 / sLower + 1.0 / sUpper);
                const auto exit = table.cross(table.entry(upper), length, 0.0, true);
                ASSERT_NEAR(exit.energy, lower, 1e-9 * lower);
                const double expected =
                    sLower * sLower * 0.5 * step *
                    (stragglingRate(layer, s, lower) / std::pow(sLower, 3.0) +
                     stragglingRate(layer, s, upper) / std::pow(sUpper, 3.0));
                EXPECT_NEAR(exit.variance, expected, 1e-8 * expected) << "from " << upper << " keV";
            }
        }
    }
}

// A table made from curves the thread kept from other compositions is the
// table a thread that never met them makes, in every compound straggling mode.
TEST(StoppingPathTable, KeptCurvesGiveTheTablesOfFreshOnes) {
    for (const auto mode :
         {CompoundStragglingMode::Simple, CompoundStragglingMode::BraggLike, CompoundStragglingMode::Advanced}) {
        const Settings s = settings(0, mode);
        std::vector<double> fresh, kept;
        std::thread([&] { fresh = walkReadings(tableOf(goldSilver(0.55), s)); }).join();
        std::thread([&] {
            for (const double gold : {0.6, 0.3, 0.9}) walkReadings(tableOf(goldSilver(gold), s));
            kept = walkReadings(tableOf(goldSilver(0.55), s));
        }).join();
        ASSERT_EQ(fresh.size(), kept.size());
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(kept[i], fresh[i]) << "reading " << i << " in compound mode " << static_cast<int>(mode);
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
            const double exit = table.cross(table.entry(energy), length, 0.0, false).energy;
            EXPECT_NEAR(exit, expected, 1e-9) << "from " << energy << " keV over " << length;
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
}

}  // namespace
}  // namespace vorn

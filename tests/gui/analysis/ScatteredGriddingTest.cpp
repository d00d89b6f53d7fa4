/*
 * Tests the scattered-data gridders, which turn sample points (x, y, z) into a grid of values. It
 * covers cell averaging with its spreading passes and optional hole filling, the two fill helpers,
 * inverse-distance weighting, nearest-sample lookup and a Delaunay build. Grids are read through
 * at(), which indexes col + cols * row, with NaN marking an empty cell. Results are traced by hand
 * on small layouts and compared against a brute-force nearest scan and against unit-scale runs
 * near overflow. Shared checks cover failure on all-missing values, widening of a constant range,
 * bad arguments and cancellation.
 */
#include "gui/analysis/ScatteredGridding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace dorvane;

namespace {

// NaN stands for a missing sample value and, in grids, for an empty cell.
const double kMissing = std::numeric_limits<double>::quiet_NaN();

double at(const HeatGrid& grid, int col, int row) { return (*grid.values)[col + grid.cols * row]; }

}  // namespace

TEST(GridByCellAverage, SamplesOnTheUpperBoundOrOutsideLandInBorderCells) {
    // With n = 4, cells over [0, 1] are 0.25 wide. x = 1.0 would fall in column 4 and lands in
    // column 3; y = -1 lands in row 0; (0.1, 0.1) goes to cell (0, 0). That leaves 16 - 3 = 13
    // empty cells.
    const auto grid = gridByCellAverage({1.0, 0.5, 0.1}, {0.5, -1.0, 0.1}, {7, 9, 3}, 0, 1, 0, 1, 4, 0, false);
    ASSERT_TRUE(grid.ok);
    EXPECT_EQ(grid.rows, 4);
    EXPECT_EQ(grid.cols, 4);
    EXPECT_EQ(at(grid, 3, 2), 7.0) << "x = xmax: last column";
    EXPECT_EQ(at(grid, 2, 0), 9.0) << "y below ymin: row 0";
    EXPECT_EQ(at(grid, 0, 0), 3.0);
    int empty = 0;
    for (double v : *grid.values) empty += std::isnan(v);
    EXPECT_EQ(empty, 13);
    EXPECT_EQ(grid.zmin, 3.0);
    EXPECT_EQ(grid.zmax, 9.0);
}

TEST(GridByCellAverage, OneFilledCellSpreadsTwoPassesAndHoleFillingDoesTheRest) {
    const std::vector<double> x{0.45, 0.46, 0.44}, y{0.45, 0.41, 0.49}, z{1, 2, 3};
    // With n = 10, all three samples fall in cell (4, 4), whose mean is (1+2+3)/3 = 2. Two
    // spreading passes grow it one cell per pass, giving a 5 x 5 block from columns and rows 2 to
    // 6.
    const auto spread = gridByCellAverage(x, y, z, 0, 1, 0, 1, 10, 2, false);
    ASSERT_TRUE(spread.ok);
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 10; ++col) {
            const bool inBlock = std::abs(col - 4) <= 2 && std::abs(row - 4) <= 2;
            if (inBlock) {
                EXPECT_DOUBLE_EQ(at(spread, col, row), 2.0) << col << "," << row;
            } else {
                EXPECT_TRUE(std::isnan(at(spread, col, row))) << col << "," << row;
            }
        }
    }
    // With hole filling on, every remaining empty cell also takes the value 2.
    const auto filled = gridByCellAverage(x, y, z, 0, 1, 0, 1, 10, 2, true);
    for (double v : *filled.values) EXPECT_DOUBLE_EQ(v, 2.0);
}

TEST(GridByCellAverage, SamplesWithAMissingCoordinateAreLeftOutButTheirValueCountsForTheRange) {
    // The sample with NaN x is dropped from the cells, yet its z of 50 still sets zmax. With n =
    // 2, (0.9, 0.9) lands in cell (1, 1).
    const auto grid = gridByCellAverage({0.1, kMissing, 0.9}, {0.1, 0.5, 0.9}, {1, 50, 3}, 0, 1, 0, 1, 2, 0, false);
    ASSERT_TRUE(grid.ok);
    EXPECT_EQ(at(grid, 0, 0), 1.0);
    EXPECT_EQ(at(grid, 1, 1), 3.0);
    EXPECT_TRUE(std::isnan(at(grid, 1, 0)));
    EXPECT_EQ(grid.zmax, 50.0);
}

TEST(FillGridByNeighbourMean, EmptyCellsTakeTheMeanOfTheirFilledNeighbours) {
    struct Case {
        const char* name;
        int rows, cols, passes;
        std::vector<double> values, expected;
    };
    // Traced cases: a cell filled during a pass is not used as a neighbour until the next pass, so
    // {4, ?, ?, 8} needs only one pass and ends as 4,4,8,8. Zero passes still run one pass. A
    // value count that differs from rows x cols leaves the grid untouched.
    const std::vector<Case> cases{
        {"between two", 1, 3, 1, {1, kMissing, 3}, {1, 2, 3}},
        {"one pass reaches one step", 1, 4, 1, {4, kMissing, kMissing, kMissing}, {4, 4, kMissing, kMissing}},
        {"passes below one still run once", 1, 3, 0, {4, kMissing, kMissing}, {4, 4, kMissing}},
        {"filled in a pass feeds only the next", 1, 4, 2, {4, kMissing, kMissing, 8}, {4, 4, 8, 8}},
        {"diagonal neighbours count", 2, 2, 1, {2, kMissing, kMissing, 6}, {2, 4, 4, 6}},
        {"nothing to fill", 1, 2, 3, {1, 2}, {1, 2}},
        {"size mismatch leaves the grid", 2, 2, 1, {1, kMissing, 3}, {1, kMissing, 3}},
    };
    for (auto c : cases) {
        fillGridByNeighbourMean(c.values, c.rows, c.cols, c.passes);
        ASSERT_EQ(c.values.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(c.values[i])) << c.name << " cell " << i;
            } else {
                EXPECT_DOUBLE_EQ(c.values[i], c.expected[i]) << c.name << " cell " << i;
            }
        }
    }
}

TEST(FillGridHoles, EveryCellTakesTheNearestFilledCellInFourNeighbourSteps) {
    const int rows = 3, cols = 7;
    std::vector<double> values(rows * cols, kMissing);
    values[1 + cols * 1] = 10;  // column 1, row 1
    values[5 + cols * 1] = 20;  // column 5, row 1
    // The expected values follow Manhattan distance. Column 3 is 2 steps from both seeds and takes
    // 10, the seed with the lower index.
    fillGridHoles(values, rows, cols);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const int toFirst = std::abs(col - 1) + std::abs(row - 1);
            const int toSecond = std::abs(col - 5) + std::abs(row - 1);
            // Equal distance: the filled cell with the lower index wins.
            EXPECT_EQ(values[col + cols * row], toFirst <= toSecond ? 10 : 20) << col << "," << row;
        }
    }
}

TEST(FillGridHoles, WaveVisitsUpDownLeftRight) {
    // The empty corner cell is one step from both filled cells; the one of
    // lower index reaches it first.
    std::vector<double> values{kMissing, 5, 9, kMissing};
    // Cell 0 is one step from both 5 (right) and 9 (down), and so is cell 3 (up and left). Both
    // take 5.
    fillGridHoles(values, 2, 2);
    EXPECT_EQ(values, (std::vector<double>{5, 5, 9, 5}));
    // With no filled cell to start from, every cell stays NaN.
    std::vector<double> empty(4, kMissing);
    fillGridHoles(empty, 2, 2);
    for (double v : empty) EXPECT_TRUE(std::isnan(v));
}

TEST(GridByInverseDistance, PowerOneOfTwoSamples) {
    // The nodes sit at the four corners. The expected values add 1e-12 to each squared distance,
    // so a node lying on a sample weighs it about 1e6 instead of dividing by zero; node (0, 0)
    // then gets about 1/(1e6 + 1).
    const auto grid = gridByInverseDistance({0, 1}, {0, 0}, {0, 1}, 0, 1, 0, 1, 2, 1.0);
    ASSERT_TRUE(grid.ok);
    const double near = 1.0 / std::sqrt(1e-12);
    const double far = 1.0 / std::sqrt(1.0 + 1e-12);
    EXPECT_NEAR(at(grid, 0, 0), far / (near + far), 1e-15);
    EXPECT_NEAR(at(grid, 0, 0), 1.0 / (1e6 + 1), 1e-12);
    EXPECT_NEAR(at(grid, 1, 0), 1.0 - 1.0 / (1e6 + 1), 1e-12);
    const double diagonal = 1.0 / std::sqrt(2.0 + 1e-12);
    const double straight = 1.0 / std::sqrt(1.0 + 1e-12);
    EXPECT_NEAR(at(grid, 0, 1), diagonal / (straight + diagonal), 1e-12);
    EXPECT_NEAR(at(grid, 1, 1), straight / (straight + diagonal), 1e-12);
}

TEST(GridByInverseDistance, OtherPowersWeighByDistanceToThatPower) {
    // With n = 3 over [0, 2], the nodes lie at 0, 1 and 2.
    const auto grid = gridByInverseDistance({0, 2}, {0, 0}, {0, 1}, 0, 2, 0, 2, 3, 2.0);
    ASSERT_TRUE(grid.ok);
    // Node (1, 2): distances sqrt(5) to both samples.
    EXPECT_NEAR(at(grid, 1, 2), 0.5, 1e-12);
    // Node (0, 1): d^2 = 1 and 5, power 2 weighs 1/d^2.
    EXPECT_NEAR(at(grid, 0, 1), (1.0 / 5) / (1.0 + 1.0 / 5), 1e-9);
}

TEST(GridByInverseDistance, ValuesNearTheLargestDoubleGiveTheirFiniteMean) {
    // Weighted sums of such values overflow: the map came out infinite or NaN.
    const std::vector<double> x{0, 1, 0, 0.7}, y{0, 0, 1, 0.9}, small{1.79, -1.79, 1.0, 0.5};
    std::vector<double> large;
    for (double value : small) large.push_back(value * 1e308);
    // The same layout at ordinary size gives the reference; the large map, scaled back by 1e308,
    // must match it.
    const auto reference = gridByInverseDistance(x, y, small, 0, 1, 0, 1, 5, 1.0);
    const auto grid = gridByInverseDistance(x, y, large, 0, 1, 0, 1, 5, 1.0);
    ASSERT_TRUE(grid.ok);
    for (std::size_t i = 0; i < grid.values->size(); ++i) {
        ASSERT_TRUE(std::isfinite((*grid.values)[i])) << i;
        EXPECT_NEAR((*grid.values)[i] / 1e308, (*reference.values)[i], 1e-12) << i;
    }
}

namespace {

// The nearest sample of every node by a pass over all samples, earliest
// index on ties.
std::vector<double> nearestByScan(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& z, double xmin, double xmax, double ymin, double ymax,
                                  int n) {
    std::vector<double> values(n * n);
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k) {
            // Nodes include both ends, e.g. n = 3 over [0, 1] gives 0, 0.5 and 1; n must be at
            // least 2.
            const double xk = xmin + k * (xmax - xmin) / (n - 1), yj = ymin + j * (ymax - ymin) / (n - 1);
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t s = 0; s < x.size(); ++s) {
                // Samples with any non-finite coordinate or value are skipped.
                if (!std::isfinite(x[s]) || !std::isfinite(y[s]) || !std::isfinite(z[s])) continue;
                const double d2 = (x[s] - xk) * (x[s] - xk) + (y[s] - yj) * (y[s] - yj);
                // A strict comparison keeps the earlier sample when distances tie.
                if (d2 < best) {
                    best = d2;
                    values[k + n * j] = z[s];
                }
            }
        }
    }
    return values;
}

}  // namespace

TEST(GridByNearestSample, EqualsTheNearestByScanWithEarliestSampleOnTies) {
    // A fixed seed keeps the random layout the same on every run.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> uniform(-0.2, 1.2);
    std::uniform_int_distribution<int> lattice(0, 8);
    std::vector<double> x, y, z;
    for (int i = 0; i < 700; ++i) {
        const bool onLattice = i % 2 == 0;
        // Half of the samples sit on multiples of 0.125, which are also node positions for n = 17
        // and n = 33, so exact ties occur often. The others range from -0.2 to 1.2, beyond the
        // grid. Every 13th value is missing.
        x.push_back(onLattice ? lattice(rng) * 0.125 : uniform(rng));
        y.push_back(onLattice ? lattice(rng) * 0.125 : uniform(rng));
        z.push_back(i % 13 == 0 ? kMissing : i);
    }
    // Samples along one diagonal line, as a line scan gives them.
    std::vector<double> lx, ly, lz;
    for (int i = 0; i < 300; ++i) {
        lx.push_back(i / 299.0);
        // The line runs from (0, 0) to (1, 2), so its grid below covers y from 0 to 2.
        ly.push_back(2.0 * i / 299.0);
        lz.push_back(i);
    }
    for (int n : {2, 17, 33}) {
        const auto grid = gridByNearestSample(x, y, z, 0, 1, 0, 1, n);
        ASSERT_TRUE(grid.ok);
        EXPECT_EQ(*grid.values, nearestByScan(x, y, z, 0, 1, 0, 1, n)) << "n = " << n;
        const auto line = gridByNearestSample(lx, ly, lz, 0, 1, 0, 2, n);
        ASSERT_TRUE(line.ok);
        EXPECT_EQ(*line.values, nearestByScan(lx, ly, lz, 0, 1, 0, 2, n)) << "line, n = " << n;
    }
}

TEST(GridByNearestSample, EquallyNearSamplesGoToTheEarliest) {
    // Node (0.5, 0) lies halfway between both samples.
    const auto grid = gridByNearestSample({1, 0}, {0, 0}, {8, 3}, 0, 1, 0, 1, 3);
    ASSERT_TRUE(grid.ok);
    EXPECT_EQ(at(grid, 1, 0), 8.0);
    // Node (0, 1) is x = 0, y = 1: distance 1 to the sample at (0, 0) and sqrt(2) to the one at
    // (1, 0), so it takes 3.
    EXPECT_EQ(at(grid, 0, 2), 3.0);
}

TEST(GridByNearestSample, PositionsWhoseDistancesOverflowStillFindTheirNearestSample) {
    // Squared distances of such spans are infinite; the map must match the
    // same samples laid out on a unit scale instead of reading outside z.
    const std::vector<double> ux{-1, 1, 0, 0.25}, uy{0, 0, 1, -0.5}, z{1, 2, 3, 4};
    const auto unit = gridByNearestSample(ux, uy, z, -1, 1, -1, 1, 5);
    ASSERT_TRUE(unit.ok);
    // Squaring 1e160 already gives 1e320, beyond the largest double.
    for (double span : {1e160, 1e300, 1.7e308}) {
        std::vector<double> x, y;
        for (std::size_t i = 0; i < ux.size(); ++i) {
            x.push_back(ux[i] * span);
            y.push_back(uy[i] * span);
        }
        const auto grid = gridByNearestSample(x, y, z, -span, span, -span, span, 5);
        ASSERT_TRUE(grid.ok) << span;
        EXPECT_EQ(*grid.values, *unit.values) << span;
    }
}

namespace {

using Builder = std::function<bool(const std::vector<double>&, const std::vector<double>&, const std::vector<double>&)>;

// Pairs each builder's success flag with the value range it reports, so the shared tests can check
// every builder the same way.
struct NamedBuilder {
    const char* name;
    Builder build;
    std::function<std::pair<double, double>(const std::vector<double>&, const std::vector<double>&,
                                            const std::vector<double>&)>
        range;
};

std::vector<NamedBuilder> builders() {
    return {
        {"cell average", [](auto& x, auto& y, auto& z) { return gridByCellAverage(x, y, z, 0, 1, 0, 1, 8, 2, true).ok; },
         [](auto& x, auto& y, auto& z) {
             const auto g = gridByCellAverage(x, y, z, 0, 1, 0, 1, 8, 2, true);
             return std::pair{g.zmin, g.zmax};
         }},
        {"nearest", [](auto& x, auto& y, auto& z) { return gridByNearestSample(x, y, z, 0, 1, 0, 1, 8).ok; },
         [](auto& x, auto& y, auto& z) {
             const auto g = gridByNearestSample(x, y, z, 0, 1, 0, 1, 8);
             return std::pair{g.zmin, g.zmax};
         }},
        {"inverse distance", [](auto& x, auto& y, auto& z) { return gridByInverseDistance(x, y, z, 0, 1, 0, 1, 8, 1.0).ok; },
         [](auto& x, auto& y, auto& z) {
             const auto g = gridByInverseDistance(x, y, z, 0, 1, 0, 1, 8, 1.0);
             return std::pair{g.zmin, g.zmax};
         }},
        {"delaunay", [](auto& x, auto& y, auto& z) { return buildDelaunayLinear(x, y, z).ok; },
         [](auto& x, auto& y, auto& z) {
             const auto t = buildDelaunayLinear(x, y, z);
             return std::pair{t.zmin, t.zmax};
         }},
    };
}

}  // namespace

TEST(ScatteredGridding, EveryBuilderFailsWhenNoValueIsFinite) {
    const std::vector<double> x{0, 1, 0}, y{0, 0, 1}, z{kMissing, kMissing, kMissing};
    for (const auto& builder : builders()) EXPECT_FALSE(builder.build(x, y, z)) << builder.name;
}

TEST(ScatteredGridding, EveryBuilderWidensAConstantValueRange) {
    const std::vector<double> x{0, 1, 0}, y{0, 0, 1}, z{2.5, 2.5, 2.5};
    for (const auto& builder : builders()) {
        const auto [zmin, zmax] = builder.range(x, y, z);
        EXPECT_EQ(zmin, 2.5) << builder.name;
        // A range with no width is widened to [2.5, 2.5 + 1e-9].
        EXPECT_EQ(zmax, 2.5 + 1e-9) << builder.name;
    }
}

TEST(ScatteredGridding, GridBuildersRejectBadArguments) {
    const std::vector<double> x{0, 1}, y{0, 1}, z{1, 2};
    EXPECT_FALSE(gridByCellAverage(x, y, z, 0, 1, 0, 1, 1, 0, false).ok) << "one node";
    EXPECT_FALSE(gridByCellAverage(x, y, z, 0, 0, 0, 1, 4, 0, false).ok) << "no width";
    EXPECT_FALSE(gridByCellAverage(x, y, {1}, 0, 1, 0, 1, 4, 0, false).ok) << "lengths differ";
    EXPECT_FALSE(gridByNearestSample(x, y, z, 0, 1, 1, 1, 4).ok) << "no height";
    EXPECT_FALSE(gridByNearestSample({}, {}, {}, 0, 1, 0, 1, 4).ok) << "no sample";
    EXPECT_FALSE(gridByInverseDistance(x, {0}, z, 0, 1, 0, 1, 4, 1.0).ok) << "lengths differ";
    EXPECT_FALSE(gridByInverseDistance(x, y, z, 0, 1, 0, 1, 0, 1.0).ok) << "no node";
}

TEST(ScatteredGridding, CancelledBuildersStopWithoutResult) {
    std::vector<double> x, y, z;
    // The samples form a 100 x 100 lattice over the unit square, enough work for a builder to poll
    // more than once.
    for (int i = 0; i < 10000; ++i) {
        x.push_back((i % 100) / 99.0);
        y.push_back((i / 100) / 99.0);
        z.push_back(i);
    }
    int polls = 0;
    // The callback reports cancellation on its second call. The expected counts of exactly 2 show
    // that each builder stops at the first true poll and returns no result.
    auto cancelAtSecondPoll = [&] { return ++polls >= 2; };
    EXPECT_FALSE(gridByCellAverage(x, y, z, 0, 1, 0, 1, 64, 2, true, cancelAtSecondPoll).ok);
    EXPECT_EQ(polls, 2);
    polls = 0;
    EXPECT_FALSE(gridByNearestSample(x, y, z, 0, 1, 0, 1, 64, cancelAtSecondPoll).ok);
    EXPECT_EQ(polls, 2);
    polls = 0;
    EXPECT_FALSE(gridByInverseDistance(x, y, z, 0, 1, 0, 1, 64, 1.0, cancelAtSecondPoll).ok);
    EXPECT_EQ(polls, 2);
    polls = 0;
    EXPECT_FALSE(buildDelaunayLinear(x, y, z, cancelAtSecondPoll).ok);
    EXPECT_EQ(polls, 2);

    // A callback that never cancels must leave the builds successful.
    auto never = [] { return false; };
    EXPECT_TRUE(gridByCellAverage(x, y, z, 0, 1, 0, 1, 64, 2, true, never).ok);
    EXPECT_TRUE(buildDelaunayLinear(x, y, z, never).ok);
}

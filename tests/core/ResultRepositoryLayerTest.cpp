#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/LayerModelConfig.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"

using namespace dorvane;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
using Values = std::unordered_map<std::string, double>;

// A Layers section of constant compositions, one sublayer per layer.
class ConstantLayers : public LayerModelConfig {
public:
    ConstantLayers(const std::vector<std::int64_t>& thicknesses, const std::vector<std::string>& compositions) {
        const std::size_t n = thicknesses.size();
        values["NumberOfLayers"] = static_cast<std::int64_t>(n);
        values["ThicknessPerLayer"] = thicknesses;
        values["ElementsPerLayer"] = compositions;
        values["Parameterization"] = std::vector<std::string>(n, "Constant");
        values["Parameterization_Degree"] = std::vector<std::int64_t>(n, 0);
        values["N_sublayers"] = std::vector<std::int64_t>(n, 1);
        values["Discretization_scaling"] = std::vector<std::string>(n, "Linear");
        values["UseLayerRoughness"] = std::vector<bool>(n, false);
        values["UseLayerPorosity"] = std::vector<bool>(n, false);
    }
};

ResultEntry finishedEntry(double chi2) {
    ResultEntry entry;
    entry.status = FitStatus::Finished;
    entry.chi2 = chi2;
    return entry;
}

double valueOf(const ResultRepository::PlotData& plot, const std::string& sample) {
    for (std::size_t i = 0; i < plot.samples.size(); ++i) {
        if (plot.samples[i] == sample) return plot.values[i];
    }
    ADD_FAILURE() << "no slot for " << sample;
    return notANumber;
}

void expectSameValue(double actual, double expected, const std::string& what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    } else {
        EXPECT_NEAR(actual, expected, 1e-12) << what;
    }
}

// Si 1.0 over the first 100 units, then O 0.6 / Si 0.4 down to 400.
class SiliconOnOxideStore : public ::testing::Test {
protected:
    SiliconOnOxideStore() : config({100, 300}, {"Si:1", "O:0.6,Si:0.4"}), model(config) {}

    // A fit's result as the window stores it: with the value of every
    // parameter, then its stack.
    void fit(const std::string& sample, const Values& parameters = {}, double chi2 = 1.0) {
        ResultEntry entry = finishedEntry(chi2);
        entry.parameters = defaults;
        for (const auto& [name, value] : parameters) entry.parameters[name] = value;
        store.addOrUpdate(sample, entry);
        ASSERT_TRUE(store.updateLayerCache(sample, parameters, model, defaults));
    }

    ConstantLayers config;
    LayerModel model;
    const Values defaults = model.parameters;
    ResultRepository store{nullptr};
};

}  // namespace

TEST_F(SiliconOnOxideStore, ElementValuesFollowTheLayerAtEachDepth) {
    fit("A");
    store.addOrUpdate("bare", finishedEntry(2.0));
    struct Case {
        std::string quantity;
        double depth;
        double value;
    };
    const std::vector<Case> cases = {
        {"Si", 50.0, 1.0},   {"Si", 100.0, 1.0},  {"Si", 100.0000001, 0.4}, {"Si", 100.5, 0.4}, {"Si", 1000.0, 0.4},
        {"Si", -5.0, 1.0},   {"O", 50.0, 0.0},    {"O", 399.0, 0.6},  {"si", 250.0, 0.4},
        {"Al", 50.0, 0.0},   {"Si", infinity, 0.0}, {"Si", notANumber, 0.0}, {"Si", -infinity, 0.0},
    };
    for (const Case& c : cases) {
        const std::string what = c.quantity + " at " + std::to_string(c.depth);
        const auto plot = store.get2DPlotData(c.quantity, c.depth);
        expectSameValue(valueOf(plot, "A"), c.value, what);
        expectSameValue(valueOf(plot, "bare"), notANumber, what + " without layer stack");
        // Served from the cache the second time.
        expectSameValue(valueOf(store.get2DPlotData(c.quantity, c.depth), "A"), c.value, what + " again");
    }
    const auto integrated = [this](const std::string& quantity) {
        return valueOf(store.getIntegratedPlotData(quantity), "A");
    };
    EXPECT_NEAR(integrated("Si"), 0.55, 1e-12);
    EXPECT_NEAR(integrated("O"), 0.45, 1e-12);
    EXPECT_NEAR(integrated("Si"), 0.55, 1e-12);
    EXPECT_EQ(integrated("Al"), 0.0);
    EXPECT_TRUE(std::isnan(valueOf(store.getIntegratedPlotData("Si"), "bare")));
}

TEST_F(SiliconOnOxideStore, DepthAndChiSquareQuantities) {
    fit("A", {}, 3.0);
    store.setPosition("unfitted", 1.0, 1.0);
    for (const auto& plot : {store.get2DPlotData("Depth", 0.0), store.getIntegratedPlotData("Depth")}) {
        EXPECT_EQ(valueOf(plot, "A"), 400.0);
        EXPECT_TRUE(std::isnan(valueOf(plot, "unfitted")));
    }
    const auto chi2 = store.get2DPlotData("Chi2", 0.0);
    EXPECT_EQ(valueOf(chi2, "A"), 3.0);
    EXPECT_TRUE(std::isnan(valueOf(chi2, "unfitted")));
    // A finished fit without a layer stack is 0 deep.
    store.addOrUpdate("no stack", finishedEntry(1.0));
    EXPECT_EQ(valueOf(store.get2DPlotData("Depth", 0.0), "no stack"), 0.0);
    EXPECT_EQ(valueOf(store.getIntegratedPlotData("Depth"), "no stack"), 0.0);
}

// A point whose fit ended in Error, was cut off, waits or still runs holds
// the start values (or a passing guess) in its entry and its stack: no map,
// pie or statistic may take them for the point's values.
TEST_F(SiliconOnOxideStore, OnlyAFitThatFinishedGivesAPointValues) {
    fit("A", {{"Thickness_1", 50.0}}, 3.0);
    const std::vector<std::string> quantities = {"Chi2", "Chi2-RBS", "RBS", "Thickness_1", "Depth", "Si", "O"};
    for (const FitStatus status : {FitStatus::Error, FitStatus::Aborted, FitStatus::Running, FitStatus::InQueue}) {
        const std::string what = fitStatusText(status);
        ResultEntry unfinished;
        unfinished.status = status;
        unfinished.chi2 = 2.0;
        unfinished.breakdown["RBS"] = 1.0;
        unfinished.parameters["Thickness_1"] = 20.0;
        store.addOrUpdate("B", unfinished);
        ASSERT_TRUE(store.updateLayerCache("B", unfinished.parameters, model, defaults));
        for (const std::string& quantity : quantities) {
            expectSameValue(valueOf(store.get2DPlotData(quantity, 150.0), "B"), notANumber, what + " " + quantity);
            expectSameValue(valueOf(store.getIntegratedPlotData(quantity), "B"), notANumber,
                            what + " integrated " + quantity);
        }
        expectSameValue(valueOf(store.get2DPlotData("Thickness_1", 150.0), "A"), 50.0, what + " beside it");
        // The depths are A's alone: B's stack of 320 neither lowers the median nor counts at all.
        EXPECT_EQ(store.getMaxDepth(), 350.0) << what;
        EXPECT_EQ(store.getMedianDepth(), 350.0) << what;

        // Once its fit finishes, the point has its values, in the maps cached meanwhile too.
        ResultEntry finished = unfinished;
        finished.status = FitStatus::Finished;
        store.addOrUpdate("B", finished);
        expectSameValue(valueOf(store.get2DPlotData("Thickness_1", 150.0), "B"), 20.0, what + " finished");
        expectSameValue(valueOf(store.get2DPlotData("Chi2-RBS", 150.0), "B"), 1.0, what + " finished");
        expectSameValue(valueOf(store.get2DPlotData("Si", 150.0), "B"), 0.4, what + " finished");
        EXPECT_EQ(store.getMaxDepth(), 350.0) << what;
        EXPECT_EQ(store.getMedianDepth(), (320.0 + 350.0) / 2.0) << what;
    }
    // A run takes A up again: queued, it has no values until it finishes anew.
    ResultEntry queued = **store.get("A");
    queued.status = FitStatus::InQueue;
    store.addOrUpdate("A", queued);
    expectSameValue(valueOf(store.get2DPlotData("Thickness_1", 150.0), "A"), notANumber, "A queued");
    expectSameValue(valueOf(store.getIntegratedPlotData("Si"), "A"), notANumber, "A queued, integrated");
    EXPECT_EQ(store.getMaxDepth(), 320.0);
    EXPECT_EQ(store.getMedianDepth(), 320.0);
}

TEST_F(SiliconOnOxideStore, MethodChiSquareMapsFollowNewResults) {
    ResultEntry entry = finishedEntry(5.0);
    entry.breakdown["RBS"] = 4.0;
    for (const char* sample : {"A", "B"}) {
        store.addOrUpdate(sample, entry);
        ASSERT_TRUE(store.updateLayerCache(sample, {}, model, defaults));
    }
    EXPECT_EQ(valueOf(store.get2DPlotData("Chi2-RBS", 10.0), "A"), 4.0);
    EXPECT_EQ(valueOf(store.get2DPlotData("RBS", 10.0), "A"), 4.0);
    EXPECT_EQ(valueOf(store.getIntegratedPlotData("Chi2-RBS"), "A"), 4.0);

    // The desktop program's order for a new result: store it, then rebuild the stack.
    entry.breakdown["RBS"] = 1.5;
    store.addOrUpdate("B", entry);
    EXPECT_EQ(valueOf(store.get2DPlotData("Chi2-RBS", 10.0), "B"), 1.5);
    ASSERT_TRUE(store.updateLayerCache("B", {}, model, defaults));
    for (const char* quantity : {"Chi2-RBS", "RBS"}) {
        const auto plot = store.get2DPlotData(quantity, 10.0);
        EXPECT_EQ(valueOf(plot, "B"), 1.5) << quantity;
        EXPECT_EQ(valueOf(plot, "A"), 4.0) << quantity;
    }
}

TEST_F(SiliconOnOxideStore, CachedMapsFollowARebuiltStack) {
    fit("A");
    fit("B");
    EXPECT_EQ(valueOf(store.get2DPlotData("Si", 50.0), "B"), 1.0);
    EXPECT_EQ(valueOf(store.get2DPlotData("Depth", 0.0), "B"), 400.0);
    EXPECT_NEAR(valueOf(store.getIntegratedPlotData("Si"), "B"), 0.55, 1e-12);

    // B's top layer becomes thinner: depth 50 now lies in the oxide.
    ASSERT_TRUE(store.updateLayerCache("B", {{"Thickness_1", 20.0}}, model, defaults));
    const auto silicon = store.get2DPlotData("Si", 50.0);
    EXPECT_NEAR(valueOf(silicon, "B"), 0.4, 1e-12);
    EXPECT_EQ(valueOf(silicon, "A"), 1.0);
    EXPECT_EQ(valueOf(store.get2DPlotData("Depth", 0.0), "B"), 320.0);
    EXPECT_NEAR(valueOf(store.getIntegratedPlotData("Si"), "B"), (20.0 + 300.0 * 0.4) / 320.0, 1e-12);
    // The model keeps the values it was last given.
    EXPECT_EQ(model.parameters.at("Thickness_1"), 20.0);
}

TEST(ResultRepositoryLayers, IsotopeAndElementSpellings) {
    // C with natural isotopes, C-12 alone, deuterium, fluorine (one isotope).
    ConstantLayers config({1000}, {"C:0.4,C-12:0.2,D:0.2,F:0.2"});
    LayerModel model(config);
    ResultRepository store(nullptr);
    store.addOrUpdate("A", finishedEntry(1.0));
    ASSERT_TRUE(store.updateLayerCache("A", {}, model, model.parameters));
    struct Case {
        std::string quantity;
        double value;
    };
    const std::vector<Case> cases = {
        {"C", 0.4},  {"c", 0.4},   {"C-12", 0.2}, {"12C", 0.2}, {"12c", 0.2}, {"c-12", 0.2},
        {"C-13", 0.0}, {"D", 0.2}, {"d", 0.2},    {"H-2", 0.2}, {"2H", 0.2},  {"H", 0.0},
        {"T", 0.0},  {"F", 0.2},   {"f", 0.2},    {"F-19", 0.2}, {"Xx-3", 0.0}, {"12", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(valueOf(store.get2DPlotData(c.quantity, 500.0), "A"), c.value, 1e-12) << c.quantity;
        // Both kinds of map read a quantity by the same rule.
        expectSameValue(valueOf(store.getIntegratedPlotData(c.quantity), "A"), c.value, c.quantity + " integrated");
    }
}

TEST(ResultRepositoryLayers, MedianAndMaximumOfTheRecordedDepths) {
    ConstantLayers config({100}, {"Si:1"});
    LayerModel model(config);
    ResultRepository store(nullptr);
    EXPECT_EQ(store.getMedianDepth(), 0.0);
    EXPECT_EQ(store.getMaxDepth(), 0.0);
    // A finished fit, then its stack, as the desktop program stores a result.
    const auto record = [&](const std::string& sample, double thickness) {
        store.addOrUpdate(sample, finishedEntry(1.0));
        ASSERT_TRUE(store.updateLayerCache(sample, {{"Thickness_1", thickness}}, model, model.parameters));
    };
    record("s10", 10.0);
    record("s20", 20.0);
    record("s30", 30.0);
    EXPECT_EQ(store.getMedianDepth(), 20.0);
    EXPECT_EQ(store.getMaxDepth(), 30.0);
    record("s40", 40.0);
    EXPECT_EQ(store.getMedianDepth(), 25.0);
    EXPECT_EQ(store.getMaxDepth(), 40.0);
    store.remove("s40");
    store.remove("s30");
    EXPECT_EQ(store.getMedianDepth(), 15.0);
    EXPECT_EQ(store.getMaxDepth(), 20.0);

    // Recording the same depth again changes nothing; a new depth moves the sample.
    record("s20", 20.0);
    EXPECT_EQ(store.getMedianDepth(), 15.0);
    record("s20", 5.0);
    EXPECT_EQ(store.getMedianDepth(), 7.5);
    EXPECT_EQ(store.getMaxDepth(), 10.0);
    store.remove("unknown");
    EXPECT_EQ(store.getMaxDepth(), 10.0);

    store.clear();
    EXPECT_EQ(store.getMedianDepth(), 0.0);
    EXPECT_EQ(store.getMaxDepth(), 0.0);
    record("again", 60.0);
    EXPECT_EQ(store.getMedianDepth(), 60.0);
}

// A result stored without parameters (a row of a project that fits none)
// gets its stack from the base values, and keeps holding none of its own:
// the values of its row are those it was written with.
TEST_F(SiliconOnOxideStore, AStackLeavesTheStoredEntryAsItWasStored) {
    store.addOrUpdate("A", finishedEntry(2.0));
    const auto before = store.snapshot();
    const std::shared_ptr<ResultEntry> stored = before->at("A");

    ASSERT_TRUE(store.updateLayerCache("A", {}, model, defaults));
    EXPECT_EQ(store.get("A")->get(), stored.get());
    EXPECT_TRUE(stored->parameters.empty());
    EXPECT_EQ(store.snapshot().get(), before.get());
    EXPECT_EQ(valueOf(store.get2DPlotData("Depth", 0.0), "A"), 400.0);

    ASSERT_TRUE(store.updateLayerCache("A", {{"Thickness_1", 50.0}}, model, defaults));
    EXPECT_EQ(store.get("A")->get(), stored.get());
    EXPECT_TRUE(stored->parameters.empty());
    EXPECT_EQ(valueOf(store.get2DPlotData("Depth", 0.0), "A"), 350.0);
}

TEST_F(SiliconOnOxideStore, AStackForAnUnknownSampleCreatesAnEntryThatSnapshotsShowAfterTheNextWrite) {
    fit("A");
    const auto before = store.snapshot();
    ASSERT_TRUE(store.updateLayerCache("new", {}, model, defaults));
    const auto created = store.get("new");
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ((*created)->status, FitStatus::Running);
    EXPECT_EQ((*created)->sequence, 0u);
    EXPECT_EQ((*created)->parameters, defaults);
    EXPECT_EQ(store.snapshot().get(), before.get());
    store.setPosition("A", 1.0, 1.0);
    EXPECT_EQ(store.snapshot()->count("new"), 1u);
    // The stack waits for a finished fit: the entry made for it has none.
    EXPECT_TRUE(std::isnan(valueOf(store.get2DPlotData("Depth", 0.0), "new")));
    EXPECT_EQ(store.getMaxDepth(), 400.0);
    ResultEntry finished = **created;
    finished.status = FitStatus::Finished;
    store.addOrUpdate("new", finished);
    EXPECT_EQ(valueOf(store.get2DPlotData("Depth", 0.0), "new"), 400.0);
}

TEST_F(SiliconOnOxideStore, AFailedRebuildKeepsThePreviousStack) {
    fit("A");
    EXPECT_EQ(store.getMaxDepth(), 400.0);
    model.sublayerCounts = {1, 1, 1};  // no longer one count per layer
    EXPECT_FALSE(store.updateLayerCache("A", {{"Thickness_1", 10.0}}, model, defaults));
    EXPECT_EQ(store.getMaxDepth(), 400.0);
    EXPECT_EQ(valueOf(store.get2DPlotData("Depth", 0.0), "A"), 400.0);
    EXPECT_EQ(valueOf(store.get2DPlotData("Si", 150.0), "A"), 0.4);
    // The store stays usable.
    model.sublayerCounts = {1, 1};
    EXPECT_TRUE(store.updateLayerCache("A", {{"Thickness_1", 10.0}}, model, defaults));
    EXPECT_EQ(store.getMaxDepth(), 310.0);
}

TEST_F(SiliconOnOxideStore, RemoveDropsTheSampleFromLayerMapsAndDepths) {
    fit("A", {{"Thickness_1", 10.0}});
    fit("B");
    fit("C", {{"Thickness_2", 900.0}});
    EXPECT_EQ(store.getMaxDepth(), 1000.0);
    const auto before = store.get2DPlotData("Si", 50.0);
    ASSERT_EQ(before.samples, (std::vector<std::string>{"A", "B", "C"}));
    store.remove("B");
    const auto silicon = store.get2DPlotData("Si", 50.0);
    EXPECT_EQ(silicon.samples, (std::vector<std::string>{"A", "C"}));
    EXPECT_NEAR(silicon.values[0], 0.4, 1e-12);
    EXPECT_NEAR(silicon.values[1], 1.0, 1e-12);
    EXPECT_EQ(store.getMaxDepth(), 1000.0);
    EXPECT_EQ(store.getMedianDepth(), (310.0 + 1000.0) / 2.0);
    // Added again, B has no layer stack until it is rebuilt.
    store.addOrUpdate("B", finishedEntry(1.0));
    EXPECT_TRUE(std::isnan(valueOf(store.get2DPlotData("Si", 50.0), "B")));
}

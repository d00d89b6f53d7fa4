/*
 * Checks the vorn Config aggregate and the runtime records RuntimeReaction, RuntimeCase and
 * RuntimeLayer. A new Config carries format version 1, the name "default" and nine sections, each
 * reporting a "VORN."-prefixed section name. Copying or assigning a Config must give sections
 * whose data and rules are independent of the source. The runtime tests pin which RuntimeReaction
 * fields make a reaction non-default and what moving a RuntimeCase leaves behind in its source.
 */
#include "core/vorn/Config.h"
#include "core/vorn/RuntimeCase.h"

#include "tests/config/SettingValueEquality.h"

#include <gtest/gtest.h>

#include <functional>

using vorn::Config;
using vorn::RuntimeCase;
using vorn::RuntimeReaction;

TEST(VornConfig, NewConfigurationHoldsVersionNameAndNamedSections) {
    const Config config;
    EXPECT_EQ(config.format_version, 1);
    EXPECT_EQ(config.name, "default");
    const std::vector<const dorvane::ConfigBase*> sections{
        &config.setup,  &config.detector,       &config.calculation, &config.target,    &config.foil,
        &config.simulation, &config.cross_sections, &config.reaction, &config.validation};
    const std::vector<std::string> names{"VORN.Setup",      "VORN.Detector",      "VORN.Calculation",
                                         "VORN.Target",     "VORN.Foil",          "VORN.Simulation",
                                         "VORN.CrossSections", "VORN.Reaction",   "VORN.Validation"};
    // The section names are compared in declaration order, so the two vectors must stay aligned
    // entry for entry.
    for (std::size_t i = 0; i < sections.size(); ++i) EXPECT_EQ(sections[i]->sectionName(), names[i]);
    EXPECT_TRUE(config.target.data().enabled);
    EXPECT_FALSE(config.foil.data().enabled);
    // Only the foil section has a rule for "Enabled". The target is enabled with no such setting,
    // while the foil starts disabled and must be switched on.
    EXPECT_EQ(config.foil.ruleFor("Enabled") != nullptr, true);
    EXPECT_EQ(config.target.ruleFor("Enabled"), nullptr);
}

TEST(VornConfig, CopiesAreIndependentOfTheirSource) {
    Config source;
    source.name = "source";
    // The second argument to set is true here and in every call below. An empty diagnostics list
    // means the value was accepted.
    ASSERT_TRUE(source.foil.set({{"Enabled", true}}, true).diagnostics.empty());
    ASSERT_TRUE(source.setup.set({{"BeamEnergyKeV", 2000.0}}, true).diagnostics.empty());

    Config copy(source);
    EXPECT_EQ(copy.name, "source");
    EXPECT_TRUE(copy.foil.data().enabled);
    EXPECT_TRUE(copy.target.data().enabled);
    EXPECT_EQ(copy.setup.data().beamEnergyKeV, 2000.0);

    // Changing the copy after construction must leave the source at 2000, so the two configs
    // cannot share section data.
    ASSERT_TRUE(copy.setup.set({{"BeamEnergyKeV", 3000.0}}, true).diagnostics.empty());
    EXPECT_EQ(source.setup.data().beamEnergyKeV, 2000.0);

    Config assigned;
    assigned = copy;
    EXPECT_EQ(assigned.setup.data().beamEnergyKeV, 3000.0);
    EXPECT_TRUE(assigned.foil.data().enabled);
    // Assignment must carry the foil's rule table too, not just its values.
    EXPECT_EQ(assigned.foil.ruleFor("Enabled") != nullptr, true);
}

// Each lambda moves exactly one field away from its value-initialised state, and that change alone
// must make isDefault false. Negative productZ and productMassAmu are still accepted as default,
// so isDefault does not test those two fields for exact zero.
TEST(VornRuntimeRecords, OnlyTheValueInitialisedReactionIsTheDefault) {
    EXPECT_TRUE(RuntimeReaction{}.isDefault());
    std::vector<std::function<void(RuntimeReaction&)>> changes{
        [](RuntimeReaction& r) { r.mode = vorn::ReactionMode::ElasticRecoil; },
        [](RuntimeReaction& r) { r.product = "p"; },
        [](RuntimeReaction& r) { r.productZ = 1; },
        [](RuntimeReaction& r) { r.productMassAmu = 1.0; },
        [](RuntimeReaction& r) { r.residualZ = 6; },
        [](RuntimeReaction& r) { r.residualMassAmu = 12.0; },
        [](RuntimeReaction& r) { r.qValueKeV = 0.5; },
        [](RuntimeReaction& r) { r.useSecondaryBranch = true; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        RuntimeReaction reaction;
        changes[i](reaction);
        EXPECT_FALSE(reaction.isDefault()) << i;
    }
    RuntimeReaction notGiven;
    notGiven.productZ = -1;
    notGiven.productMassAmu = -2.0;
    EXPECT_TRUE(notGiven.isDefault());
}

// Moving must empty the source's layers vector and its product string. The numeric fields
// beamEnergy, fwhm, liveTime and qValueKeV keep their values, because moving a double copies it.
// The moved-from object is read on purpose, which is why the lint warnings are suppressed.
TEST(VornRuntimeRecords, MovingACaseEmptiesLayersAndProductAndKeepsNumbers) {
    RuntimeCase source;
    source.beamEnergy = 2000.0;
    source.fwhm = 15.0;
    source.liveTime = 9.5;
    source.layers.push_back({200.0, 1.0, {{"Au", 1.0}}});
    source.reaction.product = "He4";
    source.reaction.qValueKeV = 1.25;

    RuntimeCase moved(std::move(source));
    ASSERT_EQ(moved.layers.size(), 1u);
    EXPECT_EQ(moved.layers[0].isotopes[0].name, "Au");
    EXPECT_EQ(moved.reaction.product, "He4");
    EXPECT_EQ(moved.beamEnergy, 2000.0);
    EXPECT_TRUE(source.layers.empty());          // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(source.reaction.product.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.beamEnergy, 2000.0);
    EXPECT_EQ(source.fwhm, 15.0);
    EXPECT_EQ(source.liveTime, 9.5);
    EXPECT_EQ(source.reaction.qValueKeV, 1.25);

    RuntimeCase assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.layers.size(), 1u);
    EXPECT_TRUE(moved.layers.empty());  // NOLINT(bugprone-use-after-move)

    // Copying from the assigned case must keep its single layer in both objects.
    const RuntimeCase copy = assigned;
    EXPECT_EQ(copy.layers.size(), 1u);
    EXPECT_EQ(assigned.layers.size(), 1u);
    // A default RuntimeLayer carries a stopping correction factor of 1.
    EXPECT_EQ(vorn::RuntimeLayer{}.stoppingCorrection, 1.0);
}

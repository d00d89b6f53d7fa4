// The desktop program runs in the user's locale; where its decimal mark is a
// comma, every number read from text must still read with a point.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "config/CLocaleNumber.h"
#include "config/LayerModelConfig.h"
#include "core/LayerModel.h"
#include "core/NegativeProfile.h"
#include "core/species/NumberText.h"
#include "core/vorn/SpectrumSynthesis.h"

using namespace dorvane;

namespace {

// Switches the process to a German locale for one test and back afterwards.
class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        previous = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            GTEST_SKIP() << "Locale de_DE.UTF-8 is not installed (scripts/setup generates it).";
        }
        // The locale really reads a point as the end of a number.
        ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);
    }
    void TearDown() override { std::setlocale(LC_ALL, previous.c_str()); }

    std::string previous;
};

}  // namespace

TEST_F(DecimalCommaLocale, NumberTextReadsAPoint) {
    EXPECT_EQ(textToDouble("0.3"), 0.3);
    EXPECT_EQ(textToDouble(" 2.5e1x"), 25.0);
    EXPECT_EQ(wholeNumber("0.25"), 0.25);
    EXPECT_FALSE(wholeNumber("0,25").has_value());
}

TEST_F(DecimalCommaLocale, LayerCompositionKeepsEveryElement) {
    LayerModelConfig config;
    ASSERT_FALSE(config
                     .set({{"ElementsPerLayer", std::vector<std::string>{"Ti:0.3,O:0.6"}},
                           {"Parameterization", std::vector<std::string>{"Constant"}}},
                          true)
                     .hasErrors());
    const LayerModel model(config);
    ASSERT_EQ(model.parameters.count("Cons_1_Ti"), 1u);
    ASSERT_EQ(model.parameters.count("Cons_1_O"), 1u);
    EXPECT_DOUBLE_EQ(model.parameters.at("Cons_1_O") / model.parameters.at("Cons_1_Ti"), 2.0);
}

TEST_F(DecimalCommaLocale, EngineCompositionKeepsEveryElement) {
    const auto entries = vorn::parseCompositionList("Au:0.25,Ag:0.75");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].second, 0.25);
    EXPECT_EQ(entries[1].second, 0.75);
}

// A finding writes its numbers with a point too: a profile's depth with the
// digits that tell it from the layer's edge, a coefficient with every digit
// its verdict hangs on, a zero without a sign.
TEST_F(DecimalCommaLocale, FindingsWriteNumbersWithAPoint) {
    EXPECT_EQ(cLocaleNumberText(0.25), "0.25");
    EXPECT_EQ(cLocaleNumberText(-0.0), "0");
    EXPECT_EQ(exactNumberText(0.24999999), "0.24999999");
    EXPECT_EQ(exactNumberText(-0.0), "0");
    EXPECT_EQ(exactNumberText(1e308), "1e+308");
    EXPECT_EQ((NegativeProfile{0.9999996, -1e-10}.where()), "at 0.9999996 of the layer's depth");
    EXPECT_EQ((NegativeProfile{0.500488, -1e-10}.where()), "at 0.500488 of the layer's depth");
    EXPECT_EQ((NegativeProfile{1e-9, -1e-10}.where()), "at 1e-09 of the layer's depth");
}

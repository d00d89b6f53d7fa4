/*
 * Checks Chi2Form against hand-worked values, the infinity it returns for empty or non-finite
 * input, and the messages of the Chi2Error it throws. messageOf runs calc and returns the caught
 * message, or "<no error>" when calc returns normally. Mode names match in any case, yet "chi2" is
 * unsupported in every spelling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Chi2Error.h"
#include "core/Chi2Form.h"

using dorvane::Chi2Error;
using dorvane::Chi2Form;

namespace {

std::string messageOf(const Chi2Form& form, const std::vector<double>& data,
                      const std::vector<double>& theo) {
    try {
        form.calc(data, theo);
    } catch (const Chi2Error& error) {
        return error.what();
    }
    return "<no error>";
}

}  // namespace

TEST(Chi2Form, WorkedValues) {
    struct Case {
        const char* name;
        std::vector<double> data, theo;
        double expected;
    };
    const double g = std::sqrt(16.25) - 0.5;
    // With data {10, 0} and theo {8, 3}, pearson is 4/8 + 9/3 = 3.5 and mse is 4 + 9 = 13, a sum
    // rather than a mean. Neyman is 4/10 + 9 = 9.4, so the channel with zero data adds its squared
    // difference undivided.
    const Case cases[] = {
        {"neyman", {10, 0}, {8, 3}, 9.4},
        {"pearson", {10, 0}, {8, 3}, 3.5},
        {"mse", {10, 0}, {8, 3}, 13.0},
        {"Pearson", {10, 0}, {8, 3}, 3.5},
        {"NEYMAN", {10, 0}, {8, 3}, 9.4},
        {"neyman", {4}, {4}, 0.0},
        {"pearson", {4}, {4}, 0.0},
        {"mse", {4}, {4}, 0.0},
        {"poisson", {4}, {4}, 0.0},
        {"gaussian", {4}, {4}, std::log(4 / g) - (g - 4) * (g - 4) / g},
        {"poisson", {1}, {0.5}, -1.0},
        {"poisson", {0}, {2}, 4.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Chi2Form(c.name).calc(c.data, c.theo), c.expected, 1e-12) << c.name;
    }
    // The same gaussian case as in the table, checked against its value rounded to four places.
    EXPECT_NEAR(Chi2Form("gaussian").calc({4}, {4}), 0.0624, 1e-4);
}

TEST(Chi2Form, UnusableInputGivesInfinityForEveryName) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // "chi2" throws on usable input, so an infinity here shows that the unusable-input check runs
    // before the name is looked at.
    for (const char* name : {"neyman", "pearson", "mse", "poisson", "gaussian", "chi2"}) {
        const Chi2Form form(name);
        EXPECT_EQ(form.calc({}, {}), infinity) << name;
        EXPECT_EQ(form.calc({1, nan}, {1, 1}), infinity) << name;
        EXPECT_EQ(form.calc({1, 1}, {infinity, 1}), infinity) << name;
    }
}

TEST(Chi2Form, Errors) {
    EXPECT_EQ(messageOf(Chi2Form("chi2"), {1}, {1}), "Chi2Form: unsupported mode chi2");
    EXPECT_EQ(messageOf(Chi2Form("Chi2"), {1}, {1}), "Chi2Form: unsupported mode Chi2");
    // The size check comes before the name is looked at.
    EXPECT_EQ(messageOf(Chi2Form("chi2"), {1, 2, 3}, {1, 2, 3, 4}),
              "Chi2Form: data and theo size mismatch");
    // Empty data against one theo value throws instead of giving infinity, so the size check comes
    // before the unusable-input check.
    EXPECT_EQ(messageOf(Chi2Form("neyman"), {}, {1}), "Chi2Form: data and theo size mismatch");
}

// Numbers the program writes or reads must not change under a locale whose
// decimal separator is a comma (Qt switches the C library to the user's
// locale at start).
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProgramStartup.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DecimalCommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup generates it)";
        }
        m_previousGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
        m_root = fs::temp_directory_path() / ("dorvane-decimal-comma-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        setenv("APPDATA", m_root.c_str(), 1);
    }
    void TearDown() override {
        std::locale::global(m_previousGlobal);
        std::setlocale(LC_ALL, "C");
        fs::remove_all(m_root);
    }

    std::locale m_previousGlobal;
    fs::path m_root;
};

TEST_F(DecimalCommaLocaleTest, ScaleFactorTextKeepsTheDecimalPoint) {
    EXPECT_EQ(dorvane::scaleFactorText(1.5), "1.5");
    EXPECT_EQ(dorvane::scaleFactorText(1.25), "1.25");
}

TEST_F(DecimalCommaLocaleTest, PreferencesRoundTripTheScaleFactor) {
    dorvane::ApplicationSettings written;
    written.scalingFactor = 1.25;
    ASSERT_TRUE(written.save());
    std::ifstream in(dorvane::ApplicationSettings::filePath());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("scalingFactor = 1.25"), std::string::npos) << text.str();

    dorvane::ApplicationSettings read;
    ASSERT_TRUE(read.load());
    EXPECT_EQ(read.scalingFactor, 1.25);
}

}  // namespace

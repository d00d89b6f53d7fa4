#pragma once

#include "core/vorn/Config.h"
#include "core/vorn/RuntimeCase.h"
#include "core/vorn/SpectrumSynthesis.h"
#include "core/vorn/kernel/StoppingCalculator.h"
#include "core/vorn/kernel/StoppingTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn::testing {

// 2 MeV 4He at 165 degrees, normal incidence, exit 15 degrees from the
// normal, 1 keV per channel, 1e11 particles x sr; without detector resolution
// and straggling the edges of a spectrum are sharp, so that the fill of an
// edge channel locates the edge to a fraction of a keV.
class SynthesisFixture : public ::testing::Test {
protected:
    SynthesisFixture() {
        setup({{"BeamSpecies", std::string("He-4")},
               {"BeamEnergyKeV", 2000.0},
               {"ThetaDeg", 165.0},
               {"AlphaDeg", 0.0},
               {"BetaDeg", 15.0},
               {"CalibrationOffset", 0.0},
               {"CalibrationLinear", 1.0},
               {"ParticlesSr", 1e11},
               {"DetectorFwhmKeV", 0.0}});
        calculation({{"Straggling", false}, {"ScreeningModel", std::string("Andersen")}});
        detector({{"Channels", std::int64_t{2100}}});
    }

    void setup(const dorvane::SettingMap& values) { ASSERT_FALSE(config.setup.set(values, true).hasErrors()); }
    void calculation(const dorvane::SettingMap& values) {
        ASSERT_FALSE(config.calculation.set(values, true).hasErrors());
    }
    void detector(const dorvane::SettingMap& values) { ASSERT_FALSE(config.detector.set(values, true).hasErrors()); }

    static RuntimeLayer layer(double thickness, std::vector<std::pair<std::string, double>> constituents) {
        RuntimeLayer result;
        result.thickness = thickness;
        for (auto& [name, amount] : constituents) result.isotopes.push_back({name, amount});
        return result;
    }

    static RuntimeCase caseOf(std::vector<RuntimeLayer> layers) {
        RuntimeCase result;
        result.layers = std::move(layers);
        return result;
    }

    CaseSpectrum run(const RuntimeCase& runtimeCase, const kernel::CrossSectionTable* table = nullptr) const {
        return synthesizeCase(config, runtimeCase, calculator, table, nullptr);
    }

    // The energy of a sharp upper edge: the fill of the partly filled channel
    // above the plateau, read against the plateau below it.
    static double upperEdge(const std::vector<double>& spectrum) {
        std::size_t c = spectrum.size() - 1;
        while (c > 0 && !(spectrum[c] > 0.0)) --c;
        return static_cast<double>(c) + spectrum[c] / spectrum[c - 1];
    }
    // The same for the lower end of a signal that ends above channel 0.
    static double lowerEdge(const std::vector<double>& spectrum) {
        std::size_t c = 0;
        while (c + 1 < spectrum.size() && !(spectrum[c] > 0.0)) ++c;
        return static_cast<double>(c + 1) - spectrum[c] / spectrum[c + 1];
    }

    // Where a falling edge crosses half the height of the channel `plateau`
    // below it, interpolated between channel centres (within 0.1 keV of a sharp edge).
    static double halfHeight(const std::vector<double>& spectrum, std::size_t plateau) {
        const double half = spectrum[plateau] / 2.0;
        std::size_t c = plateau;
        while (c + 1 < spectrum.size() && spectrum[c + 1] >= half) ++c;
        return static_cast<double>(c) + 0.5 + (spectrum[c] - half) / (spectrum[c] - spectrum[c + 1]);
    }

    Config config;
    kernel::StoppingTable table;
    kernel::StoppingCalculator calculator{table, nullptr};
};

}  // namespace vorn::testing

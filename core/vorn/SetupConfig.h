#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/SetupConfigData.h"

namespace vorn {

// Beam, scattering geometry, energy calibration, dose and detector resolution.
class SetupConfig : public dorvane::ConfigBase {
public:
    SetupConfig();

    SetupConfigData data() const;

    // The widest beam spread (FWHM, keV) the synthesis simulates right at a
    // beam energy: it averages the cross section over the spread at up to
    // two standard deviations around the beam's energy, a treatment for a
    // spread small against that energy. Those energies stay within a quarter
    // of the beam energy.
    static double widestBeamSpreadKeV(double beamEnergyKeV);

    // Whether a calibration's energy grows from channel 0 on, so that every
    // detected energy maps to a channel: a linear term above 0, or one of 0
    // with a quadratic term above 0.
    static bool energyGrowsWithChannel(double linear, double quadratic);

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) override;
};

}  // namespace vorn

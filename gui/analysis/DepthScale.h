#pragma once

#include "core/LayerParameters.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane {

class ConfigBase;

// Converts depths between areal density (1e15 atoms/cm2, the layer model's
// thickness unit) and nm through each layer's atomic density: the configured
// mass density times Avogadro's number over the mean molar mass, or, without
// one, Avogadro's number over the fraction-weighted molar volumes of the
// layer's elements, and 3.3e22 atoms/cm3 when neither can be determined.
class DepthScale {
public:
    static constexpr double kAvogadro = 6.02214076e23;
    static constexpr double kDefaultAtomicDensity = 3.3e22;  // atoms/cm3
    static constexpr double kArealToLength = 1e22;           // nm = areal * 1e22 / atoms per cm3
    static constexpr double kDeuteriumMass = 2.01410177812;
    static constexpr double kFallbackMass = 1.0;
    static constexpr double kElementDensityFloor = 1.0;  // g/cm3

    struct SpeciesFraction {
        std::string name;
        double fraction = 0.0;
        // From the layer element's own isotope records; 0 when they carry no mass.
        double molarMass = 0.0;
    };

    // Depth boundaries from the surface: 0, then the running sums.
    struct Tables {
        std::vector<double> areal;
        std::vector<double> nanometres;
    };

    using MassCache = std::unordered_map<std::string, double>;

    // Keeps its own cache of atomic masses.
    DepthScale() : m_massCache(&m_ownMassCache) {}
    // Shares a longer-lived cache of atomic masses (the window keeps one for
    // the whole program run).
    DepthScale(double massDensity, MassCache& massCache) : m_massDensity(massDensity), m_massCache(&massCache) {}
    DepthScale(const DepthScale&) = delete;
    DepthScale& operator=(const DepthScale&) = delete;

    // The configured Density, else MassDensity, when it is a number above 0;
    // -1 otherwise.
    static double configuredMassDensity(const ConfigBase& layers);

    // Mass density in g/cm3 used by layerAtomicDensity; not above 0 = none.
    void setMassDensity(double gramsPerCm3) { m_massDensity = gramsPerCm3; }
    double massDensity() const { return m_massDensity; }

    // Mean atomic mass in u of an element symbol, an isotope name ("C-12",
    // "12C", "D", "T") or 1.0 for anything the species tables do not know.
    double meanAtomicMass(const std::string& name) const;

    // The layer's elements with concentrations normalised to 1 (all 0 when
    // they sum to nothing), sorted by name.
    static std::vector<SpeciesFraction> normalizedFractions(const LayerParameters& layer);

    double layerAtomicDensity(const LayerParameters& layer) const;

    // Cumulative boundaries of a layer stack in both units; nothing for an
    // empty stack or one without any thickness.
    std::optional<Tables> layerDepthsNm(const std::vector<LayerParameters>& layers) const;

    // Maps x from one boundary table to the other: linear between
    // boundaries, continued with the totals' ratio beyond the last one.
    static double interpolateDepth(double x, const std::vector<double>& source, const std::vector<double>& target);

    static bool tablesUsable(const Tables& tables) {
        return tables.areal.size() >= 2 && tables.areal.size() == tables.nanometres.size();
    }

private:
    double m_massDensity = -1.0;
    MassCache m_ownMassCache;
    MassCache* m_massCache;
};

}  // namespace dorvane

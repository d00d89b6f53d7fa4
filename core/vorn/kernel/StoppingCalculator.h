#pragma once

#include "core/vorn/kernel/BatchOptions.h"
#include "core/vorn/kernel/Layer.h"
#include "core/vorn/kernel/Projectile.h"
#include "core/vorn/kernel/StoppingOptions.h"
#include "core/vorn/kernel/StoppingParams.h"
#include "core/vorn/kernel/StoppingTable.h"

#include <vector>

namespace vorn::kernel {

// Stopping of an ion in an element or a layer, in eV per 1e15 atoms/cm2
// (energies in keV, masses in u). Electronic stopping follows the
// Ziegler-Biersack-Littmark formulas over the built-in coefficient table, with
// an Andersen-Ziegler style variant, a correction for H and He in C and Si
// (ZBKKK), optional user coefficients and tabulated curves; nuclear stopping
// is the universal one. Stateless: one instance serves all threads at once.
class StoppingCalculator {
 public:
  // Both objects are referenced and must outlive the calculator; params may be null.
  StoppingCalculator(const StoppingTable& table, const StoppingParams* params);

  double stopping_element(const Projectile& projectile, int z2, double m2, const StoppingOptions& options,
                          StoppingIndex index) const;

  // Entry i is stopping_element of projectile i with z2[i] and m2[i]; the
  // target vectors must be at least as long as the projectile vector.
  void stopping_elements(const std::vector<Projectile>& projectiles, const std::vector<int>& z2,
                         const std::vector<double>& m2, const StoppingOptions& options, StoppingIndex index,
                         std::vector<double>& out, const BatchOptions* batch = nullptr) const;

  // The user coefficients; null when the calculator uses the built-in table
  // alone, which every calculator without them computes alike.
  const StoppingParams* params() const { return m_params; }

  // Bragg's additivity over the layer's nuclides, weighted by their shares.
  double stopping_layer(const Projectile& projectile, const Layer& layer, const StoppingOptions& options,
                        StoppingIndex index) const;

  // Entry i is stopping_layer of projectile i in layer i.
  void stopping_layers(const std::vector<Projectile>& projectiles, const std::vector<Layer>& layers,
                       const StoppingOptions& options, StoppingIndex index, std::vector<double>& out,
                       const BatchOptions* batch = nullptr) const;

 private:
  double electronic_H_ZB(int z2, double e, const StoppingOptions& options) const;
  double electronic_He_ZB(double m1, int z2, double E, const StoppingOptions& options) const;
  double electronic_heavy_ZB(int z1, double m1, int z2, double E, const StoppingOptions& options) const;
  double electronic_ZB(int z1, double m1, int z2, double E, const StoppingOptions& options) const;
  double electronic_H_AZ(int z2, double e) const;
  double electronic_He_AZ(double m1, int z2, double E) const;
  double electronic_heavy_AZ(int z1, double m1, int z2, double E) const;
  double electronic_AZ(int z1, double m1, int z2, double E, const StoppingOptions& options) const;
  double electronic_KKK(int z1, double m1, int z2, double E, const StoppingOptions& options) const;
  double nuclear_ZB(int z1, double m1, int z2, double m2, double E) const;
  double lookup_table_stopping(const Projectile& projectile, int z2, double m2, const StoppingOptions& options,
                               StoppingIndex index) const;

  // Electronic stopping of the formula modes, before the user scale.
  double electronicByMode(int z1, double m1, int z2, double E, const StoppingOptions& options) const;
  double userElectronicScale(int z2) const;
  double heavyIonCorrection(int z2, double e) const;

  const StoppingTable& m_table;
  const StoppingParams* m_params;
};

}  // namespace vorn::kernel

#include "core/vorn/kernel/StoppingCurveFile.h"

#include "config/TomlFile.h"
#include "core/species/SpeciesFormulaError.h"
#include "core/vorn/EnumText.h"

#include "core/vorn/kernel/Nuclides.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vorn::kernel {
namespace {

double numberOr(const toml::node* node, double fallback) {
  if (node == nullptr) return fallback;
  if (const auto* v = node->as_floating_point()) return v->get();
  if (const auto* v = node->as_integer()) return static_cast<double>(v->get());
  if (const auto* v = node->as_boolean()) return v->get() ? 1.0 : 0.0;
  return fallback;
}

// Z values are truncated like the file's numbers are read; absurd ones stay
// absurd (and are rejected) instead of overflowing the conversion.
std::int32_t truncatedZ(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -1e6, 1e6));
}

std::vector<double> numberArray(const toml::node* node) {
  std::vector<double> numbers;
  const toml::array* array = node != nullptr ? node->as_array() : nullptr;
  if (array == nullptr) return numbers;
  numbers.reserve(array->size());
  for (const toml::node& element : *array) numbers.push_back(numberOr(&element, 0.0));
  return numbers;
}

std::string textOr(const toml::node* node, const std::string& fallback) {
  if (node == nullptr) return fallback;
  if (const auto* v = node->as_string()) return v->get();
  return fallback;
}

StoppingComponent componentFromText(const std::string& text) {
  const std::string lower = vorn::toLower(text);
  if (lower == "electronic") return StoppingComponent::Electronic;
  if (lower == "nuclear") return StoppingComponent::Nuclear;
  return StoppingComponent::Total;
}

// Energies of a curve in its file unit, and the factor to the unit the lookup
// compares with (keV of the whole projectile, or keV/u for per-mass units).
struct EnergyUnit {
  bool perAmu = false;
  double toKeV = 1.0;
};

EnergyUnit energyUnitFromText(const std::string& text) {
  const std::string lower = vorn::toLower(text);
  if (lower == "kev_per_amu") return {true, 1.0};
  if (lower == "ev_per_amu") return {true, 1e-3};
  if (lower == "mev_per_amu") return {true, 1e3};
  if (lower == "mev") return {false, 1e3};
  if (lower == "ev") return {false, 1e-3};
  return {false, 1.0};
}

// A name with a count no double holds names nothing, as an unknown name does
// (the outputs stay untouched): the entry then needs its Z and mass written.
template <typename Resolve>
void resolveName(Resolve resolve, const std::string& name, int& z, double& massAmu) {
  try {
    resolve(name, z, massAmu);
  } catch (const dorvane::SpeciesFormulaError&) {
  }
}

bool readCurve(const toml::table& table, StoppingCurveEntry& entry) {
  int projectileZ = 0;
  double projectileMass = 0.0;
  resolveName(resolveParticle, textOr(table.get("projectile"), {}), projectileZ, projectileMass);
  int targetZ = 0;
  double targetMass = 0.0;
  resolveName(resolveAverageSpecies, textOr(table.get("target"), {}), targetZ, targetMass);

  entry.projectileZ = truncatedZ(numberOr(table.get("projectile_z"), projectileZ));
  entry.projectileMassAmu = numberOr(table.get("projectile_mass_amu"), projectileMass);
  entry.targetZ = truncatedZ(numberOr(table.get("target_z"), targetZ));
  entry.targetMassAmu = numberOr(table.get("target_mass_amu"), targetMass);
  entry.component = componentFromText(textOr(table.get("component"), "total"));
  const EnergyUnit unit = energyUnitFromText(textOr(table.get("energy_unit"), "keV"));
  entry.perAmu = unit.perAmu;
  entry.energies = numberArray(table.get("energies"));
  entry.values = numberArray(table.get("values"));

  if (entry.projectileZ < 1 || entry.targetZ < 1 || entry.energies.empty() ||
      entry.energies.size() != entry.values.size()) {
    return false;
  }
  for (double& energy : entry.energies) energy *= unit.toKeV;
  if (!std::is_sorted(entry.energies.begin(), entry.energies.end())) {
    std::vector<std::pair<double, double>> points;
    points.reserve(entry.energies.size());
    for (std::size_t i = 0; i < entry.energies.size(); ++i) points.emplace_back(entry.energies[i], entry.values[i]);
    std::sort(points.begin(), points.end());
    for (std::size_t i = 0; i < points.size(); ++i) {
      entry.energies[i] = points[i].first;
      entry.values[i] = points[i].second;
    }
  }
  return true;
}

}  // namespace

StoppingCurveSet parseStoppingCurveFile(const std::string& path) {
  const toml::table document = dorvane::parseTomlFile(path);
  StoppingCurveSet set;
  const toml::array* entries = document["entries"].as_array();
  if (entries == nullptr) return set;
  for (const toml::node& node : *entries) {
    const toml::table* table = node.as_table();
    if (table == nullptr) continue;
    StoppingCurveEntry entry;
    if (readCurve(*table, entry)) set.entries.push_back(std::move(entry));
  }
  return set;
}

const StoppingCurveSet* loadStoppingCurveSetCached(const std::string& path) {
  if (path.empty()) return nullptr;
  // A path that cannot be resolved (a name too long, a folder the user may
  // not enter) is read as written, where its own failure is reported.
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  const std::string key = error ? path : canonical.string();

  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<const StoppingCurveSet>> cache;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto found = cache.find(key);
  if (found != cache.end()) return found->second.get();
  auto set = std::make_unique<const StoppingCurveSet>(parseStoppingCurveFile(key));
  const StoppingCurveSet* result = set.get();
  cache.emplace(key, std::move(set));
  return result;
}

}  // namespace vorn::kernel

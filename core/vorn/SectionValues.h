#pragma once

#include "config/ConfigBase.h"

#include <cstdint>
#include <string>
#include <vector>

// Shared reading of engine section values into typed snapshots.
namespace vorn::sectionvalues {

// Each reader takes the key's current value. A value stored as another
// alternative than the reader's type throws std::bad_variant_access; the
// sections' own checks keep that from happening for whole numbers (see
// normaliseNumbers).
bool readBool(const dorvane::ConfigBase& section, const char* key);
double readDouble(const dorvane::ConfigBase& section, const char* key);
std::int64_t readInt64(const dorvane::ConfigBase& section, const char* key);
// The low 32 bits of an int64 value; the rules keep these values small.
std::int32_t readInt32(const dorvane::ConfigBase& section, const char* key);
std::string readString(const dorvane::ConfigBase& section, const char* key);
std::vector<bool> readBoolList(const dorvane::ConfigBase& section, const char* key);
std::vector<std::int64_t> readInt64List(const dorvane::ConfigBase& section, const char* key);
std::vector<double> readDoubleList(const dorvane::ConfigBase& section, const char* key);
std::vector<std::string> readStringList(const dorvane::ConfigBase& section, const char* key);

// Brings every merged value to the kind of its default. The number rules admit
// whole numbers for decimal keys and integer lists for decimal lists; stored as
// they arrive, they would make every later reading of the key fail far away
// from the caller that set it. Whole numbers therefore become doubles here,
// before the section stores them. A nested list under a flat list key has no
// meaningful flat form and is reported as an error naming the key.
void normaliseNumbers(const std::string& sectionName, const dorvane::SettingMap& defaults,
                      dorvane::ValidationReport& report, dorvane::SettingMap& merged);

// Adds an error naming the key when a beam or reaction particle name is not
// one the synthesis can simulate: a name of no particle (see
// kernel::resolveParticle), or an isotope the element tables hold no mass
// for, which the kinematics would otherwise give the mass Z. `particle` is
// what the name stands for in the message ("beam species").
void checkParticleName(const std::string& sectionName, const char* key, const std::string& particleName,
                       const std::string& particle, dorvane::ValidationReport& report);

}  // namespace vorn::sectionvalues

/*
 * Test helpers that decide whether two setting values, or two maps of them, hold the same data.
 * sameValues walks a map key by key and hands each pair to sameValue. sameValue first requires
 * both values to hold the same variant alternative, then dispatches on that type. Tables and
 * IBA-method maps recurse back into sameValue, while vectors go through sameList and sameElement,
 * which compare doubles and numeric struct fields with sameNumber. The forward declarations let
 * these functions call each other recursively.
 */
#pragma once

#include "config/SettingValue.h"

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace dorvane::testing {

// Deep, kind-exact comparison of setting values (the value types carry no
// equality operators of their own). NaN equals NaN so that stored NaNs
// compare equal after a round trip.
inline bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Declared early because sameTable calls it before its definition.
bool sameValue(const SettingValue& a, const SettingValue& b);

inline bool sameTable(const std::shared_ptr<SettingTable>& a, const std::shared_ptr<SettingTable>& b) {
    // A null pointer and an empty table count as equal: nullptr against a table with zero entries
    // gives true, but nullptr against a one-entry table gives false.
    const bool aEmpty = !a || a->map.empty();
    const bool bEmpty = !b || b->map.empty();
    if (aEmpty || bEmpty) return aEmpty == bEmpty;
    // Equal sizes plus every key of a found in b imply both tables have the same key set, since
    // map keys are unique.
    if (a->map.size() != b->map.size()) return false;
    for (const auto& [key, value] : a->map) {
        auto it = b->map.find(key);
        if (it == b->map.end() || !sameValue(value, it->second)) return false;
    }
    return true;
}

// Declared early because sameElement recurses into it for nested vectors and for ratios.
template <typename T>
bool sameList(const std::vector<T>& a, const std::vector<T>& b);

template <typename T>
bool sameElement(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, double>) {
        return sameNumber(a, b);
    } else if constexpr (std::is_same_v<T, ParameterEntry>) {
        // Every field is compared, and the numeric ones go through sameNumber so that NaN bounds
        // or values still match.
        return a.name == b.name && sameNumber(a.value, b.value) && sameNumber(a.lower, b.lower) &&
               sameNumber(a.upper, b.upper) && a.status == b.status;
    } else if constexpr (std::is_same_v<T, ParameterConstraint>) {
        return a.name == b.name && a.parameters == b.parameters && sameList(a.ratios, b.ratios) &&
               sameNumber(a.value, b.value) && sameNumber(a.lower, b.lower) && sameNumber(a.upper, b.upper) &&
               a.status == b.status;
    } else if constexpr (std::is_same_v<T, SelectionMethodEntry>) {
        return a.key == b.key && a.method == b.method && sameNumber(a.threshold, b.threshold);
    } else if constexpr (std::is_same_v<T, std::vector<double>> || std::is_same_v<T, std::vector<std::int64_t>>) {
        return sameList(a, b);
    } else {
        // Any other element type falls back to its own ==.
        return a == b;
    }
}

template <typename T>
bool sameList(const std::vector<T>& a, const std::vector<T>& b) {
    // A size mismatch fails before any element is read.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameElement<T>(a[i], b[i])) return false;
    }
    return true;
}

inline bool sameValue(const SettingValue& a, const SettingValue& b) {
    // Checking the index first guarantees std::get<T>(b) below cannot throw, and it makes an int64
    // 5 differ from a double 5.0.
    if (a.index() != b.index()) return false;
    return std::visit(
        [&b](const auto& left) -> bool {
            using T = std::decay_t<decltype(left)>;
            const auto& right = std::get<T>(b);
            if constexpr (std::is_same_v<T, double>) {
                return sameNumber(left, right);
            } else if constexpr (std::is_same_v<T, std::shared_ptr<SettingTable>>) {
                return sameTable(left, right);
            } else if constexpr (std::is_same_v<T, SettingIBAMethod>) {
                if (left.map.size() != right.map.size()) return false;
                for (const auto& [key, value] : left.map) {
                    auto it = right.map.find(key);
                    // IBA-method entries are converted with toSettingValue so the generic
                    // comparison handles them recursively.
                    if (it == right.map.end() || !sameValue(toSettingValue(value), toSettingValue(it->second)))
                        return false;
                }
                return true;
            } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                                 std::is_same_v<T, std::string>) {
                return left == right;
            } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
                return left == right;
            } else {
                // Every remaining alternative is a vector handled element-wise by sameList.
                return sameList(left, right);
            }
        },
        a);
}

inline bool sameValues(const std::unordered_map<std::string, SettingValue>& a,
                       const std::unordered_map<std::string, SettingValue>& b) {
    // Equal sizes plus a successful lookup for each key of a mean both maps have the same keys.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end() || !sameValue(value, it->second)) return false;
    }
    return true;
}

}  // namespace dorvane::testing

/*
 * Compares two setting values alternative by alternative with overloads of same, recursing through
 * vectors, tables and method maps. sameSettingValue checks the held alternative first and then
 * dispatches to the overload for that type, which calls sameSettingValue again for nested table
 * and method entries.
 */
#include "config/SettingValueEquality.h"

#include <cstring>
#include <type_traits>

namespace dorvane {

namespace {

// Comparing bytes, not values, makes a NaN equal to itself and tells 0.0 apart from -0.0, because
// their bit patterns differ.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(bool a, bool b) { return a == b; }
bool same(std::int64_t a, std::int64_t b) { return a == b; }
bool same(const std::string& a, const std::string& b) { return a == b; }
bool same(const ParameterEntry& a, const ParameterEntry& b) {
    return a.name == b.name && same(a.value, b.value) && same(a.lower, b.lower) && same(a.upper, b.upper) &&
           a.status == b.status;
}
bool same(const SelectionMethodEntry& a, const SelectionMethodEntry& b) {
    return a.key == b.key && a.method == b.method && same(a.threshold, b.threshold);
}
// Declared ahead so that the constraint overload below can compare its ratio list.
template <typename T>
bool same(const std::vector<T>& a, const std::vector<T>& b);
bool same(const ParameterConstraint& a, const ParameterConstraint& b) {
    return a.name == b.name && a.parameters == b.parameters && same(a.ratios, b.ratios) && same(a.value, b.value) &&
           same(a.lower, b.lower) && same(a.upper, b.upper) && a.status == b.status;
}
bool same(const std::shared_ptr<SettingTable>& a, const std::shared_ptr<SettingTable>& b);
bool same(const SettingIBAMethod& a, const SettingIBAMethod& b) {
    if (a.map.size() != b.map.size()) return false;
    for (const auto& [key, value] : a.map) {
        const auto other = b.map.find(key);
        // Method values are widened to SettingValue so that the one shared comparison handles
        // them.
        if (other == b.map.end() || !sameSettingValue(toSettingValue(value), toSettingValue(other->second))) {
            return false;
        }
    }
    return true;
}
template <typename T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast selects the overload for the element type, for example same(double, double) for
        // a list of doubles.
        if (!same(static_cast<const T&>(a[i]), static_cast<const T&>(b[i]))) return false;
    }
    return true;
}
bool same(const std::vector<bool>& a, const std::vector<bool>& b) { return a == b; }
bool same(const std::shared_ptr<SettingTable>& a, const std::shared_ptr<SettingTable>& b) {
    // The same pointer, including two null pointers, is equal without looking inside.
    if (a == b) return true;
    // A null and a non-null table differ. Tables of different sizes differ without any lookup.
    if (!a || !b || a->map.size() != b->map.size()) return false;
    for (const auto& [key, value] : a->map) {
        const auto other = b->map.find(key);
        if (other == b->map.end() || !sameSettingValue(value, other->second)) return false;
    }
    return true;
}

}  // namespace

bool sameSettingValue(const SettingValue& a, const SettingValue& b) {
    // The alternatives must match first; this also guarantees that std::get<T>(b) below cannot
    // throw.
    if (a.index() != b.index()) return false;
    return std::visit(
        [&b](const auto& left) {
            using T = std::decay_t<decltype(left)>;
            return same(left, std::get<T>(b));
        },
        a);
}

}  // namespace dorvane

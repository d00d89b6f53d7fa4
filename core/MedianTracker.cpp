/*
 * Keeps a multiset of doubles split into a lower and an upper multiset, so that the median and the
 * maximum can be read from the ends of the halves. Each insert or erase puts the value in one
 * half, and rebalance then restores the size rule.
 */
#include "core/MedianTracker.h"

#include <cmath>
#include <iterator>

namespace dorvane {

void MedianTracker::insert(double value) {
    if (std::isnan(value)) return;
    // A value equal to the largest lower value goes low. The first value always goes low. One
    // insert unbalances by at most one value, which rebalance then moves.
    if (m_lower.empty() || value <= *m_lower.rbegin()) {
        m_lower.insert(value);
    } else {
        m_upper.insert(value);
    }
    rebalance();
}

void MedianTracker::erase(double value) {
    if (std::isnan(value)) return;
    if (const auto found = m_lower.find(value); found != m_lower.end()) {
        m_lower.erase(found);
    } else if (const auto above = m_upper.find(value); above != m_upper.end()) {
        m_upper.erase(above);
    } else {
        return;
    }
    rebalance();
}

void MedianTracker::clear() {
    m_lower.clear();
    m_upper.clear();
}

double MedianTracker::median() const {
    if (m_lower.empty()) return 0.0;
    if (m_lower.size() > m_upper.size()) return *m_lower.rbegin();
    // Even count: with lower {1, 3} and upper {5, 9}, the median is (3 + 5) / 2 = 4.
    return (*m_lower.rbegin() + *m_upper.begin()) / 2.0;
}

double MedianTracker::max() const {
    if (m_lower.empty()) return 0.0;
    // With a single value, the upper half is empty and the lower half holds it.
    return m_upper.empty() ? *m_lower.rbegin() : *m_upper.rbegin();
}

void MedianTracker::rebalance() {
    while (m_lower.size() > m_upper.size() + 1) {
        const auto largest = std::prev(m_lower.end());
        m_upper.insert(*largest);
        m_lower.erase(largest);
    }
    while (m_upper.size() > m_lower.size()) {
        const auto smallest = m_upper.begin();
        m_lower.insert(*smallest);
        m_upper.erase(smallest);
    }
}

}  // namespace dorvane

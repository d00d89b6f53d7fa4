#pragma once

#include <cstddef>
#include <set>

namespace dorvane {

// The median and the largest of a changing multiset of numbers, each insert
// and erase in logarithmic time (a sorted vector costs a linear shift per
// insert, which made loading a large map quadratic).
//
// The values are split into a lower and an upper half: every value of the
// lower half is at most every value of the upper half, and the lower half
// holds as many values as the upper one or one more. NaN has no place in an
// order, so it is neither stored nor counted.
class MedianTracker {
public:
    void insert(double value);
    // Removes one value equal to value; nothing when there is none.
    void erase(double value);
    void clear();

    std::size_t size() const { return m_lower.size() + m_upper.size(); }
    bool empty() const { return m_lower.empty(); }
    // The middle value, or the mean of the two middle values for an even
    // count; 0 when empty.
    double median() const;
    // 0 when empty.
    double max() const;

private:
    void rebalance();

    std::multiset<double> m_lower;
    std::multiset<double> m_upper;
};

}  // namespace dorvane

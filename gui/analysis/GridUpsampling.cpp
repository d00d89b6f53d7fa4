/*
 * Refines a grid in two separate passes. Each row is first resampled into a buffer of rows by the
 * new column count, then each column of that buffer into the final grid. One scratch vector of the
 * finite cells' positions and values is reused for every line; resampleLine clears it before each
 * use.
 */
#include "gui/analysis/GridUpsampling.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace dorvane {
namespace {

// Resamples one line of `count` source cells, read at stride `stride` from
// `source`, onto `newCount` positions written at stride `newStride`.
void resampleLine(const double* source, int count, std::size_t stride, double* target, int newCount,
                  std::size_t newStride, int factor, std::vector<std::pair<double, double>>& finite) {
    finite.clear();
    for (int i = 0; i < count; ++i) {
        const double v = source[i * stride];
        if (std::isfinite(v)) finite.emplace_back(i, v);
    }
    if (finite.empty()) return;  // the target line stays NaN
    // Target index i maps to source position u = i / factor. With factor 3, i = 4 gives u ≈ 1.333,
    // a third of the way from cell 1 to cell 2. span is never 0, because upsampleGrid passes only
    // lines of two or more cells.
    const double span = static_cast<double>(factor) * (count - 1);
    std::size_t segment = 0;
    for (int i = 0; i < newCount; ++i) {
        double& out = target[i * newStride];
        if (finite.size() == 1) {
            out = finite[0].second;
            continue;
        }
        const double u = i / span * (count - 1);
        if (u <= finite.front().first) {
            out = finite.front().second;
        } else if (u >= finite.back().first) {
            out = finite.back().second;
        } else {
            while (finite[segment + 1].first < u) ++segment;
            const auto& [c0, v0] = finite[segment];
            const auto& [c1, v1] = finite[segment + 1];
            const double w = (u - c0) / (c1 - c0);
            out = v0 * (1.0 - w) + v1 * w;
        }
    }
}

}  // namespace

// Invalid input returns the caller's array untouched. Otherwise 4 columns at factor 3 become 3 * 3
// + 1 = 10, keeping every original node.
UpsampledGrid upsampleGrid(SharedDoubles values, int rows, int cols, int factor) {
    if (!values || rows <= 1 || cols <= 1 || factor <= 1 ||
        values->size() != static_cast<std::size_t>(rows) * cols) {
        return {std::move(values), rows, cols};
    }
    const int newCols = factor * (cols - 1) + 1;
    const int newRows = factor * (rows - 1) + 1;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::pair<double, double>> finite;

    std::vector<double> wide(static_cast<std::size_t>(rows) * newCols, nan);
    for (int row = 0; row < rows; ++row) {
        resampleLine(values->data() + static_cast<std::size_t>(cols) * row, cols, 1,
                     wide.data() + static_cast<std::size_t>(newCols) * row, newCols, 1, factor, finite);
    }
    std::vector<double> refined(static_cast<std::size_t>(newRows) * newCols, nan);
    for (int col = 0; col < newCols; ++col) {
        // Here the column pass reads the row-pass buffer at a stride of one full widened row.
        resampleLine(wide.data() + col, rows, newCols, refined.data() + col, newRows, newCols, factor, finite);
    }
    return {std::make_shared<const std::vector<double>>(std::move(refined)), newRows, newCols};
}

}  // namespace dorvane

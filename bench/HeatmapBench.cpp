// Heat-map gridding and raster sampling for a whole scan: 256 x 256 jittered
// sample positions with a smooth field plus noise, computed on one core the
// way the heat-map view does it for each interpolation mode. Prints the time
// per map (gridding, raster sampling of a 600 x 600 pixel canvas, total) and
// the Delaunay gridding time at growing sample counts, as processor time of
// the one thread.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <time.h>

#include "gui/analysis/GridUpsampling.h"
#include "gui/analysis/HeatInterpolation.h"
#include "gui/analysis/HeatRasterSampler.h"
#include "gui/analysis/ScatteredGridding.h"

using namespace dorvane;

namespace {

struct Scan {
    std::vector<double> x, y, z;
    double xmin, xmax, ymin, ymax;
};

// side x side positions on a 0.1 mm pitch, each moved by up to 40 % of the
// pitch, with a smooth field (two bumps on a slope) plus 2 % noise.
Scan makeScan(int side, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.4, 0.4);
    std::normal_distribution<double> noise(0.0, 0.02);
    const double pitch = 0.1;
    Scan scan;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const double x = (i + jitter(rng)) * pitch;
            const double y = (j + jitter(rng)) * pitch;
            const double u = x / (side * pitch), v = y / (side * pitch);
            const double field = 0.5 + 0.3 * u + std::exp(-40 * ((u - 0.3) * (u - 0.3) + (v - 0.6) * (v - 0.6))) +
                                 0.6 * std::sin(6 * u) * std::cos(4 * v);
            scan.x.push_back(x);
            scan.y.push_back(y);
            scan.z.push_back(field + noise(rng));
        }
    }
    const auto [xlow, xhigh] = std::minmax_element(scan.x.begin(), scan.x.end());
    const auto [ylow, yhigh] = std::minmax_element(scan.y.begin(), scan.y.end());
    scan.xmin = *xlow;
    scan.xmax = *xhigh;
    scan.ymin = *ylow;
    scan.ymax = *yhigh;
    return scan;
}

// Processor time of this thread: the work runs on one core, and the figure
// stays meaningful while other jobs share the machine.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double millisecondsOf(const std::function<void()>& work) {
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}

// Median of three runs, so one disturbed run does not decide.
double medianMilliseconds(const std::function<void()>& work) {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(millisecondsOf(work));
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

constexpr int kCanvas = 600;

// Asks the raster for every pixel of the canvas, row by row as the
// spectrogram does; returns the count of coloured pixels so that the work
// cannot be optimised away.
int renderCanvas(const HeatRasterSampler& raster, const Scan& scan) {
    int coloured = 0;
    for (int row = 0; row < kCanvas; ++row) {
        const double y = scan.ymin + (scan.ymax - scan.ymin) * (row + 0.5) / kCanvas;
        for (int col = 0; col < kCanvas; ++col) {
            const double x = scan.xmin + (scan.xmax - scan.xmin) * (col + 0.5) / kCanvas;
            coloured += std::isfinite(raster.value(x, y)) ? 1 : 0;
        }
    }
    return coloured;
}

// Every sample at index 0, s, 2s, ... with s = ceil(N / cap).
Scan thinned(const Scan& scan, std::size_t cap) {
    const std::size_t count = scan.x.size();
    if (count <= cap) return scan;
    const std::size_t step = (count + cap - 1) / cap;
    Scan result = scan;
    result.x.clear();
    result.y.clear();
    result.z.clear();
    for (std::size_t i = 0; i < count; i += step) {
        result.x.push_back(scan.x[i]);
        result.y.push_back(scan.y[i]);
        result.z.push_back(scan.z[i]);
    }
    return result;
}

struct MapTiming {
    double gridding = 0.0;
    double sampling = 0.0;
    int coloured = 0;
};

MapTiming timeMode(HeatInterpolation mode, const Scan& scan) {
    const int samples = static_cast<int>(scan.x.size());
    const int gridNodes = std::clamp(2 * static_cast<int>(std::sqrt(samples)), 120, 400);
    const int kernel = static_cast<int>(mode);
    MapTiming timing;
    switch (mode) {
        case HeatInterpolation::None:
        case HeatInterpolation::Linear:
        case HeatInterpolation::Quadratic:
        case HeatInterpolation::Cubic:
        case HeatInterpolation::Upsampling: {
            const bool fillHoles = mode != HeatInterpolation::None && mode != HeatInterpolation::Upsampling;
            HeatGrid grid;
            UpsampledGrid shown;
            timing.gridding = medianMilliseconds([&] {
                grid = gridByCellAverage(scan.x, scan.y, scan.z, scan.xmin, scan.xmax, scan.ymin, scan.ymax, gridNodes,
                                         2, fillHoles);
                shown = mode == HeatInterpolation::Upsampling ? upsampleGrid(grid.values, grid.rows, grid.cols, 3)
                                                              : UpsampledGrid{grid.values, grid.rows, grid.cols};
            });
            const int shownKernel = mode == HeatInterpolation::Upsampling ? static_cast<int>(HeatInterpolation::None) : kernel;
            const HeatRasterSampler raster(shown.values, shown.cols, shown.rows, scan.xmin, scan.xmax, scan.ymin,
                                           scan.ymax, shownKernel, nullptr, nullptr, nullptr, nullptr);
            timing.sampling = medianMilliseconds([&] { timing.coloured = renderCanvas(raster, scan); });
            break;
        }
        case HeatInterpolation::IDW: {
            const Scan few = thinned(scan, 1200);
            // The largest grid the view allows for inverse-distance maps.
            const int nodes = 128;
            HeatGrid grid;
            timing.gridding = medianMilliseconds([&] {
                grid = gridByInverseDistance(few.x, few.y, few.z, scan.xmin, scan.xmax, scan.ymin, scan.ymax, nodes, 1.0);
            });
            const HeatRasterSampler raster(grid.values, grid.cols, grid.rows, scan.xmin, scan.xmax, scan.ymin, scan.ymax,
                                           kernel, nullptr, nullptr, nullptr, nullptr);
            timing.sampling = medianMilliseconds([&] { timing.coloured = renderCanvas(raster, scan); });
            break;
        }
        case HeatInterpolation::DelaunayLinear: {
            HeatTriangulation t;
            timing.gridding = medianMilliseconds([&] { t = buildDelaunayLinear(scan.x, scan.y, scan.z); });
            timing.sampling = medianMilliseconds([&] {
                const HeatRasterSampler raster(nullptr, 0, 0, scan.xmin, scan.xmax, scan.ymin, scan.ymax, kernel, t.x,
                                               t.y, t.z, t.triangles);
                timing.coloured = renderCanvas(raster, scan);
            });
            break;
        }
    }
    return timing;
}

const char* modeName(HeatInterpolation mode) {
    switch (mode) {
        case HeatInterpolation::None: return "None";
        case HeatInterpolation::Linear: return "Linear";
        case HeatInterpolation::Quadratic: return "Quadratic";
        case HeatInterpolation::Cubic: return "Cubic";
        case HeatInterpolation::IDW: return "IDW";
        case HeatInterpolation::Upsampling: return "Upsampling";
        case HeatInterpolation::DelaunayLinear: return "DelaunayLinear";
    }
    return "?";
}

}  // namespace

int main() {
    const Scan scan = makeScan(256, 2026);
    std::printf("Heat map of %zu scattered samples, one core, raster %d x %d pixels\n(processor time of the one thread, median of 3 runs)\n",
                scan.x.size(), kCanvas, kCanvas);
    // One untimed map first: the process's first large allocations cost
    // page faults that every later map reuses.
    timeMode(HeatInterpolation::Linear, scan);
    std::printf("%-16s %12s %12s %12s %10s\n", "mode", "grid ms", "raster ms", "total ms", "coloured");
    for (auto mode : {HeatInterpolation::None, HeatInterpolation::Linear, HeatInterpolation::Quadratic,
                      HeatInterpolation::Cubic, HeatInterpolation::IDW, HeatInterpolation::Upsampling,
                      HeatInterpolation::DelaunayLinear}) {
        const auto t = timeMode(mode, scan);
        std::printf("%-16s %12.1f %12.1f %12.1f %10d\n", modeName(mode), t.gridding, t.sampling,
                    t.gridding + t.sampling, t.coloured);
    }

    // Values no scan should have but a broken fit can give: one value near
    // the largest double (inverse-distance sums overflowed, leaving a grid of
    // infinities that every pixel searched), and a grid with a single finite
    // cell, where every pixel's nearest-finite search crosses the grid.
    std::printf("\nHostile maps of %zu samples: raster time of the whole canvas (GUI thread)\n", scan.x.size());
    // On a scan 1 mm wide every node lies within 1 mm of that sample, where
    // its weight times its value overflowed.
    Scan extreme = scan;
    const double width = scan.xmax - scan.xmin;
    for (double* position : {&extreme.xmin, &extreme.xmax, &extreme.ymin, &extreme.ymax}) *position /= width;
    for (auto* positions : {&extreme.x, &extreme.y}) {
        for (double& position : *positions) position /= width;
    }
    extreme.z[0] = 1.79e308;
    const auto idw = timeMode(HeatInterpolation::IDW, extreme);
    std::printf("%-34s %10.1f ms (gridding on the worker %.1f ms), coloured %d\n", "IDW 1 mm wide, one value 1.79e308",
                idw.sampling, idw.gridding, idw.coloured);
    const int sparseNodes = 400;
    std::vector<double> sparse(static_cast<std::size_t>(sparseNodes) * sparseNodes,
                               std::numeric_limits<double>::quiet_NaN());
    sparse.back() = 1.0;
    const auto sparseValues = std::make_shared<const std::vector<double>>(std::move(sparse));
    for (auto mode : {HeatInterpolation::Linear, HeatInterpolation::Cubic}) {
        int coloured = 0;
        const double ms = medianMilliseconds([&] {
            const HeatRasterSampler raster(sparseValues, sparseNodes, sparseNodes, scan.xmin, scan.xmax, scan.ymin,
                                           scan.ymax, static_cast<int>(mode), nullptr, nullptr, nullptr, nullptr);
            coloured = renderCanvas(raster, scan);
        });
        std::printf("%-34s %10.1f ms, coloured %d\n",
                    (std::string(modeName(mode)) + ", one finite cell of 400 x 400").c_str(), ms, coloured);
    }

    std::printf("\nDelaunay gridding against the sample count\n");
    std::printf("%10s %12s %22s\n", "samples", "ms", "ns per N log2 N");
    for (int side : {64, 128, 256}) {
        const Scan part = makeScan(side, 7);
        const double n = static_cast<double>(part.x.size());
        const double ms = medianMilliseconds([&] { buildDelaunayLinear(part.x, part.y, part.z); });
        std::printf("%10.0f %12.1f %22.2f\n", n, ms, ms * 1e6 / (n * std::log2(n)));
    }
    return 0;
}

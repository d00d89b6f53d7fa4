#pragma once

#include <vector>

#include "gui/analysis/CancellationCheck.h"
#include "gui/analysis/HeatGrid.h"
#include "gui/analysis/HeatTriangulation.h"

namespace dorvane {

// Turns scattered map samples (x[i], y[i], z[i]) into a grid or triangulation
// that a raster can show. A sample counts only when its x, y and z are all
// finite. The builders never throw on bad data: they return ok = false, as
// they do when the cancellation check answers true.

// Averages the samples in n x n equal cells of the box (samples outside the
// box land in the border cells), then fills empty cells by `passes`
// neighbour-mean passes and, with fillHoles, every remaining one from the
// nearest filled cell. zmin/zmax span every finite z.
HeatGrid gridByCellAverage(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                           double xmin, double xmax, double ymin, double ymax, int n, int passes, bool fillHoles,
                           const CancellationCheck& cancelled = {});

// Each empty (not finite) cell takes the mean of its filled 8-neighbours;
// cells filled in one pass feed only the next. At least one pass.
void fillGridByNeighbourMean(std::vector<double>& values, int rows, int cols, int passes);

// Each empty cell takes the value of the filled cell fewest 4-neighbour steps
// away; ties go to the wave that arrives first (lower index, then the order
// up, down, left, right).
void fillGridHoles(std::vector<double>& values, int rows, int cols);

// Every node of the n x n grid spanning the box takes the value of the nearest
// sample; of equally near samples the earliest.
HeatGrid gridByNearestSample(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                             double xmin, double xmax, double ymin, double ymax, int n,
                             const CancellationCheck& cancelled = {});

// Every node takes the mean of all samples weighted by 1/(d^2 + 1e-12)^(power/2),
// d measured in units of the map's extent (the larger side of the box), so
// that a map of micrometres is weighed as the same map in metres.
HeatGrid gridByInverseDistance(const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<double>& z, double xmin, double xmax, double ymin, double ymax,
                               int n, double power, const CancellationCheck& cancelled = {});

// Delaunay triangulation of the samples (equal positions merged to their mean
// value); ok = false for fewer than three distinct positions or when all lie
// on one line, within a share of the samples' own extent.
HeatTriangulation buildDelaunayLinear(const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<double>& z, const CancellationCheck& cancelled = {});

}  // namespace dorvane

#pragma once

#include <vector>

#include "gui/analysis/SharedArrays.h"

namespace dorvane {

// The value of one heat map at any point of its box: from a grid through one
// of the kernels nearest cell, bilinear, quadratic (3 x 3 cells) or cubic
// Catmull-Rom (4 x 4 cells), or from a triangulation by linear interpolation
// inside the triangle that holds the point. NaN where the map has no value.
//
// value() remembers the triangle that answered last, because neighbouring
// pixels mostly share one; that memo is not locked, so one sampler serves
// one thread at a time.
class HeatRasterSampler {
public:
    // mode is a HeatInterpolation value: 0 nearest, 1 and 5 bilinear,
    // 2 quadratic, 3 cubic, 6 triangles (x, y, z and triangles); any other
    // the nearest finite cell. Node (column i, row j) of the grid lies at
    // (xmin + i dx, ymin + j dy), the nodes spanning the box.
    HeatRasterSampler(SharedDoubles values, int cols, int rows, double xmin, double xmax, double ymin, double ymax,
                      int mode, SharedDoubles x, SharedDoubles y, SharedDoubles z, SharedInts triangles);

    double value(double x, double y) const;

    bool trianglesUsable() const { return m_trianglesUsable; }

    // Linear interpolation inside triangle record i; NaN when (x, y) lies
    // outside it (beyond a tolerance of 1e-12 of its barycentric weights and
    // of the map's extent) or i is no record.
    double triangleValue(int record, double x, double y) const;

    // The value of the cell nearest to fractional column t and row r, or of
    // the first finite cell in growing squares around it (by row, then
    // column); NaN for a grid without finite values. The first call on a grid
    // with gaps builds counts of its finite cells, so that every later call
    // costs a few binary searches however far the nearest finite cell lies.
    double nearestFiniteValue(double t, double r) const;

private:
    struct RasterTriangle {
        int a, b, c;
        double minX, maxX, minY, maxY;
        double det;
    };

    void buildTriangleIndex();
    double triangleLookup(double x, double y) const;
    double gridLookup(double x, double y) const;
    double cell(int col, int row) const;
    double quadratic(double t, double r) const;
    double cubic(double t, double r) const;
    void buildGapIndex() const;
    // Finite cells in columns [c0, c1] of rows [r0, r1], all inside the grid.
    int finiteCellsIn(int c0, int c1, int r0, int r1) const;

    SharedDoubles m_values;
    int m_cols;
    int m_rows;
    double m_xmin, m_xmax, m_ymin, m_ymax;
    double m_dx = 0.0;
    double m_dy = 0.0;
    int m_mode;
    SharedDoubles m_x, m_y, m_z;
    SharedInts m_triangles;

    std::vector<RasterTriangle> m_records;
    bool m_trianglesUsable = false;
    // The larger side of the triangulated points' box: the unit of the
    // lookup's tolerances.
    double m_extent = 0.0;
    // Records touching each of K x K buckets over the records' box:
    // m_bucketMembers[m_bucketStart[b] .. m_bucketStart[b + 1]).
    std::vector<int> m_bucketStart;
    std::vector<int> m_bucketMembers;
    int m_bucketCols = 0;
    int m_bucketRows = 0;
    double m_bxmin = 0.0, m_bxmax = 0.0, m_bymin = 0.0, m_bymax = 0.0;
    mutable int m_lastTriangle = -1;
    // Built on the first nearest-finite search: m_finiteBefore holds the
    // finite cells above and left of each corner ((cols + 1) x (rows + 1)),
    // m_nextFinite the column of the first finite cell at or right of each
    // cell in its row (cols when there is none).
    mutable bool m_gapIndexBuilt = false;
    mutable std::vector<int> m_finiteBefore;
    mutable std::vector<int> m_nextFinite;
};

// Catmull-Rom spline through p1 (s = 0) and p2 (s = 1).
double catmullRom(double s, double p0, double p1, double p2, double p3);

}  // namespace dorvane

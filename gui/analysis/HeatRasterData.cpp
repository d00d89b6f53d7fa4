/*
 * Adapts a HeatRasterSampler to Qwt's raster interface. The constructor hands every array to the
 * sampler and fixes the x, y and colour intervals from the given bounds, not from the values.
 * Qwt's pixel queries then go straight to the sampler through value().
 */
#include "gui/analysis/HeatRasterData.h"

#include <qwt_interval.h>

#include <utility>

namespace dorvane {

HeatRasterData::HeatRasterData(SharedDoubles values, int cols, int rows, double xmin, double xmax, double ymin,
                               double ymax, double colourMin, double colourMax, int mode, SharedDoubles x,
                               SharedDoubles y, SharedDoubles z, SharedInts triangles)
    : m_sampler(std::move(values), cols, rows, xmin, xmax, ymin, ymax, mode, std::move(x), std::move(y), std::move(z),
                std::move(triangles)) {
    setInterval(Qt::XAxis, QwtInterval(xmin, xmax));
    setInterval(Qt::YAxis, QwtInterval(ymin, ymax));
    setInterval(Qt::ZAxis, QwtInterval(colourMin, colourMax));
}

double HeatRasterData::value(double x, double y) const { return m_sampler.value(x, y); }

}  // namespace dorvane

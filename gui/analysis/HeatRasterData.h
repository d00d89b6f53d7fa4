#pragma once

#include <qwt_raster_data.h>

#include "gui/analysis/HeatRasterSampler.h"
#include "gui/analysis/SharedArrays.h"

namespace dorvane {

// Raster data of one heat map for its QwtPlotSpectrogram, which owns it.
// The values come from HeatRasterSampler; the x, y and colour (z) intervals
// are set once here, since Qwt 6.1 reads them through the non-virtual
// QwtRasterData::interval.
//
// value() updates the sampler's last-triangle memo without a lock: the
// spectrogram showing this data must keep its render thread count at 1
// (QwtPlotSpectrogram::setRenderThreadCount(1), Qwt's default).
class HeatRasterData : public QwtRasterData {
public:
    HeatRasterData(SharedDoubles values, int cols, int rows, double xmin, double xmax, double ymin, double ymax,
                   double colourMin, double colourMax, int mode, SharedDoubles x, SharedDoubles y, SharedDoubles z,
                   SharedInts triangles);

    double value(double x, double y) const override;

    const HeatRasterSampler& sampler() const { return m_sampler; }

private:
    HeatRasterSampler m_sampler;
};

}  // namespace dorvane

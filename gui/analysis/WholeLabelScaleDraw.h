#pragma once

#include <qwt_scale_draw.h>

class QFont;

namespace dorvane {

// A scale draw that keeps room beside its tick labels for the glyphs as they
// are drawn, not only as they are measured: Qwt sizes an axis by the labels'
// advance widths, but their ink, above all in an image saved at another
// resolution, comes out a pixel or two wider and taller, and the outermost
// digit of the left axis, and the foot of the bottom axis's labels, were cut
// off at the plot's edge.
class WholeLabelScaleDraw : public QwtScaleDraw {
public:
    double extent(const QFont& font) const override;
};

}  // namespace dorvane

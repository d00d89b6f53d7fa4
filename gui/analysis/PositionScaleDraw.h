#pragma once

#include "gui/analysis/PositionUnit.h"
#include "gui/analysis/WholeLabelScaleDraw.h"

namespace dorvane {

// The scale draw of a map's position axis: its tick labels give positions
// in the map's unit (micrometres for a map of a few millimetres), every
// label with the decimals the ticks' step needs.
class PositionScaleDraw : public WholeLabelScaleDraw {
public:
    explicit PositionScaleDraw(PositionUnit unit);

    QwtText label(double value) const override;

    const PositionUnit& unit() const { return m_unit; }

private:
    PositionUnit m_unit;
};

}  // namespace dorvane

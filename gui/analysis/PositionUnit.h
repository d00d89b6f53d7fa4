#pragma once

#include <string>

namespace dorvane {

// The unit the maps show sample positions in. Positions read from sample
// names are lengths in metres (the names write micrometres); positions on
// the grid of the batch positioning mode are grid indices without a unit.
struct PositionUnit {
    std::string symbol;  // "µm", "mm", "m"; empty for grid indices
    double size = 1.0;   // metres per unit; 1 for grid indices
};

// The unit of a map whose axes reach `largestCoordinate` (the largest size
// of a coordinate they show, the room the map leaves around its points
// included): micrometres, as the names write them, while the axes stay
// below 10 mm; millimetres below 10 m; metres beyond. The unit follows what
// the axes show, not the points alone, so that no tick label gets more than
// four digits before the decimal point: points up to 9.99 mm, whose axes
// reach past 10 mm, are shown in mm, and one point at the origin, whose
// axes reach half a metre, too. Grid indices (`lengths` false) have no unit.
PositionUnit positionUnit(bool lengths, double largestCoordinate);

// A position in the unit with its symbol, "545 µm", "3 mm" or, for a grid
// index, "2": up to 10 significant digits, "." as decimal point, no
// trailing zeros.
std::string positionText(double position, const PositionUnit& unit);

// The label of one tick of an axis whose major ticks lie `step` apart: the
// position in the unit, without the symbol, with as many decimals as the
// step needs and no more ("0.05" and "0.10" for a step of 0.05 um), so that
// every label of the axis has as many; a step measured between ticks far
// from 0 has their rounding left out ("1000000.000002" for a step of 2 um at
// 1e6 m, not "1000000.0000019999"). A step that is not a positive number
// (an axis of one tick) writes the position as positionText does.
std::string positionTickLabel(double position, double step, const PositionUnit& unit);

// The title of a position axis named `name` ("X position", or "X" where a
// map has little room), with the unit: "X position (µm)"; the bare name for
// grid indices.
std::string positionAxisTitle(const std::string& name, const PositionUnit& unit);

}  // namespace dorvane

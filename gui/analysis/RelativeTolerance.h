#pragma once

namespace dorvane {

// The map code never compares a length with an absolute number: a map whose
// points lie micrometres apart would meet tolerances meant for metres (an
// inverse-distance weight softened by a micrometre weighs every point of a
// micrometre map alike, a zoom that narrows below a picometre jumps back to
// a width of micrometres). Each tolerance is a share of the size it belongs
// to: of the map's extent for a length, of the values' size for a spread
// among values, so that a map in micrometres meets the tolerances the same
// map in metres does.

// The extent of a map over the box of its positions: the larger side; for a
// box without sides, the largest size of its coordinates; 0 for a box at the
// origin or one that is not finite.
double mapExtent(double xmin, double xmax, double ymin, double ymax);

// What counts as nothing next to `size` (a map's extent, the size of
// values): `share` of it. Never negative; 0 for a size that is not finite.
double toleranceAt(double size, double share);

}  // namespace dorvane

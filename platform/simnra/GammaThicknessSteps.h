#pragma once

#include <vector>

// The thickness distribution of a rough layer: a Gamma distribution of the
// layer's mean thickness and a full width at half maximum in the same unit,
// cut into steps of equal probability. Each step stands for its part of the
// distribution with that part's mean thickness, so the steps' weighted mean
// is the layer's mean thickness.
//
// No Gamma distribution is wider than about 1.227 times its mean; a larger
// width gives that widest one (shape 1.835).
struct ThicknessStep {
    double thickness = 0.0;
    double weight = 0.0;
};

// One step of weight 1 at the mean when the width or the mean is not above 0
// or steps is below 2.
std::vector<ThicknessStep> gammaThicknessSteps(double mean, double fwhm, int steps);

// The shape parameter k of the Gamma distribution of mean 1 whose full width
// at half maximum is relativeFwhm (k >= 1.835).
double gammaShapeForWidth(double relativeFwhm);

/*
 * A depth profile is a polynomial whose coefficients are params entries named Poly_<name>_<k>. The
 * constructor builds those names once, then gives each coefficient a default and bounds.
 * Evaluation reads the coefficients in the order k = 0..degree: powerSumValue evaluates them,
 * judgedPolynomialValue judges them, and polynomialTurnsInLayer supplies the interior depths at
 * which the profile is judged.
 */
#include "core/PolynomialParameterization.h"

#include "core/PolynomialRoots.h"
#include "core/PolynomialValue.h"

namespace dorvane {

namespace {

std::string coefficientName(const std::string& name, int k) {
    // For example, name "Fe" with k = 2 gives "Poly_Fe_2".
    return "Poly_" + name + "_" + std::to_string(k);
}

}  // namespace

PolynomialParameterization::PolynomialParameterization(const std::string& name, int degree)
    : ParameterizationBase(name, degree) {
    // updateParams must run first, because updateBounds indexes the m_coefficientNames vector that
    // it fills. Virtual calls made in a constructor resolve to this class's own overrides.
    updateParams();
    updateBounds();
}

void PolynomialParameterization::updateParams() {
    m_coefficientNames.clear();
    for (int k = 0; k <= degree; ++k) m_coefficientNames.push_back(coefficientName(name, k));
    // Poly_0 starts at 0.1 and every higher coefficient starts at 0.
    for (int k = 0; k <= degree; ++k) params[m_coefficientNames[static_cast<std::size_t>(k)]] = k == 0 ? 0.1 : 0.0;
}

void PolynomialParameterization::updateBounds() {
    for (int k = 0; k <= degree; ++k) {
        // Poly_0 is bounded to [0, 1] and the higher coefficients to [-1, 1].
        bounds[m_coefficientNames[static_cast<std::size_t>(k)]] = k == 0 ? std::pair{0.0, 1.0} : std::pair{-1.0, 1.0};
    }
}

std::vector<double> PolynomialParameterization::coefficients() const {
    std::vector<double> values;
    values.reserve(m_coefficientNames.size());
    // params.at throws std::out_of_range when a coefficient's entry has been removed from params.
    for (const std::string& coefficient : m_coefficientNames) values.push_back(params.at(coefficient));
    return values;
}

std::vector<double> PolynomialParameterization::judgedDepths() const {
    std::vector<double> depths{0.0};
    if (degree > 0) {
        for (double turn : polynomialTurnsInLayer(coefficients())) {
            // Only turns strictly above the last kept depth and below 1 are kept. This drops
            // duplicates and the edges themselves: turns {0, 0.3, 0.3, 1} give {0, 0.3, 1}.
            if (turn > depths.back() && turn < 1.0) depths.push_back(turn);
        }
    }
    depths.push_back(1.0);
    return depths;
}

std::vector<ParameterizationBase::JudgedValue> PolynomialParameterization::judgedValuesAt(
    const std::vector<double>& ts) const {
    // A negative degree gives a default JudgedValue, value 0 and rounding 0, for every t.
    if (degree < 0) return std::vector<JudgedValue>(ts.size());
    const std::vector<double> terms = coefficients();
    std::vector<JudgedValue> values;
    values.reserve(ts.size());
    for (double t : ts) values.push_back(judgedPolynomialValue(terms, t));
    return values;
}

// The constant term is taken as it stands (powerSumValue), so a degree-0
// profile keeps its value even where t is undefined (a layer of thickness 0).
double PolynomialParameterization::funcImpl(double t) const {
    if (degree < 0) return 0.0;
    return powerSumValue(coefficients(), t);
}

std::vector<double> PolynomialParameterization::funcImplEach(const std::vector<double>& ts) const {
    if (degree < 0) return std::vector<double>(ts.size(), 0.0);
    // The coefficients are looked up once for all ts, not once per t.
    const std::vector<double> terms = coefficients();
    std::vector<double> values;
    values.reserve(ts.size());
    for (double t : ts) values.push_back(powerSumValue(terms, t));
    return values;
}

}  // namespace dorvane

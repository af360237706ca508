// Numerical routines of the analysis on plain arrays: the cubic spline through a curve (set-up,
// value at one abscissa, first derivative at every abscissa), a smoothing pass of fixed weights
// and an exchange sort that carries a companion array. They know nothing of patterns or plots.
//
// Arrays hold point 1 in element 0 (as point_table::slot gives a slot's points); n counts the
// points used. A curve is x(1..n), y(1..n) with x strictly increasing.
#pragma once

#include <span>

namespace plotter::analysis {

// Fills y2 with the second derivatives of the cubic spline through the points whose slopes at
// both ends are those of the end chords. Needs n >= 2.
void setup_curve_spline(std::span<const float> x, std::span<const float> y, int n,
                        std::span<float> y2);

// Sets v to the spline's value at u; an abscissa outside the curve is evaluated on the end
// cubic, extrapolated. When the two abscissae around u are equal, v keeps the value it had.
void evaluate_curve_spline(std::span<const float> xa, std::span<const float> ya, int n,
                           std::span<const float> y2a, float u, float& v);

// out(i) = (S(x(i) + h/2) - S(x(i) - h/2)) / h for every point, h the step to the next point
// (the last point keeps the step before it) and S the spline that setup_curve_spline prepared.
void differentiate_curve_spline(std::span<const float> x, std::span<const float> y, int n,
                                std::span<float> out, std::span<const float> y2);

// The given number of smoothing passes over y(1..n), in place: each new value is a weighted mean
// of up to three neighbours on each side (weights 10, 5, 1; the point itself 0). A pass count of
// 0 or less, or fewer than 6 points, leaves y unchanged.
void smooth_points(std::span<float> y, int n, int passes);

// Sorts a(1..n) into increasing order by exchanges and applies every exchange to b as well;
// equal keys are never exchanged with each other (the sort is not stable).
void sort_with_companions(std::span<float> a, std::span<float> b, int n);

}  // namespace plotter::analysis

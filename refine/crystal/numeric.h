// Small numeric routines shared by the whole refinement program: cell metric and Cartesian
// matrix, small matrices, Jacobi diagonalisation, trigonometry in degrees, angle reduction,
// spherical components, bisection search and the cubic spline. All pure, and all single precision
// but the cell volume.
#pragma once

#include <array>
#include <span>

#include "common/spline.h"
#include "refine/records/matrix_types.h"

namespace refine::crystal {

// Single-precision degree factors.
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

// Metric tensor G of the cell (lengths in angstroms, angles in degrees).
void calc_metric_tensor(const records::vector3& lengths, const records::vector3& angles,
                        records::matrix3& g);
// Volume of the cell a, b, c, alpha, beta, gamma (angles in degrees), in double precision.
double calc_cell_volume(const std::array<float, 6>& cell);
// Orthogonalisation matrix: Z along c, Y in the b-c plane, X along a*; columns hold a, b, c.
void calc_cartesian_matrix(const records::vector3& lengths, const records::vector3& angles,
                           records::matrix3& m);
// Euclidean length of M v.
float calc_cartesian_length(const records::matrix3& m, const records::vector3& v);

// n x n matrices stored by columns (leading dimension n). Outputs must not alias inputs.
void multiply_matrices(std::span<const float> a, std::span<const float> b, std::span<float> c,
                       int n);
void multiply_matrix_vector(std::span<const float> m, std::span<const float> v,
                            std::span<float> y, int n);
void transpose_matrix(std::span<const float> a, std::span<float> b, int n);
void copy_matrix(std::span<const float> a, std::span<float> b, int n);
// Returns the norm of v and sets u = v / norm (undefined values for a zero vector).
float calc_vector_norm(std::span<const float> v, std::span<float> u, int n);

// B = inverse of A; returns 0, or 1 when the signed determinant is below 1e-20 (B untouched).
// B may be A.
int invert_matrix_3x3(const records::matrix3& a, records::matrix3& b);

// Shown (without stopping) by the caller when the Jacobi sweeps do not converge.
inline constexpr const char* kJacobiNotConverged = "Convergence not reached in diagonalization";
// Eigenvalues e (in diagonal order, unsorted) and eigenvectors (columns of v) of the symmetric
// matrix whose upper triangle a holds. Returns false when 50 sweeps did not converge; e and v
// then hold the last sweep's values.
bool diagonalise_jacobi(const records::matrix3& a, records::vector3& e, records::matrix3& v);

// y = R x + n t.
void apply_symmetry_operator(const records::matrix3& r, const records::vector3& x,
                             records::vector3& y, const records::vector3& t, int n);

// Sets flag to 1 when x lies within 1e-4 of an integer; otherwise leaves it as it was.
void test_near_integer(float x, int& flag);
// low <= x <= high.
bool test_in_range(float x, float low, float high);

float sind(float angle_deg);
float cosd(float angle_deg);
float acosd(float x);

// Brings x into [-pi, pi] (mode 1) or [-1, 1] (any other mode); both ends stay as they are.
void reduce_angle(float& x, int mode);

// Components along a, b (at gamma degrees in their plane) and c of a vector of modulus r and
// spherical angles phi, theta in degrees.
void convert_spherical_to_crystal(float r, float phi_deg, float theta_deg, float gamma_deg,
                                  records::vector3& m);
// Modulus and spherical angles (radians) of a Cartesian vector.
void convert_cartesian_to_spherical(const records::vector3& v, float& r, float& theta, float& phi);

// Bisection in a table of n values, positions j counted from 1. Ascending table (first value
// strictly below the last): table(j) < x <= table(j+1); otherwise descending:
// table(j) >= x > table(j+1). Returns 0 or n beyond the ends, and 0 for n = 0.
int locate(int n, std::span<const float> table, float x);

// The cubic spline of the refinement program: the second derivatives as common::spline gives
// them; a value that the spline cannot give stops the program.
using common::calc_spline_second_derivatives;
using common::kNaturalSplineSlope;
float calc_spline_value(std::span<const float> x, std::span<const float> y,
                        std::span<const float> y2, int n, float x0);

}  // namespace refine::crystal

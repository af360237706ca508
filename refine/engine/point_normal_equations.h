// How a point enters the normal equations, for every abscissa kind: the derivatives of the
// background at the point, the point's variance and its terms of the normal vector and of the
// upper triangle of the normal matrix.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "refine/records/job_records.h"

namespace refine::engine {

// Adds to derivative_vector the derivatives of the background at point i with respect to its
// refined coefficients: the polynomial and Debye terms of an analytic background, the
// transform a, b, c, d of a file background. q is the Debye variable at the point.
void add_background_derivatives(records::refinement_job& job, int point, int pattern, float q);
// The same into dv (entries 1..n).
void add_background_derivatives(const records::refinement_job& job, int point, int pattern,
                                float q, float* dv);
// Whether the background derivatives read q (the Debye terms of an analytic background): a
// point routine need not compute it otherwise.
bool background_derivatives_use_q(const records::pattern_control_record& control);
// The numbers of the terms u^0 .. u^11 of pattern p's analytic background (0 where not refined),
// read once for all its points: true when they are all its background derivatives (no Debye
// terms, no file background).
bool polynomial_background_numbers(const records::refinement_job& job, int pattern,
                                   std::array<int, 12>& numbers);
// The derivatives of those terms at abscissa x into dv, u = x / bkpos - 1.
void add_polynomial_background_derivatives(const std::array<int, 12>& numbers, float x, float bkpos,
                                           float* dv);

// With y the point's calculated Bragg intensity: replaces the variance for Iwg = 1 and adds
// W_PAT d_j r / variance and W_PAT d_j d_k / variance (k >= j) for the non-zero derivatives.
// A point without a positive variance, or with a zero count under Iwg = 1, adds nothing.
void add_point_to_normal_equations(records::refinement_job& job, int point, int pattern, float y);
// The same from the derivatives dv (entries 1..n) into the normal matrix and vector given (laid
// out as the job's); with clear_derivatives, dv is left zero.
void add_point_terms(records::refinement_job& job, int point, int pattern, float y, float* dv,
                     double* matrix, double* vector, bool clear_derivatives);

// The matrix terms of a block of points gathered and added at once: each element of the matrix
// receives the same products in the same point order as point by point, but is read and written
// once per block, over the parameters that any point of the block moves.
class normal_block {
 public:
  // Column j of the matrix starts at (j - 1) column_stride: MSZ as in the job's matrix, or n in
  // a share's own n x n matrix.
  explicit normal_block(int n, int column_stride = records::MSZ);
  int size() const { return n_; }
  // Adds the next points to a matrix of columns `column_stride` apart (the block flushed).
  void retarget(int column_stride);
  // Points gathered before the block is added: as many as keep its derivatives within the
  // first-level cache.
  int capacity() const { return capacity_; }
  // Takes the point's derivatives dv (entries 1..n, left zero) with its weight and residual r:
  // adds weight d_j r to vector for the non-zero d_j, and adds the block to matrix when it is
  // full.
  void add(double weight, float r, float* dv, double* vector, double* matrix);
  // Adds the points gathered so far.
  void flush(double* matrix);

  // A stretch of up to eight elements of one matrix column, its rows from one run of moved
  // numbers.
  struct stretch {
    int target;  // matrix index of its first element
    int row;     // number - 1 of its first row
    int column;  // number - 1 of its column
    int length;  // 0 (a filler) to 8
  };

 private:
  void plan_stretches();

  int n_;
  int column_stride_;
  int row_stride_;  // n and room for a full eight read past the last number
  int capacity_;
  int count_ = 0;
  // [point][number - 1], and the same rows' weight x d: each row written before it is read, the
  // room past n (read, never used) zero.
  std::unique_ptr<double[]> d_, weighted_;
  std::vector<unsigned char> used_;     // [number - 1]: moved by a point of the block
  std::vector<unsigned char> planned_;  // the moved numbers that stretches_ was planned for
  std::vector<stretch> stretches_;
};

// add_point_terms with the matrix terms gathered in `block` (flushed by the caller at the end).
void add_point_terms(records::refinement_job& job, int point, int pattern, float y, float* dv,
                     double* matrix, double* vector, normal_block& block);

// The start of a point routine: derivative entries 1..n cleared, and the point's reflection
// range from the driver (empty when its first or last is 0).
struct point_setup {
  int n = 0;                 // refined parameters
  bool derivatives = false;  // |Job| < 2 and parameters refined
  int first = 1;
  int last = 0;
};
point_setup begin_point(records::refinement_job& job, int pattern);

// The end of a point routine: the background derivatives (q the Debye variable at the point),
// the calculated intensity y and, for refinement jobs, the point's terms of the normal equations.
void finish_point(records::refinement_job& job, int point, int pattern, float y, float q);

}  // namespace refine::engine

// The search input record: title, observed superstructure lines with their d*, tolerance and
// 2theta, the basic cell and wavelength, and the settings of the commensurate search (Kvt 0) or
// of the propagation-vector search (Kvt 1). All reals are single precision.
#pragma once

#include <array>
#include <string>

#include "common/search_input_format.h"

namespace rurivaded {

inline constexpr int kMaxObservedLines = common::search_file::kMaxObservedLines;
inline constexpr int kMaxSolutions = common::search_file::kMaxSolutions;  // both solution tables
inline constexpr std::size_t kTitleLength = common::search_file::kTitleLength;

struct search_input {
  std::string title;  // cut to 80 characters
  int NOBS = 0;
  float TOL = 0;
  int Nsol = 0;
  int Idat = 0;  // 1: observed 2theta in degrees, 2: observed d* in 1/angstrom
  int Ind = 0;   // index range code: 2 monoclinic, 3 orthorhombic, other triclinic
  int Kvt = 0;   // 0 commensurate search, 1 propagation-vector search
  std::array<float, 6> cell{};  // a, b, c (angstrom), alpha, beta, gamma (degrees)
  float lambda = 0;

  // Per observed line.
  std::array<float, kMaxObservedLines> obs_value{};
  std::array<float, kMaxObservedLines> obs_2theta{};
  std::array<float, kMaxObservedLines> obs_dstar{};
  std::array<float, kMaxObservedLines> obs_tolerance{};  // in d*, 1/angstrom

  float expected_r_max = 0;  // per cent
  float dstar_limit = 0;

  // Commensurate search.
  int IaMax = 0, IbMax = 0, IcMax = 0;
  int NTRIALS = 0;
  int CSYSTEM = 0;  // 1 triclinic .. 7 cubic
  std::array<float, 6> cell_deviation{};
  std::array<float, 6> cell_lower{};
  std::array<float, 6> cell_upper{};

  // Propagation-vector search.
  int ILAT = 0;  // 1 P, 2 R (hexagonal axes), 3 F, 4 I, 5 C
  int N_harmonic = 0;
  int IAXE = 0, IXY = 0, IZ0 = 0, IYZ = 0, IX0 = 0, IXZ = 0, IY0 = 0, ICOND = 0;
  float Kx_min = 0, Kx_max = 1, Ky_min = 0, Ky_max = 1, Kz_min = 0, Kz_max = 1;
  int N_div_a = 0, N_div_b = 0, N_div_c = 0;
  float R_admis = 0;
};

}  // namespace rurivaded

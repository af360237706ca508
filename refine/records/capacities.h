// Fixed capacities of the refinement program's tables, as printed in the listing under
// " => Dimensions of arrays in this release of Veltrane:". Input beyond one of them stops the job.
#pragma once

namespace refine::records {

inline constexpr int NPATT = 5;     // patterns
inline constexpr int IDSZ = 20000;  // points (or integrated intensities) per pattern
inline constexpr int IRS = 6000;    // reflections per pattern
inline constexpr int NATS = 530;    // atoms of all phases
inline constexpr int MPAR = 150;    // non-atomic parameters per phase
inline constexpr int MSZ = 300;     // refined parameters
inline constexpr int NOV = 1536;    // overlapping reflections
inline constexpr int IEXCL = 30;    // excluded regions per pattern
inline constexpr int IBACP = 100;   // background points per pattern
inline constexpr int NPHT = 8;      // phases
inline constexpr int NMAGM = 8;     // sets of magnetic rotation matrices
inline constexpr int NATM = 96;     // magnetic atoms
inline constexpr int NEQV = 48;     // user symmetry operators or propagation vectors per phase
inline constexpr int NGL = 40;      // global parameters per pattern
inline constexpr int NAT_P = 32;    // parameters per atom
inline constexpr int NCONST = 64;   // soft constraints per phase
inline constexpr int N_SPE = 16;    // chemical species
inline constexpr int N_FORM = 60;   // values of a scattering-factor table
inline constexpr int NPR = 150;     // points of a numerical peak shape
inline constexpr int INPR = 4;      // numerical peak shapes
inline constexpr int NPRC = 150;    // terms of the intensity-correction table
inline constexpr int NSOL = 10;     // solutions kept by a configuration search

}  // namespace refine::records

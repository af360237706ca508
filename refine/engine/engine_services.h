// Services of the refinement engine that the control-file readers call or feed: resolution
// file, background at a point, quadrature tables, soft restraints and model descriptions.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// Instrumental widths of a reflection (mode 2): its wavelength (1 or 2), position and tan(theta)
// in, the widths out.
struct resolution_widths {
  int wavelength = 1;
  float position = 0;
  float tan_theta = 0;
  float gaussian = 0;    // instrumental Gaussian width squared
  float lorentzian = 0;  // instrumental Lorentzian width
};
// Mode 1 reads and lists the pattern's resolution file (option 13) into job.resolution; mode 2
// fills the widths from it (and leaves them as they are for a Res without a law).
void eval_resolution_function(records::refinement_job& job, int pattern, int mode,
                              resolution_widths& widths);

// The background of point i of pattern p during the refinement.
float get_background_at_point(const records::refinement_job& job, int point, int pattern);

// Loads the Gauss-Legendre tables of the axial-divergence profile and sets their loaded flag.
void init_gauss_legendre_tables(records::refinement_job& job);

// Adds the soft restraints of every phase to the normal equations, weighted with the cycle's chi2
// (restraints.h).
void add_distance_restraints(records::refinement_job& job, float chi2);

// Description lines of a phase's models in the listing.
void write_size_model_description(records::refinement_job& job, int size_model);
void write_strain_model_description(records::refinement_job& job, int strain_model);
void write_shift_model_description(records::refinement_job& job, int shift_model);
void write_asymmetry_model_description(records::refinement_job& job, int asymmetry_model);

}  // namespace refine::engine

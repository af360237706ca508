// The template control file "starting.pcr": a short dialogue in the main window picks one of two
// example jobs, which the control-file writer writes over the control file.
#include "refine/job/template_pcr.h"

#include <initializer_list>
#include <string>

#include "refine/job/control_file_writer.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

// One atom row of an example. mag and moment have defaults, so a non-magnetic atom is written with
// its seven leading values only.
struct example_atom {
  const char* label;
  const char* type;
  float x, y, z, biso, occ;
  int mag = 0;          // magnetic atoms: Mag and N_type 1
  float moment[3] = {};  // Rx, Ry, Rz
};

// Atoms are numbered from 1 in list order. Parameter slots 1–5 take x, y, z, Biso and occupancy,
// and slots 6–8 take the moment. The single mag value sets both the Mag and N_t attributes. Nat
// ends as the list length, six for the magnetic example.
void set_atoms(refinement_job& job, std::initializer_list<example_atom> atoms) {
  int a = 0;
  for (const example_atom& e : atoms) {
    ++a;
    job.atom_labels[a] = e.label;
    job.atom_types[a] = e.type;
    auto& v = job.atom_parameters[a];
    v[1] = e.x;
    v[2] = e.y;
    v[3] = e.z;
    v[4] = e.biso;
    v[5] = e.occ;
    for (int k = 0; k < 3; ++k) v[6 + k] = e.moment[k];
    job.atom_attributes[a][attribute_Mag] = e.mag;
    job.atom_attributes[a][attribute_N_t] = e.mag;
  }
  job.phase_control[1].Nat = a;
}

// All three angles are set to 90, so only orthogonal cells can be given this way.
void set_cell(refinement_job& job, float a, float b, float c) {
  auto& cell = job.phase_cell[1][1];
  cell[1] = a;
  cell[2] = b;
  cell[3] = c;
  cell[4] = cell[5] = cell[6] = 90.0f;
}

// Each value goes to column 1 of its slot. The argument order differs from the slot order: shape
// goes to slot 17 and asymmetry to slot 14.
void set_profile(refinement_job& job, float scale, float bov, float u, float v, float w,
                 float shape, float asymmetry) {
  auto& slots = job.profile_parameters[1];
  slots[1][1] = scale;
  slots[2][1] = bov;
  slots[3][1] = u;
  slots[4][1] = v;
  slots[5][1] = w;
  slots[17][1] = shape;
  slots[14][1] = asymmetry;
}

// Always two regions, 0 to first_high and second_low to 180; for the X-ray example that is 0–3 and
// 175–180.
void set_excluded_regions(refinement_job& job, float first_high, float second_low) {
  job.pattern_control[1].Nex = 2;
  auto& regions = job.excluded_regions[1];
  regions.low[1] = 0.0f;
  regions.high[1] = first_high;
  regions.low[2] = second_low;
  regions.high[2] = 180.0f;
}

// The values every example shares, and those that make the template run as written: the phase
// uses the pattern's profile function.
void set_common(refinement_job& job) {
  // Run after either example has been filled, so the phase takes whichever Npr pattern 1 holds at
  // that point.
  job.phase_pattern_control[1].contribution[1] = 1;
  job.phase_pattern_control[1].Npr[1] = job.pattern_control[1].Npr;
}

void fill_xray_example(refinement_job& job) {
  auto& c = job.pattern_control[1];
  job.job_title = "  Template File 'STARTING.PCR': CALCULATION PATTERN OF CEO2  ";
  c.Job = 2;
  job.run_control.Dum = 1;
  set_excluded_regions(job, 3.0f, 175.0f);
  job.global_parameters[2][1] = 200.0f;
  job.phase_names[1] = " CeO2 (X-ray diffraction) Cu-Kalpha";
  job.space_group_symbols[1] = "F m 3 m";
  set_atoms(job, {{"Ce", "CE", 0.0f, 0.0f, 0.0f, 0.39f, 0.125f},
                  {"O", "O", 0.25f, 0.25f, 0.25f, 0.96f, 0.25f}});
  set_profile(job, 0.00001f, 0.0f, 0.00783f, -0.00788f, 0.00943f, 0.45f, 0.021f);
  // Runnable values where the example would leave zeros: ceria's cell, copper K-alpha and a range.
  set_cell(job, 5.411f, 5.411f, 5.411f);
  c.lambda1 = 1.5406f;
  c.Lambda2 = 1.5444f;
  c.wavelength_ratios[2] = 0.5f;
  c.Thmin = 10.0f;
  c.Step = 0.05f;
  c.Thmax = 120.0f;
}

void fill_magnetic_example(refinement_job& job) {
  auto& c = job.pattern_control[1];
  job.job_title = "  Template File 'STARTING.PCR': HO2BANIO5-LOW TEMPERATURE  ";
  c.Job = 3;
  job.run_control.Dum = 0;
  c.Thmin = 10.0f;
  c.Step = 0.1f;
  c.Thmax = 90.0f;
  // One wavelength for both, with a ratio of 1.
  c.lambda1 = c.Lambda2 = 2.52f;
  c.wavelength_ratios[2] = 1.0f;
  c.Cthm = 0.0f;
  set_excluded_regions(job, 10.0f, 90.0f);
  job.global_parameters[2][1] = 7000.0f;
  job.phase_names[1] = " Ho2BaNiO5-Low temperature";
  job.space_group_symbols[1] = "I -1";
  auto& ph = job.phase_control[1];
  ph.Jbt = 10;
  ph.Isy = -1;
  ph.Nsym = 4;
  ph.Cen = 1;
  ph.Laue = 1;
  ph.MagMat = 1;
  ph.Nvk = 1;
  auto& symmetry = job.phase_symmetry[1];
  // Each of the four SYMM lines is followed by its MSYM line, matching Nsym 4; eight texts in all.
  symmetry.symmetry_operator_texts = {"SYMM    X,Y,Z",   "MSYM    U,V,W,0.0",  "SYMM   -X,Y,-Z",
                                      "MSYM    U,V,W,0.0", "SYMM   -X,-Y,-Z", "MSYM    U,V,W,0.0 ",
                                      "SYMM    X,-Y,Z",  "MSYM    U,V,W,0.0"};
  // The count is taken from the list, so adding or removing a line keeps it right.
  symmetry.operator_text_count = static_cast<int>(symmetry.symmetry_operator_texts.size());
  auto& k = job.propagation_vectors[1].components[1];
  k[1] = 0.5f;
  k[2] = 0.0f;
  k[3] = 0.5f;
  set_cell(job, 3.754824f, 5.733367f, 11.27448f);  // angles 90 so that the template runs
  set_atoms(job, {{"Ba", "BA", 0.5f, 0.5f, 0.0f, 0.0f, 0.125f},
                  {"Ho", "JHO3", 0.5f, 0.0f, 0.2026f, 0.0f, 0.25f, 1, {0.123f, 0.0f, 8.9f}},
                  {"Ni", "MNI2", 0.0f, 0.0f, 0.0f, 0.0f, 0.125f, 1, {0.6f, -1.3f, 0.0f}},
                  {"O1", "O", 0.0f, 0.24367f, 0.14909f, 0.0f, 0.25f},
                  {"O1p", "O", 0.0f, 0.24367f, -0.14909f, 0.0f, 0.25f},
                  {"O2", "O", 0.5f, 0.0f, 0.0f, 0.0f, 0.125f}});
  set_profile(job, 930.0f, 0.45f, 1.63075f, -1.07796f, 0.35968f, 0.03f, 0.02f);
}

// The first character of the line typed in the main window (blank for an empty line).
char typed_answer(refinement_job& job) {
  std::string answer;
  job.units.read_line(main_window_unit, answer);
  // An empty line reads as a blank, so a bare return falls to the defaults below.
  return answer.empty() ? ' ' : answer[0];
}

}  // namespace

// Exactly one pattern is set before the prompts. Nothing is written if the detailed option stops
// the program. set_common must follow the fill so that it copies the chosen pattern's Npr.
void create_template_pcr(refinement_job& job) {
  job.run_control.comm_flag = 1;
  job.run_control.pattern_count = 1;
  job.units.write_line(main_window_unit,
                       " => Create standard template (s=<cr>) or detailed *.pcr (d): ");
  const char kind = typed_answer(job);
  // Only d or D stops the program; any other first character, including s or a blank, continues
  // with the standard template.
  if (kind == 'd' || kind == 'D') stop_program(job, " Sorry!, option not available yet.");
  for (const char* line : {" => Options: ", "              (1) Simple X-ray powder diffraction ",
                           "              (2) Neutrons + magnetic structure"})
    job.units.write_line(main_window_unit, line);
  platform::WRITE_SCROLL_LINE(job.main_window, " => Enter option: ", false);
  // Only 1 selects the X-ray example. Any other answer, including 2, a blank or a mistyped key,
  // gives the magnetic example.
  if (typed_answer(job) == '1')
    fill_xray_example(job);
  else
    fill_magnetic_example(job);
  set_common(job);
  write_control_file(job, 0, 0, 0.0f, 0.0f);
}

}  // namespace refine::job

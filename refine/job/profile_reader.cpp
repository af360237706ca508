// Reading and echo of a phase's profile-parameter blocks.
#include "refine/job/profile_reader.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/crystal/numeric.h"
#include "refine/engine/engine_services.h"
#include "refine/job/find_fmt.h"
#include "refine/job/phase_metric.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;
using namespace refine::engine;

namespace {

// Reads from the control file, for each pattern a phase contributes to, its profile block, and
// echoes it to the listing. block ties the job, phase and pattern together and gives slot-number
// access to profile_parameters and profile_codes. The helpers follow the file's line order: value
// and code lines up to asymmetry and shift, then size-model, strain-model and propagation-vector
// lines, then further parameters and generalized sets. The cell volume is computed as soon as the
// cell values are read, and the phase metric is set up after each block.
constexpr float kSmallestXY = 0.001f;  // negative X or Y of profile function 7 become this

// One profile block: the phase, the pattern and the tables it fills.
struct block {
  refinement_job& job;
  int phase;
  int pattern;

  // Returning references lets the readers store straight into the job's tables.
  float& value(int slot) { return job.profile_parameters[phase][slot][pattern]; }
  float& code(int slot) { return job.profile_codes[phase][slot][pattern]; }

  void put(const std::string& text) { job.units.write_line(listing_unit, text); }

  // One line of values (or codewords) into the slots, one "f" per slot.
  void read_into(bool codes, std::initializer_list<int> slots) {
    // The template has one 'f' per slot, so three slots give "fff". Values are assigned in list
    // order, which makes the slot order the column order of the line.
    std::vector<float> values(slots.size());
    read_template_line(job, control_file_unit, std::string(slots.size(), 'f'), values);
    std::size_t i = 0;
    for (int slot : slots) (codes ? code(slot) : value(slot)) = values[i++];
  }
  // A value line and its codeword line.
  void read_pair(std::initializer_list<int> slots) {
    // The value line comes first and its code line second, the order the file uses.
    read_into(false, slots);
    read_into(true, slots);
  }

  // The label and the values (or codewords) of the slots, each in the descriptor's layout.
  std::string line(const char* label, std::initializer_list<int> slots, const char* descriptor,
                   bool codes = false) {
    std::string text = label;
    for (int slot : slots) {
      const std::string field = common::fmt_widened(descriptor, codes ? code(slot) : value(slot));
      // A number that fills its field is kept apart from the one before it.
      if (!field.empty() && field.front() != ' ' && !text.empty() && text.back() != ' ')
        text += ' ';
      text += field;
    }
    return text;
  }
};

void read_vector(refinement_job& job, std::array<float, 5>& vector) {
  // Only positions 1–3 of the array are filled.
  read_template_line(job, control_file_unit, "fff", vector[1], vector[2], vector[3]);
}

std::string vector_line(const char* label, const std::array<float, 5>& vector) {
  // The trailing slash in the format ends the record after the three components.
  return common::fmt_widened("(A,3F8.4,/)", label, vector[1], vector[2], vector[3]);
}

// The value and codeword lines of the block, up to the asymmetry and shift line.
void read_block_lines(block& b, bool integrated, int function, bool tof) {
  refinement_job& job = b.job;
  phase_control_record& c = job.phase_control[b.phase];
  // Integrated patterns have no strain or size model lines. Setting both models to 0 makes
  // read_size_model and read_strain_model return without reading.
  if (integrated) {
    c.Strain_Model = 0;
    b.read_pair({1, 2, 3, 4, 5, 12});
    c.Size_Model = 0;
    b.read_pair({13, 14, 15, 16, 17, 18, 19});
  } else {
    // The first shape line puts Str1–3 into slots 18–20 and its last field into Strain_Model. Its
    // code line has no model field.
    read_template_line(job, control_file_unit, "ffffffi", b.value(1), b.value(17), b.value(2),
                       b.value(18), b.value(19), b.value(20), c.Strain_Model);
    b.read_into(true, {1, 17, 2, 18, 19, 20});
    read_template_line(job, control_file_unit, "fffffffi", b.value(3), b.value(4), b.value(5),
                       b.value(15), b.value(16), b.value(28), b.value(29), c.Size_Model);
    b.read_into(true, {3, 4, 5, 15, 16, 28, 29});
    // The third value/code pair (slots 46–50) is read only for split pseudo-Voigt (function 11)
    // and TOF patterns.
    if (function == 11 || tof) b.read_pair({46, 47, 48, 49, 50});
  }
  b.read_into(false, {6, 7, 8, 9, 10, 11});
  // This call sits between the cell value line and its code line, so the volume uses the cell just
  // read.
  calc_phase_cell_volume(job, b.phase, b.pattern);
  b.read_into(true, {6, 7, 8, 9, 10, 11});
  if (integrated) {
    // The code line is still read, which keeps the following lines in step; only its values are
    // discarded.
    for (int slot = 6; slot <= 11; ++slot) b.code(slot) = 0.0f;  // never refined
    b.read_pair({35, 36, 37, 38, 39});
  } else {
    b.read_pair({12, 13, 14, 35, 36, 37});
  }
  if (job.pattern_control[b.pattern].uvw2_flag == 1) b.read_pair({43, 44, 45});
  // Function 4, or function 8 and above, has one line that interleaves the value and code of slots
  // 41 and 42.
  if (function == 4 || function >= 8)
    read_template_line(job, control_file_unit, "ffff", b.value(41), b.code(41), b.value(42),
                       b.code(42));
  // Only Sol 1 has the asymmetry/shift line; otherwise ModA and ModS keep the values they had. The
  // shift-axis line follows only for ModS ±1.
  if (c.Sol == 1) {
    read_template_line(job, control_file_unit, "fffii", b.value(38), b.value(39), b.value(40),
                       c.ModA, c.ModS);
    b.read_into(true, {38, 39, 40});
    if (c.ModS == 1 || c.ModS == -1) read_vector(job, job.phase_axis_vectors[b.phase][shift_axis_vector]);
  }
  // This check runs after all lines are read. A phase with |Jbt| 2 gets a message and a scale code
  // of 0, whatever code the file gave.
  if (b.code(1) != 0.0f && std::abs(c.Jbt) == 2) {
    write_message_value(job, " Scale factor fixed for phase:", b.phase, 0.0f, 1);
    b.code(1) = 0.0f;
  }
}

// The echo of the values.
void echo_values(block& b, bool integrated, int function, bool tof) {
  if (integrated) {
    b.put("");
    b.put(b.line(" => Scale factors: ", {1, 2, 3, 4, 5, 12}, "(E12.6)"));
    b.put(b.line(" => Extinction  parameters: ", {13, 14, 15, 16, 17, 18, 19}, "(F9.4)"));
    b.put(b.line(" => Direct cell parameters: ", {6, 7, 8, 9, 10, 11}, "(F9.4)"));
    b.put("");
    return;
  }
  b.put("");
  b.put(b.line(" => Overall scale factor: ", {1}, "(E12.6)"));
  b.put(b.line(tof ? " => T.O.F. Peak shape parameter h: " : " => ETA (p-Voigt) OR M (Pearson VII): ",
               {17}, "(F8.4)"));
  b.put(b.line(" => Overall temperature factor: ", {2}, "(F12.5)"));
  b.put(b.line(tof ? " => T.O.F. Peak shape parameters u2,u1,u0: " : " => Halfwidth U,V,W: ",
               {3, 4, 5}, "(F12.5)"));
  b.put(b.line(tof ? " => T.O.F. Peak shape parameter Xt,Yt: " : " => X and Y parameters: ",
               {15, 16}, "(F12.4)"));
  b.put(b.line(" => Direct cell parameters: ", {6, 7, 8, 9, 10, 11}, "(F9.4)"));
  b.put(b.line(" => Preferred orientation parameters: ", {12, 13}, "(F8.4)"));
  b.put(b.line(tof ? " => T.O.F. Peak shape parameter a0,b0,a1,b1: " : " => Asymmetry parameters     : ",
               {14, 35, 36, 37}, "(F12.5)"));
  b.put(b.line(tof ? " => Strain parameters s2,s1,s0: " : " => Strain parameters        : ",
               {18, 19, 20}, "(F12.5)"));
  b.put(b.line(tof ? " => Size   parameters z1,z0  : " : " => Size   parameters        : ", {28, 29},
               "(F12.5)"));
  if (b.job.pattern_control[b.pattern].uvw2_flag == 1)
    b.put(b.line(" => U2,V2,W2 for lambda(2) :", {43, 44, 45}, "(F10.5)"));
  if (function == 11) {
    b.put(b.line(" => Split pV right halfwidth parameters Ur,Vr,Wr: ", {46, 47, 48}, "(F10.5)"));
    b.put(b.line(" => Split pV right EtaR0 and Xr parameters: ", {49, 50}, "(F10.5)"));
    b.put(b.line(" => Left and right Par (FWHM ~ Par/tanT):", {41, 42}, "(F10.5)"));
  } else if (function == 4) {
    b.put(b.line(" => Further shape parameters :", {41, 42}, "(F10.5)"));
  } else if (function == 12) {
    b.put(b.line(" => Further shape parameters (S_L and D_L):", {41, 42}, "(F10.5)"));
    b.put("    S_L is source width/detector distance");
    b.put("    D_L is detector width/detector distance");
  }
  // The check runs after X and Y are echoed, so the listing shows the negative input. Each
  // negative value is then replaced on its own; for example, X -0.2 and Y 0.05 become X 0.001 and
  // Y 0.05.
  if (function == 7 && (b.value(15) < 0.0f || b.value(16) < 0.0f)) {
    write_message(b.job, " Input X and/or Y parameters negative!");
    write_message(b.job, "                (value fixed at 0.001)");
    for (int slot : {15, 16})
      if (b.value(slot) < 0.0f) b.value(slot) = kSmallestXY;
  }
}

// The size model.
void read_size_model(block& b) {
  refinement_job& job = b.job;
  // Size_Model 0 reads nothing. ±1 reads the platelet/needle axis. |model| >= 15 reads two
  // value/code pairs into slots 51–59, and echoes them only for 15 and 16.
  const int model = job.phase_control[b.phase].Size_Model;
  if (model == 0) return;
  b.put(common::fmt_widened("(A,I2,A,/)", " => The ", model, "th model for size is used"));
  write_size_model_description(job, model);
  const int magnitude = std::abs(model);
  if (magnitude == 1) {
    auto& axis = job.phase_axis_vectors[b.phase][size_axis_vector];
    read_vector(job, axis);
    b.put(vector_line(" => Platelet(1) or Needle(-1) axis: ", axis));
  } else if (magnitude >= 15) {
    b.read_pair({51, 52, 53, 54, 55, 56});
    b.read_pair({57, 58, 59});
    if (magnitude == 15) {
      b.put(" => Coefficients of Spherical Harmonics for anisotropic size ");
      b.put("    broadening for a monoclinic lattice (b-unique)");
      b.put("    Y00        Y22+        Y22-       Y20         Y44+      Y44-");
      b.put(b.line("", {51, 52, 53, 54, 55, 56}, "(F11.6)"));
      b.put(b.line("", {51, 52, 53, 54, 55, 56}, "(F11.4)", true));
      b.put("    Y42+       Y42-        Y40");
      b.put(b.line("", {57, 58, 59}, "(F11.6)"));
      b.put(b.line("", {57, 58, 59}, "(F11.4)", true));
    } else if (magnitude == 16) {
      b.put(" => Coefficients of Spherical Harmonics for anisotropic size ");
      b.put("    broadening for a trigonal lattice (hexagonal setting)");
      b.put("    Y00        Y20         Y40        Y43-        Y60       Y63"
            "       Y66+");
      b.put(b.line("", {51, 52, 53, 54, 55, 56, 57}, "(F11.6)"));
      b.put(b.line("", {51, 52, 53, 54, 55, 56, 57}, "(F11.4)", true));
    }
  }
}

// The strain model.
void read_strain_model(block& b) {
  refinement_job& job = b.job;
  const int model = job.phase_control[b.phase].Strain_Model;
  // Model 7 reads the microstrain axis, and models above 8 read five extra parameters into slots
  // 21–25. Negative models read no further lines.
  if (model == 0) return;
  b.put(common::fmt_widened("(A,I2,A,/)", " => The ", model, "th model for strain is used"));
  write_strain_model_description(job, model);
  if (model == 7) {
    auto& axis = job.phase_axis_vectors[b.phase][strain_axis_vector];
    read_vector(job, axis);
    b.put(vector_line(" => Microstrain axis: ", axis));
  } else if (model > 8) {
    b.read_pair({21, 22, 23, 24, 25});
  }
}

// The asymmetry and shift models.
void echo_asymmetry_and_shift(block& b) {
  refinement_job& job = b.job;
  const phase_control_record& c = job.phase_control[b.phase];
  // This is an echo only; ModA, ModS and slots 38–40 were read with the Sol 1 line in
  // read_block_lines.
  if (c.ModA != 0) {
    b.put(common::fmt_widened("(/,A,I2,A,/)", " => The ", c.ModA,
                              "th model for hkl-dependent Asymmetry is used"));
    write_asymmetry_model_description(job, c.ModA);
    b.put(common::fmt_widened("(/,A,F10.5)", " => Asymmetry parameter: ", b.value(38)));
    b.put(common::fmt_widened("(A,F10.5,/)", "                  Code : ", b.code(38)));
  }
  if (c.ModS != 0) {
    b.put(common::fmt_widened("(/,A,I2,A,/)", " => The ", c.ModS,
                              "th model for hkl-dependent Shift is used"));
    write_shift_model_description(job, c.ModS);
    b.put(common::fmt_widened("(/,A,2F10.5)", " => Shift parameters: ", b.value(39), b.value(40)));
    b.put(common::fmt_widened("(A,2F10.5,/)", "              Codes : ", b.code(39), b.code(40)));
    if (c.ModS == 1 || c.ModS == -1)
      b.put(vector_line(" => Shift-cos(1) or Shift-sin(-1) axis: ",
                        job.phase_axis_vectors[b.phase][shift_axis_vector]));
  }
}

void echo_vector(block& b, int k) {
  const propagation_vector_record& v = b.job.propagation_vectors[b.phase];
  b.put(common::fmt_widened("(A,I3,3F8.4)", " => Vector [K]: ", k, v.components[k][1],
                            v.components[k][2], v.components[k][3]));
  b.put(common::fmt_widened("(A,I3,3F8.2)", "          Code: ", k, v.codes[k][1], v.codes[k][2],
                            v.codes[k][3]));
}

// The propagation vectors; `given` is the count of the phase header.
void read_propagation_vectors(block& b, int given) {
  refinement_job& job = b.job;
  propagation_vector_record& v = job.propagation_vectors[b.phase];
  // With the mark "Y", each given vector k gets its opposite, with negated components and codes,
  // stored as vector given+k, and Nvk becomes 2*given.
  const bool augmented = job.phase_pm_kvectors[b.phase] == "Y";
  for (int k = 1; k <= given; ++k) {
    read_template_line(job, control_file_unit, "fff", v.components[k][1], v.components[k][2],
                       v.components[k][3]);
    read_template_line(job, control_file_unit, "fff", v.codes[k][1], v.codes[k][2], v.codes[k][3]);
    echo_vector(b, k);
  }
  int count = given;
  if (augmented) {
    for (int k = 1; k <= given; ++k) {
      for (int i = 1; i <= 3; ++i) {
        v.components[given + k][i] = -v.components[k][i];
        v.codes[given + k][i] = -v.codes[k][i];
      }
      echo_vector(b, given + k);
    }
    count = 2 * given;
    job.phase_control[b.phase].Nvk = count;
  }
  // The flag stays 1 only without the "Y" mark and when test_near_integer leaves near nonzero for
  // each doubled component. For example, (0.5, 0, 0.5) doubles to (1, 0, 1), while (0.25, 0, 0)
  // doubles to (0.5, 0, 0).
  for (int k = 1; k <= count; ++k) {
    int equivalent = augmented ? 0 : 1;
    for (int i = 1; i <= 3; ++i) {
      int near = 0;
      test_near_integer(2.0f * v.components[k][i], near);
      if (near == 0) equivalent = 0;
    }
    v.kvector_pm_equivalent[k] = equivalent;
  }
}

// Further parameters and the generalized strain and size sets.
void read_further_and_generalized(block& b) {
  refinement_job& job = b.job;
  const phase_control_record& c = job.phase_control[b.phase];
  const int offset = job.run_control.further_parameter_offset;
  // Each further-parameter line holds a four-character name followed by a value and a code, stored
  // at slots offset+1 to offset+Furth.
  for (int k = 1; k <= c.Furth; ++k)
    read_template_line(job, control_file_unit, "4ff", job.further_parameter_names[b.phase][k],
                       b.value(offset + k), b.code(offset + k));
  // Str 1 or Str >= 3 reads ten strain values into slots 18–27, overwriting the Str1–3 values from
  // the first shape line. Str >= 2 reads six size values into slots 29–34, overwriting slot 29.
  if (c.Str != 0 && c.Str != 2) {
    b.read_pair({18, 19, 20, 21, 22});
    b.read_pair({23, 24, 25, 26, 27});
  }
  if (c.Str >= 2) b.read_pair({29, 30, 31, 32, 33, 34});
}

}  // namespace

void read_profile_parameters(refinement_job& job, int phase) {
  const phase_pattern_control_record& pp = job.phase_pattern_control[phase];
  // The header's count: the opposite vectors of the "Y" mark are added after every block.
  const int given_vectors = job.phase_control[phase].Nvk;
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    if (pp.contribution[p] == 0) continue;
    // The readers rely on Nvk, Furth, Str and Sol from the phase header and on Npr and Irf from
    // the phase-pattern control.
    block b{job, phase, p};
    const bool integrated = std::abs(pp.Irf[p]) == 4;
    const bool tof = job.pattern_control[p].Uni == 1;
    const int function = pp.Npr[p] - 1;
    b.put(common::fmt_widened("(/,A,I3)", " =>-------> PROFILE PARAMETERS FOR PATTERN:", p));
    read_block_lines(b, integrated, function, tof);
    echo_values(b, integrated, function, tof);
    read_size_model(b);
    read_strain_model(b);
    echo_asymmetry_and_shift(b);
    // Each contributing block rereads the vectors into the same phase record, so the values from
    // the last block remain.
    if (given_vectors != 0) read_propagation_vectors(b, given_vectors);
    read_further_and_generalized(b);
    // Runs last, once the cell and every slot of this pattern have been set.
    setup_phase_metric(job, phase, p);
  }
}

}  // namespace refine::job

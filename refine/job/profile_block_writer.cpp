// The control-file writer's profile blocks: per pattern to which a phase contributes, its shape,
// cell, asymmetry and model lines, propagation vectors, further parameters and the generalized
// strain and size sets.
#include <cstdlib>
#include <initializer_list>

#include "refine/job/codewords.h"
#include "refine/job/control_file_writer_sections.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Writes, for one phase, the profile block of each pattern the phase contributes to, in the line
// order that read_profile_parameters consumes. For each pattern it writes the shape or
// scale/extinction lines, then the cell and asymmetry lines, then the optional lambda(2),
// extra-shape, asymmetry/shift and model lines, and finally the propagation vectors, further
// parameters and generalized sets. profile_block binds the output, phase and pattern, so each
// helper reads values and codes from the job's tables by slot number. The propagation-vector codes
// are recombined into codewords once, before the pattern loop, because they belong to the phase
// rather than to a pattern.
constexpr int split_pseudo_voigt = 12;  // stored Npr of file value 11

// Holds only a reference and two indices: slot selects the second dimension of profile_parameters
// and profile_codes, and pattern the third.
struct profile_block {
  pcr_output& out;
  int phase;
  int pattern;

  float value(int slot) const { return out.job.profile_parameters[phase][slot][pattern]; }
  float code(int slot) const { return out.job.profile_codes[phase][slot][pattern]; }
  const phase_control_record& control() const { return out.job.phase_control[phase]; }

  // The values of the slots on one line and their codes on the next.
  void pair(std::initializer_list<int> slots, char value_kind, int value_width, int value_decimals,
            int code_width, int code_decimals) {
    // Each slot adds one field to the value line and one to the code line, so both lines keep the
    // same number of columns. Codes always use the F layout; values use E only when value_kind is
    // 'E'.
    pcr_line values, codes;
    for (int slot : slots) {
      if (value_kind == 'E')
        values.e(value(slot), value_width, value_decimals);
      else
        values.f(value(slot), value_width, value_decimals);
      codes.f(code(slot), code_width, code_decimals);
    }
    out.put(values);
    out.put(codes);
  }
  // A direction vector of the phase followed by its text.
  void vector(int which, const char* text) {
    // Components 1 to 3 are written, the same positions the reader fills from the three fields of
    // this line.
    const auto& v = out.job.phase_axis_vectors[phase][which];
    out.put(pcr_line().f(v[1], 8, 4).f(v[2], 8, 4).f(v[3], 8, 4).x(12).a(text));
  }
};

// Str1, Str2, Str3 and the size pair with their codes; zeros when Str carries its own sets.
struct strain_size_slots {
  float value[5];
  float code[5];
};

// When Str is nonzero, slots 18–20 and 28–29 hold parts of the generalized sets that
// write_vectors_and_sets writes later, so the shape lines carry zeros there. For example, Str 1
// gives 0.0 in Str1..Str3 and in both size fields.
strain_size_slots strain_and_size(const profile_block& b) {
  strain_size_slots s{};
  if (b.control().Str != 0) return s;
  const int slots[5] = {18, 19, 20, 28, 29};
  for (int k = 0; k < 5; ++k) {
    s.value[k] = b.value(slots[k]);
    s.code[k] = b.code(slots[k]);
  }
  return s;
}

// Used when |Irf| is 4. Scale factors sit in slots 1–5 and 12 and extinction in slots 13–19, each
// written as a value line and a code line.
void write_integrated_lines(profile_block& b) {
  b.out.put("!  Scale Factors ");
  b.out.put("!  Sc1       Sc2        Sc3        Sc4        Sc5        Sc6");
  b.pair({1, 2, 3, 4, 5, 12}, 'E', 11, 4, 10, 2);
  b.out.put("!  Extinction Parameters ");
  b.out.put("!    Ext1      Ext2      Ext3      Ext4      Ext5      Ext6      Ext7");
  b.pair({13, 14, 15, 16, 17, 18, 19}, 'F', 10, 4, 10, 2);
}

// The first line carries the scale (slot 1), slot 17, Bov (slot 2), Str1–3 and Strain_Model. The
// second carries U, V, W, X and Y (slots 3, 4, 5, 15, 16), the size pair and Size_Model. TOF
// patterns use three decimals on the second line instead of five.
void write_shape_lines(profile_block& b, bool tof, int npr) {
  const strain_size_slots s = strain_and_size(b);
  b.out.put(tof ? "!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model"
                : "!  Scale       Shape1      Bov     Str1     Str2     Str3    Strain-Model");
  pcr_line first;
  first.e(b.value(1), 12, 5).f(b.value(17), 9, 4).f(b.value(2), 9, 4);
  for (int k = 0; k < 3; ++k) first.f(s.value[k], 9, 4);
  b.out.put(first.i(b.control().Strain_Model, 8));
  pcr_line first_codes;
  first_codes.f(b.code(1), 12, 5).f(b.code(17), 9, 2).f(b.code(2), 9, 2);
  for (int k = 0; k < 3; ++k) first_codes.f(s.code[k], 9, 2);
  b.out.put(first_codes);

  if (tof)
    b.out.put("!    Sig-2     Sig-1     Sig-0       Xt        Yt        Z1     Z0     Size-Model");
  else if (npr == split_pseudo_voigt)
    b.out.put("!      Ul       Vl        Wl         Xl        Y       GauSiz   LorSiz Size-Model");
  else
    b.out.put("!      U        V         W          X         Y       GauSiz   LorSiz Size-Model");
  const int decimals = tof ? 3 : 5;
  pcr_line second, second_codes;
  for (int slot : {3, 4, 5, 15, 16}) {
    second.f(b.value(slot), 10, decimals);
    second_codes.f(b.code(slot), 10, 2);
  }
  for (int k = 3; k < 5; ++k) {
    second.f(s.value[k], 10, decimals);
    second_codes.f(s.code[k], 10, 2);
  }
  b.out.put(second.i(b.control().Size_Model, 4));
  b.out.put(second_codes);

  // The third pair of lines, slots 46–50, is written under the same condition the reader uses to
  // read it: TOF, or stored Npr 12, which is function 11.
  if (tof) {
    b.out.put("!    Gam-2     Gam-1     Gam-0     LStr       LSiz  ");
    b.pair({46, 47, 48, 49, 50}, 'F', 10, 3, 10, 2);
  } else if (npr == split_pseudo_voigt) {
    b.out.put("!      Ur       Vr        Wr       Etar0       Xr   ");
    b.pair({46, 47, 48, 49, 50}, 'F', 10, 5, 10, 2);
  }
}

// Integrated patterns get slots 35–39 in place of the line that otherwise holds slots 12, 13, 14,
// 35, 36 and 37.
void write_cell_lines(profile_block& b, bool integrated, bool tof) {
  b.out.put("!     a          b         c        alpha      beta       gamma");
  b.pair({6, 7, 8, 9, 10, 11}, 'F', 11, 6, 11, 5);
  if (integrated) {
    b.out.put("!  Not yet used parameters");
    b.pair({35, 36, 37, 38, 39}, 'F', 8, 5, 8, 2);
    return;
  }
  b.out.put(tof ? "!  Pref1  Pref2   alph0    beta0   alph1   beta1"
                : "!  Pref1  Pref2   Asy1    Asy2    Asy3     Asy4");
  b.pair({12, 13, 14, 35, 36, 37}, 'F', 8, 5, 8, 2);
}

void write_model_lines(profile_block& b, int npr) {
  refinement_job& job = b.out.job;
  const auto& c = b.control();
  const auto& pattern = job.pattern_control[b.pattern];
  // The U2, V2, W2 lines appear only when the pattern's uvw2_flag is 1. Their codes keep five
  // decimals, unlike most other code lines.
  if (pattern.uvw2_flag == 1) {
    b.out.put("!Additional U,V,W parameters for Lambda2");
    b.out.put(pcr_line().f(b.value(43), 10, 5).f(b.value(44), 10, 5).f(b.value(45), 10, 5)
                  .a("   <--  U2,V2,W2 for lambda(2) "));
    b.out.put(pcr_line().f(b.code(43), 10, 5).f(b.code(44), 10, 5).f(b.code(45), 10, 5));
  }
  // Npr 5 or Npr above 8 matches the reader's test of function 4 or function >= 8, since function
  // = Npr - 1. Slots 41 and 42 are labelled as absorption parameters when the pattern's Job is
  // negative.
  if (npr == 5 || npr > 8) {
    const bool absorption = pattern.Job < 0;
    b.out.put(absorption ? "!Absorption correction parameters" : "!Additional Shape parameters");
    b.out.put(pcr_line()
                  .f(b.value(41), 10, 5).f(b.code(41), 8, 2)
                  .f(b.value(42), 10, 5).f(b.code(42), 8, 2)
                  .a(absorption ? "            ABS: ABSCOR1  ABSCOR2"
                                : "            SHAPE: SHP1 CSHP1 & SHP2 CSHP2"));
  }
  // The reader takes the asymmetry and shift line only for Sol 1.
  if (c.Sol == 1) {
    b.out.put("!     AsyP    Shift1    Shift2  ModA ModS");
    b.out.put(pcr_line().f(b.value(38), 10, 5).f(b.value(39), 10, 5).f(b.value(40), 10, 5)
                  .i(c.ModA, 5).i(c.ModS, 5));
    b.out.put(pcr_line().f(b.code(38), 10, 2).f(b.code(39), 10, 2).f(b.code(40), 10, 2));
    // The shift-axis vector follows only for ModS 1 or -1, matching the reader.
    if (std::abs(c.ModS) == 1) b.vector(shift_axis_vector, " Shift-cos(1) or Shift-sin(-1) axis");
  }
  // The sign of Size_Model is dropped here, so 15 and -15 both write the harmonic lines.
  const int size_model = std::abs(c.Size_Model);
  if (size_model == 1) b.vector(size_axis_vector, " Platelet-Needle vector (Size)");
  if (size_model == 15) {
    b.out.put("!   Y00        Y22+        Y22-       Y20         Y44+      Y44-");
    b.pair({51, 52, 53, 54, 55, 56}, 'F', 11, 6, 11, 6);
    b.out.put("!   Y42+       Y42-        Y40");
    b.pair({57, 58, 59}, 'F', 11, 6, 11, 6);
  }
  if (size_model == 16) {
    b.out.put("!   Y00        Y20         Y40        Y43-        Y60       Y63 ");
    b.pair({51, 52, 53, 54, 55, 56}, 'F', 11, 6, 11, 6);
    b.out.put("!   Y66+ ");
    b.pair({57}, 'F', 11, 6, 11, 6);
  }
  if (c.Strain_Model == 7) b.vector(strain_axis_vector, " Axial vector for microstrains");
  // Slots 21–25 are written only for strain models above 8, the same test the reader applies.
  if (c.Strain_Model > 8) {
    b.out.put("! 5 additional strain parameters (Istrainmodel>8)");
    b.pair({21, 22, 23, 24, 25}, 'F', 14, 5, 14, 5);
  }
}

// Vectors are written up to the absolute count from written_vector_count, capped at NEQV. Further
// parameters use slots offset+1 to offset+Furth, capped at MPAR, each on a line with its name,
// value and code.
void write_vectors_and_sets(profile_block& b) {
  refinement_job& job = b.out.job;
  const auto& c = b.control();
  if (c.Nvk != 0) {
    b.out.put("! Propagation vectors: ");
    const auto& v = job.propagation_vectors[b.phase];
    const int count = std::abs(written_vector_count(job, b.phase));
    for (int k = 1; k <= count && k <= NEQV; ++k) {
      pcr_line components, codes;
      for (int i = 1; i <= 3; ++i) {
        components.f(v.components[k][i], 12, 7);
        codes.f(v.codes[k][i], 12, 6);
      }
      b.out.put(components.x(10).a("Propagation Vector ").i(k, 2));
      b.out.put(codes);
    }
  }
  if (c.Furth != 0) {
    b.out.put("! Further parameters: ");
    const int offset = job.run_control.further_parameter_offset;
    for (int k = 1; k <= c.Furth && offset + k <= MPAR; ++k)
      b.out.put(pcr_line()
                    .a(job.further_parameter_names[b.phase][k], label_length)
                    .f(b.value(offset + k), 14, 6)
                    .f(b.code(offset + k), 14, 6));
  }
  // Str chooses the generalized sets. Str 2 writes only the size set (slots 29–34). Str 1 writes
  // the two strain lines (18–22 and 23–27). Str 3 or more writes strain and then size, but the
  // size heading appears only for exactly 3.
  if (c.Str == 0) return;
  if (c.Str == 2) {
    b.out.put("! Generalized size parameters:");
    b.pair({29, 30, 31, 32, 33, 34}, 'E', 12, 4, 12, 4);
    return;
  }
  b.out.put("! Additional strain parameters:");
  b.pair({18, 19, 20, 21, 22}, 'E', 14, 5, 14, 5);
  b.pair({23, 24, 25, 26, 27}, 'E', 14, 5, 14, 5);
  if (c.Str >= 3) {
    if (c.Str == 3) b.out.put("! Generalized strain+size parameters:");
    b.pair({29, 30, 31, 32, 33, 34}, 'E', 12, 4, 12, 4);
  }
}

// The codes of the phase's propagation vectors put together again, once per call.
void rebuild_vector_codewords(refinement_job& job, int phase) {
  // The code of each component 1–3 of vectors 1..Nvk (at most NEQV) is replaced by what
  // rebuild_codeword forms from the stored number and the current code.
  auto& v = job.propagation_vectors[phase];
  for (int k = 1; k <= job.phase_control[phase].Nvk && k <= NEQV; ++k)
    for (int i = 1; i <= 3; ++i) v.codes[k][i] = rebuild_codeword(v.numbers[k][i], v.codes[k][i]);
}

}  // namespace

// Patterns with zero contribution are skipped. |Irf| 4 selects the integrated layout, Uni 1 the
// TOF labels, and Npr the split pseudo-Voigt and extra-shape lines. The helpers run in the order
// in which the reader expects the lines.
void write_profile_blocks(pcr_output& out, int phase) {
  refinement_job& job = out.job;
  rebuild_vector_codewords(job, phase);
  const auto& pp = job.phase_pattern_control[phase];
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    if (pp.contribution[p] == 0) continue;
    profile_block b{out, phase, p};
    const bool integrated = std::abs(pp.Irf[p]) == 4;
    const bool tof = job.pattern_control[p].Uni == 1;
    const int npr = pp.Npr[p];
    out.put(pcr_line("!-------> Profile Parameters for Pattern #").i(p, 3));
    if (integrated)
      write_integrated_lines(b);
    else
      write_shape_lines(b, tof, npr);
    write_cell_lines(b, integrated, tof);
    write_model_lines(b, npr);
    write_vectors_and_sets(b);
  }
}

}  // namespace refine::job

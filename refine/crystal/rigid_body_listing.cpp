// The group listing of the rigid-body phases, the principal axes of the TL tensors, and the
// rigid-body files: ".m" (cell, atoms and symmetry operators), ".bs" (Cartesian positions) and
// ".ort" (atoms with their anisotropic displacements).
#include "refine/crystal/rigid_body_listing.h"

#include <cmath>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/system.h"
#include "refine/crystal/numeric.h"
#include "refine/crystal/rigid_body_groups.h"
#include "refine/crystal/symmetry_operator.h"
#include "refine/records/messages.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr float kSquareDegrees = 3282.806f;  // per square radian
constexpr float kDegrees = 57.295776f;       // per radian
// The title is padded or cut to this width in the file headers.
constexpr int kIdentificationLength = 60;

void to_listing(refinement_job& job, const std::string& text) {
  job.units.write_line(listing_unit, text);
}
void to_summary(refinement_job& job, const std::string& text) {
  job.units.write_line(summary_unit, text);
}
// A line of the second pass: to the listing and the main window.
void to_both(refinement_job& job, const std::string& text) {
  to_listing(job, text);
  write_message(job, text);
}

// File text is built up in memory and written in one piece when the file is closed.
void append_line(std::string& file, const std::string& text) { file += text + '\n'; }

std::string identification(const rigid_body_groups_record& rb) {
  std::string text = rb.rigid_body_identification;
  text.resize(kIdentificationLength, ' ');
  return text;
}

// Row i of m dotted with v.
vector3 times(const matrix3& m, const vector3& v) {
  vector3 out{};
  for (int i = 0; i < 3; ++i) out[i] = m(i, 0) * v[0] + m(i, 1) * v[1] + m(i, 2) * v[2];
  return out;
}

// The stored centre of mass is treated as a Cartesian offset from the group origin. It is made
// fractional and added to the origin.
vector3 fractional_centre(const refinement_job& job, int phase, const rigid_body_group& group) {
  const vector3 c = times(job.phase_metric_tensors[phase].inverse_cartesian,
                          group.group_centre_of_mass);
  return {c[0] + group.group_origin[0], c[1] + group.group_origin[1], c[2] + group.group_origin[2]};
}

// The lattice translations of the phase's symbol, the zero one first (R: hexagonal axes).
void set_centring_translations(rigid_body_groups_record& rb, const std::string& symbol) {
  rb.centring_translations = {};
  const std::string trimmed(common::trim_left(symbol));
  const char letter = trimmed.empty() ? ' ' : static_cast<char>(std::toupper(trimmed[0]));
  constexpr float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  switch (letter) {
    case 'A': rb.centring_count = 2, rb.centring_translations[1] = {0, h, h}; break;
    case 'B': rb.centring_count = 2, rb.centring_translations[1] = {h, 0, h}; break;
    case 'C': rb.centring_count = 2, rb.centring_translations[1] = {h, h, 0}; break;
    case 'I': rb.centring_count = 2, rb.centring_translations[1] = {h, h, h}; break;
    case 'R':
      rb.centring_count = 3;
      rb.centring_translations[1] = {t2, t1, t1};
      rb.centring_translations[2] = {t1, t2, t2};
      break;
    case 'F':
      rb.centring_count = 4;
      rb.centring_translations[1] = {0, h, h};
      rb.centring_translations[2] = {h, 0, h};
      rb.centring_translations[3] = {h, h, 0};
      break;
    default: rb.centring_count = 1;  // P, and a symbol of no known lattice: its operators alone
  }
}

// The fractional difference, measured with the phase's Cartesian matrix.
float distance(const refinement_job& job, int phase, const vector3& u, const vector3& v) {
  return calc_cartesian_length(job.phase_metric_tensors[phase].cartesian_matrix,
                               {u[0] - v[0], u[1] - v[1], u[2] - v[2]});
}

vector3 position(const refinement_job& job, int atom) {
  const auto& p = job.atom_parameters[atom];
  return {p[1], p[2], p[3]};
}

// Clamping keeps a cosine that rounding pushed just past ±1 in the domain of the arc cosine.
float clamped_angle(float cosine) {
  return acosd(std::max(-1.0f, std::min(1.0f, cosine)));
}

// The second pass over the atoms of a phase, and the files' records.
class phase_listing {
 public:
  // files_ holds only for the phase that opened the files while they are still unwritten. group_
  // starts at the groups of earlier phases and rises at each first atom, tracking the current
  // group.
  phase_listing(refinement_job& job, int phase, int n, int offset, int groups_before)
      : job_(job), rb_(job.rigid_body_groups), phase_(phase), n_(n),
        offset_(offset), group_(groups_before),
        files_(rb_.rigid_body_files_written == 0 && rb_.files_phase == phase) {}

  void run() {
    // phase_listing is set when a group's P6 is negative, and the flag is kept on the job record.
    if (rb_.phase_listing != 0) {
      write_message(job_, "");
      write_message(job_, common::fmt_widened("(A,I2)", "==========> Phase ", phase_));
      to_listing(job_, common::fmt_widened("(/,A,I2)", " ==========> Phase ", phase_));
    }
    for (int g = group_ + 1; g <= rb_.group_count; ++g) {
      const rigid_body_group& group = rb_.groups[g];
      // Mass lines are written only for option-3 groups whose ipg is 1.
      if (group.group_ipg != 1 || std::abs(group.group_option) != 3) continue;
      to_listing(job_, common::fmt_widened("(/,A,I2,A,F8.1,A)", " => Mass of RBG no.: ", g, " is ",
                                           group.group_mass, " atomic units"));
      to_listing(job_, common::fmt_widened("(A,3F9.4,/)",
                                           " => Fractional coordinates of the Center of Mass:",
                                           fractional_centre(job_, phase_, group)));
    }
    // Each atom gets its listing lines and, while files are being written, a ".m" atom record with
    // its fractional position.
    for (int i = 1; i <= n_; ++i) {
      const int a = offset_ + i;
      if (rb_.atoms[a].atom_group_number == 0) free_atom(a);
      else group_atom(a);
      if (files_)
        append_line(rb_.m_file_text, common::fmt_widened("(A,3X,I2,1X,A4,2X,3(F8.5,1X))", "atom", a,
                                                         job_.atom_types[a], position(job_, a)));
    }
    // The files are closed once, after the last atom, so their records appear in atom order.
    if (files_) close_files();
  }

 private:
  void free_atom(int a) {
    auto& p = job_.atom_parameters[a];
    // A negative P6 asks for the free atom's lines.
    const bool listed = p[6] < 0.0f;
    if (listed)
      to_both(job_, common::fmt_widened("(1X,A4,3F6.3,A,F6.3)", job_.atom_labels[a], p[1], p[2],
                                        p[3], "  Biso:", p[4]));
    float sum = 0;
    // Any non-zero P9–P14 marks anisotropic factors.
    for (int k = 9; k <= 14; ++k) sum += std::abs(p[k]);
    if (sum != 0.0f) {
      // NINT(P15) must be 0 or 1: checked as the real it is, before any conversion.
      const int kind = p[15] > -0.5f && p[15] < 1.5f ? static_cast<int>(std::lround(p[15])) : -1;
      if (kind != 0 && kind != 1) {
        write_message(job_, "Error in converting atomic temperature factors");
        stop_program(job_, "Parameter xl(iat,15) is 1 (Uij)");
      }
      if (kind == 1) {
        std::array<float, 6> values{p[9], p[10], p[11], p[12], p[13], p[14]};
        convert_uij_to_betas(job_.phase_metric_tensors[phase_].inverse_cartesian, values);
        for (int k = 0; k < 6; ++k) p[9 + k] = values[k];
      }
      if (listed) {
        if (kind == 1)
          to_both(job_, common::fmt_widened("(3A)", "==> Converting ", "Uij",
                                            " factors into Betaij factors"));
        to_both(job_, common::fmt_widened("(A,6F10.5)", " Betaij: ", p[9], p[10], p[11], p[12],
                                          p[13], p[14]));
      }
      // P15 is reset to 0 after any anisotropic handling, so Uij are converted only once and later
      // cycles read betas.
      p[15] = 0.0f;
    }
    if (files_) bs_record(a, rb_.atoms[a].atom_cartesian);
  }

  void group_atom(int a) {
    const rigid_body_atom& atom = rb_.atoms[a];
    if (atom.atom_group_number == 1) group_header(++group_);
    const rigid_body_group& group = rb_.groups[group_];
    if (group.group_option < 0) atom_line(a, group);
    if (files_) {
      // A group atom's Cartesian position is relative to the group origin, so the origin is added
      // for the ".bs" record.
      vector3 c = group.group_origin_cartesian;
      for (int k = 0; k < 3; ++k) c[k] += atom.atom_cartesian[k];
      bs_record(a, c);
    }
  }

  void group_header(int g) {
    const rigid_body_group& group = rb_.groups[g];
    // Headers are written only for groups with a negative option.
    if (group.group_option >= 0) return;
    const int option = std::abs(group.group_option);
    const std::string& code = group.group_code;
    if (option == 1 || option == 3 || option == 5) {
      write_message(job_, "");
      write_message(job_,
                    common::fmt_widened("(1X,A,A2,A,I2)", "==> Standard option : rigid-body group ",
                                        code, " Nr ", g));
      to_listing(job_, common::fmt_widened(
                           "(/,' ==> Standard option : rigid-body group ',A2,' Nr ',I2)", code, g));
      if (option == 3) to_both(job_, " ==> Generating spherical coordinates");
    } else if (option == 4) {
      write_message(job_, "");
      write_message(
          job_, common::fmt_widened("(1X,A,A2,A,I2)", "==> Generating chain coordinates for group ",
                                    code, " Nr ", g));
      to_listing(job_,
                 common::fmt_widened(
                     "(/,' ==> Generating chain coordinates for group ',A2,' Nr ',I2)", code, g));
    } else {
      // A satellite without a second reference atom shows its first reference atom twice.
      const int ref1 = group.group_reference_atoms[0], ref2 = group.group_reference_atoms[1];
      to_both(job_, common::fmt_widened(
                        "(' ==> Satellite group ',A2,' Nr ',I2,'  ','-> reference atoms : "
                        "(',A4,',',A4,') of group Nr ',I2)",
                        code, g, job_.atom_labels[ref1], job_.atom_labels[ref2 == 0 ? ref1 : ref2],
                        group.group_reference));
    }
    to_both(job_, common::fmt_widened(
                      "(' ',A2,' :',3F6.3,'    Theta :',F6.3,'  Phi :',F6.3,'  Chi :',F6.3)", code,
                      group.group_origin, group.group_theta, group.group_phi, group.group_psi));
    // The TLS block is written only for option -5 groups.
    if (group.group_option == -5) tls_block(g);
    if (option == 1 || option == 3 || option == 5)
      to_both(job_, " Nr   X     Y     Z     Biso      D     Alpha     Rz");
  }

  void tls_block(int g) {
    const rigid_body_group& group = rb_.groups[g];
    const vector3 centre = fractional_centre(job_, phase_, group);
    const auto& t = group.group_t;
    std::array<float, 6> l{};
    std::array<float, 9> s{};
    // L is stored in square radians and S in radians; both are shown in degrees. T is shown as
    // stored.
    for (int k = 0; k < 6; ++k) l[k] = group.group_l[k] * kSquareDegrees;
    for (int k = 0; k < 9; ++k) s[k] = group.group_s[k] * kDegrees;
    // Stored orders: T, L 11 22 33 12 13 23; S 11 22 33 12 13 23 21 31 32.
    to_listing(job_, common::fmt_widened("(2A,3F6.3)", " ==> TLS option: coord. ",
                                         "of centre of mass:", centre));
    // The rows give the upper triangle of T and L, and the full S as 11 12 13 / 21 22 23 / 31 32
    // 33 (stored indices 0 3 4 / 6 1 5 / 7 8 2).
    to_listing(job_, common::fmt_widened(
                         "('    |',3(F6.4,' '),'|    |',3(F6.2,' '),'|    |',3(F6.4,' '),'|')",
                         t[0], t[3], t[4], l[0], l[3], l[4], s[0], s[3], s[4]));
    to_listing(job_, common::fmt_widened(
                         "(' T= |       ',2(F6.4,' '),'| L= |       ',2(F6.2,' '),'| S= |',"
                         "3(F6.4,' '),'|')",
                         t[1], t[5], l[1], l[5], s[6], s[1], s[5]));
    to_listing(job_, common::fmt_widened(
                         "('    |              ',(F6.4,' '),'|    |              ',(F6.2,' '),"
                         "'|    |',3(F6.4,' '),'|')",
                         t[2], l[2], s[7], s[8], s[2]));
    // The same block, in other widths, for the main window.
    write_message(job_, common::fmt_widened("(2A,3F7.3)", " ==> TLS option: coord.",
                                            " of centre of mass:", centre));
    write_message(
        job_, common::fmt_widened("(1X,2X,'|',3(F6.4,1X),'|',1X,2X,'|',3(F6.2,1X),'|',1X,2X,'|',"
                                  "3(F6.4,1X),'|')",
                                  t[0], t[3], t[4], l[0], l[3], l[4], s[0], s[3], s[4]));
    write_message(
        job_, common::fmt_widened("(1X,'T=|',7X,2(F6.4,1X),'|',1X,'L=|',7X,2(F6.2,1X),'|',1X,'S=|',"
                                  "3(F6.4,1X),'|')",
                                  t[1], t[5], l[1], l[5], s[6], s[1], s[5]));
    write_message(
        job_, common::fmt_widened("(1X,2X,'|',14X,(F6.4,1X),'|',1X,2X,'|',14X,(F6.2,1X),'|',1X,2X,"
                                  "'|',3(F6.4,1X),'|')",
                                  t[2], l[2], s[7], s[8], s[2]));
    print_tl_tensors(job_, group.group_code, group.group_t, group.group_l, g,
                     job_.run_control.current_cycle, job_.run_control.NCY);
  }

  // Options 1, 3 and 5 show spherical internal coordinates. A chain's first atom shows only its
  // spin. Later chain atoms and satellite atoms show distances.
  void atom_line(int a, const rigid_body_group& group) {
    const auto& p = job_.atom_parameters[a];
    const rigid_body_atom& atom = rb_.atoms[a];
    const int option = std::abs(group.group_option);
    const int number = atom.atom_group_number;
    if (option == 1 || option == 3 || option == 5) {
      to_both(job_, common::fmt_widened("(1X,I2,3F6.3,4F8.3)", number, p[1], p[2], p[3], p[4],
                                        atom.atom_r, atom.atom_theta, atom.atom_phi));
      return;
    }
    if (option == 4 && number == 1) {
      to_both(job_, common::fmt_widened("(1X,I2,3F6.3,F8.3,41X,A,F6.3)", number, p[1], p[2], p[3],
                                        p[4], "RZ:", atom.atom_phi));
      return;
    }
    if (option == 4) chain_line(a, atom);
    else satellite_line(a, group);
  }

  // A distance, with its line when it is zero.
  float checked_distance(const vector3& u, const vector3& v, int first, int second) {
    const float d = distance(job_, phase_, u, v);
    // Distances under 1e-6 are reported, and the value is still returned.
    if (d < 1e-6f)
      to_both(job_, common::fmt_widened("(' **** The distance (',A4,')-(',A4,') is zero ****')",
                                        job_.atom_labels[first], job_.atom_labels[second]));
    return d;
  }

  void chain_line(int a, const rigid_body_atom& atom) {
    // d1 runs from the previous atom. An angle at this atom is formed only when the next atom is
    // the next member of the same group. Example: d1 = d3 = 1.54 and d2 = 2.52 give a cosine ≈
    // -0.339, an angle ≈ 109.8 degrees.
    const float d1 = checked_distance(position(job_, a - 1), position(job_, a), a - 1, a);
    float angle = 0;
    int next = 0;
    if (a < offset_ + n_) {
      const rigid_body_atom& following = rb_.atoms[a + 1];
      if (following.atom_group_code == atom.atom_group_code &&
          following.atom_group_number == atom.atom_group_number + 1) {
        next = following.atom_group_number;
        const float d2 = checked_distance(position(job_, a - 1), position(job_, a + 1), a - 1, a + 1);
        const float d3 = checked_distance(position(job_, a), position(job_, a + 1), a, a + 1);
        // Without both neighbouring distances the angle stays 0, and the shorter line is used.
        if (d1 >= 1e-6f && d3 >= 1e-6f)
          angle = clamped_angle((d3 * d3 + d1 * d1 - d2 * d2) / (2.0f * d1 * d3));
      }
    }
    const int number = atom.atom_group_number;
    distance_line(a, number - 1, number, d1, {number - 1, number, next}, angle);
  }

  void satellite_line(int a, const rigid_body_group& group) {
    const int ref1 = group.group_reference_atoms[0], ref2 = group.group_reference_atoms[1];
    const vector3& point1 = group.group_reference_points[0];
    const vector3& point2 = group.group_reference_points[1];
    // The distance runs from the first reference point. The angle is at that point, between the
    // second point and the atom, by the law of cosines.
    const float d = checked_distance(point1, position(job_, a), a, ref1);
    float angle = 0;
    const int number = rb_.atoms[a].atom_group_number;
    const int ref1_number = rb_.atoms[ref1].atom_group_number;
    const int ref2_number = ref2 == 0 ? 0 : rb_.atoms[ref2].atom_group_number;
    if (ref2 != 0) {
      const float drr = distance(job_, phase_, point2, point1);
      if (drr < 1e-6f) {
        to_both(job_, " *** PB of distance in the main chain ***");
        to_both(job_, common::fmt_widened("(' **** The distance (',A4,')-(',A4,') is zero ****')",
                                          job_.atom_labels[ref2], job_.atom_labels[ref1]));
      }
      const float d2 = checked_distance(point2, position(job_, a), a, ref2);
      if (drr != 0.0f && d != 0.0f)
        angle = clamped_angle((d * d + drr * drr - d2 * d2) / (2.0f * drr * d));
    }
    distance_line(a, number, ref1_number, d, {number, ref1_number, ref2_number}, angle);
  }

  void distance_line(int a, int from, int to, float d, std::array<int, 3> triple, float angle) {
    const auto& p = job_.atom_parameters[a];
    const rigid_body_atom& atom = rb_.atoms[a];
    // An angle of exactly 0 selects the line without the triple, both when no angle was formed and
    // when one came out as 0.
    if (angle == 0.0f)
      to_both(job_, common::fmt_widened("(' ',I2,3F6.3,F8.3,' D(',I2,'-',I2,') :',F6.3,"
                                        "'                      RZ:',F6.3)",
                                        atom.atom_group_number, p[1], p[2], p[3], p[4], from, to, d,
                                        atom.atom_phi));
    else
      to_both(job_, common::fmt_widened(
                        "(' ',I2,3F6.3,F8.3,' D(',I2,'-',I2,') :',F6.3,' (',I2,'-',I2,'-',I2,"
                        "') :',F8.3,' RZ:',F6.3)",
                        atom.atom_group_number, p[1], p[2], p[3], p[4], from, to, d, triple[0],
                        triple[1], triple[2], angle, atom.atom_phi));
  }

  void bs_record(int a, const vector3& c) {
    append_line(rb_.bs_file_text,
                common::fmt_widened("(A4,5X,3(F10.5,2X))", job_.atom_types[a], c));
  }

  // The operators with and without the centre, each with every lattice translation, then the
  // tails, and both files written.
  void close_files() {
    std::string& m = rb_.m_file_text;
    append_line(m, "");
    append_line(m, "");
    const phase_symmetry& symmetry = job_.phase_symmetry[phase_];
    // The sign -1 pass, for a centrosymmetric phase (Cen 2), negates the rotations and
    // translations but adds the lattice translation unnegated. Example: 4 operators, C centring,
    // Cen 2 give 16 lines.
    for (int sign : {1, -1}) {
      if (sign == -1 && symmetry.Cen != 2) break;
      for (int n = 0; n < rb_.centring_count; ++n) {
        for (int k = 0; k < symmetry.Nsym; ++k) {
          const rotation_matrix r = signed_table_rotation(symmetry.operator_rotation_index[k]);
          std::string line = "sym     ";
          for (int i = 0; i < 3; ++i) {
            const float w = static_cast<float>(sign) * symmetry.operator_translation[k][i] +
                            rb_.centring_translations[n][i];
            line += common::fmt_widened("(3I4,F12.6)", sign * r[i][0], sign * r[i][1],
                                        sign * r[i][2], w);
          }
          append_line(m, line);
        }
      }
    }
    append_line(m, "");
    append_line(m, "=duplicate 0 0 1");
    append_line(m, "=link");
    append_line(m, "=that's all folks");
    // END closes the ".bs" text before it is written.
    append_line(rb_.bs_file_text, "END");
    write_file(rigid_body_file_name(job_, phase_, ".m"), m);
    write_file(rigid_body_file_name(job_, phase_, ".bs"), rb_.bs_file_text);
    // The texts are emptied once written, so nothing is carried into another phase's files.
    m.clear();
    rb_.bs_file_text.clear();
  }

  void write_file(const std::string& name, const std::string& text) {
    // A failed write ends the program and names the file.
    if (!platform::write_file_atomically(name, text))
      stop_program(job_, " => Error writing file: " + name);
  }

  refinement_job& job_;
  rigid_body_groups_record& rb_;
  int phase_, n_, offset_, group_;
  bool files_;
};

}  // namespace

std::string rigid_body_file_name(const refinement_job& job, int phase, const std::string& extension) {
  // The trimmed job code, the phase number and the extension. Example: "abc", phase 2 and ".m"
  // give "abc2.m".
  return std::string(common::trim_right(job.job_code)) + common::fmt_widened("(I1)", phase) +
         extension;
}

void write_rigid_body_banner(refinement_job& job) {
  const std::string title = std::string(23, ' ') + "Rigid-body-constraints / TLS option";
  const std::string rule = std::string(15, ' ') + std::string(52, '=');
  write_message(job, "");
  write_message(job, title);
  write_message(job, "");
  write_message(job, rule);
  // The listing gets the same lines as the window, with a blank line after the rule.
  for (const std::string& line : {std::string(), title, std::string(), rule, std::string()})
    to_listing(job, line);
}

void open_rigid_body_files(refinement_job& job, int pattern, int phase) {
  rigid_body_groups_record& rb = job.rigid_body_groups;
  // files_phase selects the phase whose listing writes the ".m" and ".bs" records and whose atoms
  // add ".ort" records.
  rb.files_phase = phase;
  set_centring_translations(rb, job.space_group_symbols[phase]);
  const auto& cell = job.phase_cell[phase][pattern];
  rb.m_file_text = common::fmt_widened(
                       "('= General Rigid-Body-Constraints/TLS file',' Rietveld Refinement',/,"
                       "'= ',A,/,'= Phase Nr ',I1,/)",
                       identification(rb), phase) +
                   '\n' +
                   common::fmt_widened(
                       "('cell    ',3(F7.3,'     '),3(F7.2,'     '),/,/,'localize',/,"
                       "'showcell',/,'nobond',/)",
                       cell[1], cell[2], cell[3], cell[4], cell[5], cell[6]) +
                   '\n';
  rb.bs_file_text = common::fmt_widened(
                        "('TITLE  Phase Nr ',I1,' Rigid-Body-Constraints/TLS Rietveld "
                        "Refinement ',A)",
                        phase, identification(rb)) +
                    '\n';
  // The ".ort" text starts empty and is filled later by add_ort_record.
  rb.ort_file_text.clear();
}

void write_rigid_body_listing(refinement_job& job, int phase, int atom_count, int atom_offset,
                              int groups_before) {
  phase_listing(job, phase, atom_count, atom_offset, groups_before).run();
}

void add_ort_record(refinement_job& job, int phase, int i, int atom, const std::array<float, 6>& betas) {
  rigid_body_groups_record& rb = job.rigid_body_groups;
  // Records are added only for the phase that opened the files.
  if (rb.files_phase != phase) return;
  const std::string type = job.atom_types[atom].substr(0, 2);
  // The thermal-ellipsoid program reads the records by their columns.
  append_line(rb.ort_file_text,
              common::fmt_in_width("(A,A2,I2,3F8.5,/,A,A2,I2,1X,6F8.5)", "ATOM      ", type, i,
                                   position(job, atom), "BETA      ", type, i, betas));
}

void close_ort_file(refinement_job& job) {
  rigid_body_groups_record& rb = job.rigid_body_groups;
  // When no phase opened the files, nothing is written.
  if (rb.files_phase == 0) return;
  const std::string name = rigid_body_file_name(job, rb.files_phase, ".ort");
  if (!platform::write_file_atomically(name, rb.ort_file_text))
    stop_program(job, " => Error writing file: " + name);
  rb.ort_file_text.clear();
  // Resetting files_phase makes later add_ort_record calls add nothing.
  rb.files_phase = 0;
}

void print_tl_tensors(refinement_job& job, std::string_view code, const std::array<float, 6>& t,
                      const std::array<float, 6>& l, int group, int cycle, int last_cycle) {
  const bool last = cycle == last_cycle;
  // The six values (11 22 33 12 13 23) fill a symmetric matrix scaled by factor. A Jacobi failure
  // shows the stop box. The lines are always listed and are returned for the summary.
  auto analyse = [&](const std::array<float, 6>& v, float factor, const char* title) {
    matrix3 a;
    a(0, 0) = factor * v[0], a(1, 1) = factor * v[1], a(2, 2) = factor * v[2];
    a(0, 1) = a(1, 0) = factor * v[3];
    a(0, 2) = a(2, 0) = factor * v[4];
    a(1, 2) = a(2, 1) = factor * v[5];
    vector3 e{};
    matrix3 vectors;
    if (!diagonalise_jacobi(a, e, vectors)) show_stop_box(job, kJacobiNotConverged, 0);
    std::vector<std::string> lines{
        common::fmt_widened("(A,I2,3A)", title, group, "(", std::string(code), ")"),
        "    Eigen Value ---->    Eigen vector(Orth. syst.)"};
    for (int k = 0; k < 3; ++k)
      lines.push_back(common::fmt_widened("(3X,F10.4,'   ----',3(1X,F10.5))", e[k], vectors(0, k),
                                          vectors(1, k), vectors(2, k)));
    for (const std::string& line : lines) to_listing(job, line);
    return lines;
  };
  const auto t_lines =
      analyse(t, 100.0f, " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no.");
  // The summary gets the tensors only on the last cycle, with its heading before the T lines.
  if (last) {
    to_summary(job, "");
    to_summary(job, " => TL-tensors of RBG defined for the refined phase(s) below:");
    to_summary(job, "");
    for (const std::string& line : t_lines) to_summary(job, line);
  }
  const auto l_lines = analyse(l, kSquareDegrees, " => Diagonalization of L-tensor(degrees**2) of RBG no.");
  if (last) {
    for (const std::string& line : l_lines) to_summary(job, line);
    to_summary(job, " ");
  }
}

}  // namespace refine::crystal

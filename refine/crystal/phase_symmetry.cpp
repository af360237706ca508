// Phase symmetry set-up, its listing and the cell constraints of the Laue class.
#include "refine/crystal/phase_symmetry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>

#include "common/text_helpers.h"
#include "platform/fatal.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

// Symbols of the operations of Pm-3m (No. 221) and P6/mmm (No. 191) in the order of their
// general positions, International Tables, Vol. A.
constexpr std::array<const char*, 48> kCubicSymbols = {
    "  1           ", "  2 ( 0, 0, z)", "  2 ( 0, y, 0)", "  2 ( x, 0, 0)",
    " 3+ ( x, x, x)", " 3+ (-x, x,-x)", " 3+ ( x,-x,-x)", " 3+ (-x,-x, x)",
    " 3- ( x, x, x)", " 3- ( x,-x,-x)", " 3- (-x,-x, x)", " 3- (-x, x,-x)",
    "  2 ( x, x, 0)", "  2 ( x,-x, 0)", " 4- ( 0, 0, z)", " 4+ ( 0, 0, z)",
    " 4- ( x, 0, 0)", "  2 ( 0, y, y)", "  2 ( 0, y,-y)", " 4+ ( x, 0, 0)",
    " 4+ ( 0, y, 0)", "  2 ( x, 0, x)", " 4- ( 0, y, 0)", "  2 (-x, 0, x)",
    " -1           ", "  m ( x, y, 0)", "  m ( x, 0, z)", "  m ( 0, y, z)",
    "-3+ ( x, x, x)", "-3+ (-x, x,-x)", "-3+ ( x,-x,-x)", "-3+ (-x,-x, x)",
    "-3- ( x, x, x)", "-3- ( x,-x,-x)", "-3- (-x,-x, x)", "-3- (-x, x,-x)",
    "  m ( x,-x, z)", "  m ( x, x, z)", "-4- ( 0, 0, z)", "-4+ ( 0, 0, z)",
    "-4- ( x, 0, 0)", "  m ( x, y,-y)", "  m ( x, y, y)", "-4+ ( x, 0, 0)",
    "-4+ ( 0, y, 0)", "  m (-x, y, x)", "-4- ( 0, y, 0)", "  m ( x, y, x)"};
// rotation_symbol_text picks from this table or the one above by listing number minus one, so
// listing numbers 1-24 reach this table and 1-48 the cubic one.
constexpr std::array<const char*, 24> kHexagonalSymbols = {
    "  1           ", " 3+ ( 0, 0, z)", " 3- ( 0, 0, z)", "  2 ( 0, 0, z)",
    " 6- ( 0, 0, z)", " 6+ ( 0, 0, z)", "  2 ( x, x, 0)", "  2 ( x, 0, 0)",
    "  2 ( 0, y, 0)", "  2 ( x,-x, 0)", "  2 ( x,2x, 0)", "  2 (2x, x, 0)",
    " -1           ", "-3+ ( 0, 0, z)", "-3- ( 0, 0, z)", "  m ( x, y, 0)",
    "-6- ( 0, 0, z)", "-6+ ( 0, 0, z)", "  m ( x,-x, z)", "  m ( x,2x, z)",
    "  m (2x, x, z)", "  m ( x, x, z)", "  m ( x, 0, z)", "  m ( 0, y, z)"};

// Signed table indices with absolute value 1 to kCubicLast belong to the cubic part of the
// rotation table; the hexagonal part starts at kHexagonalFirst and runs to kRotationTableSize.
constexpr int kCubicLast = 24;
constexpr int kHexagonalFirst = 25;

// Pads on the left up to `width`; a text already as long or longer is returned whole, never cut.
std::string right_adjusted(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One row of a rotation as "x-y", "-x", with the letters given.
std::string row_text(const std::array<int, 3>& row, const char* const letters[3]) {
  // Builds the row term by term: (1,-1,0) gives "x-y" and (0,0,-2) gives "-2z". A leading term
  // gets no '+', and an all-zero row gives an empty text.
  std::string text;
  for (int j = 0; j < 3; ++j) {
    if (row[j] == 0) continue;
    if (row[j] < 0)
      text += '-';
    else if (!text.empty())
      text += '+';
    if (std::abs(row[j]) > 1) text += std::to_string(std::abs(row[j]));
    text += letters[j];
  }
  return text;
}

// Each row is right-adjusted to its own width so the triplets line up in columns: rows x, -y, z
// with widths 2,2,2 give "( x,-y, z)".
std::string matrix_text(const rotation_matrix& r, const char* const letters[3],
                        const std::array<std::size_t, 3>& widths) {
  std::string text = "(";
  for (int i = 0; i < 3; ++i) {
    text += right_adjusted(row_text(r[i], letters), widths[i]);
    text += i < 2 ? "," : ")";
  }
  return text;
}

// Listing number of a signed table index (cubic 1-48, hexagonal 1-24).
int listing_number(int index) {
  // Positive indices map to the first half of a table's numbering and negative ones to the second
  // half. Cubic 5 gives 5 and -5 gives 5+24 = 29; hexagonal 30 gives 30-24 = 6 and -30 gives 6+12
  // = 18.
  int k = std::abs(index);
  if (k <= kCubicLast) return index > 0 ? k : k + kCubicLast;
  return index > 0 ? k - kCubicLast : k - kCubicLast + 12;
}

// Ends the run naming the file and the count of lines read so far, and that count includes skipped
// comment and blank lines.
[[noreturn]] void stop_at_line(const control_file_lines& lines, const std::string& reason) {
  platform::fatal_stop(lines.file_name + ": " + reason +
                       " => Please check your input file at line: " +
                       std::to_string(lines.line_number));
}

// Next line that does not start with "!"; blank lines are skipped too when `skip_blank`.
std::string next_line(control_file_lines& lines, bool skip_blank) {
  std::string_view line;
  while (true) {
    // The count is raised before the read, so when the run stops it names the line just taken.
    ++lines.line_number;
    if (!lines.in.next(line))
      stop_at_line(lines, "end of file while reading the symmetry of a phase");
    std::string_view text = skip_blank ? common::trim(line) : line;
    // When blanks are skipped, the trimmed text is tested, so an indented '!' line is skipped too.
    // Otherwise the raw line is tested: a blank line is returned, and only a '!' in the first
    // column marks a comment.
    if (text.empty() ? !skip_blank : text[0] != '!') return std::string(line);
  }
}

// Next line that is neither blank nor a comment, with at least `kinds.size()` items of the
// kinds given ('i' integer, 'f' real), returned as reals.
std::vector<double> read_items(control_file_lines& lines, const std::string& kinds) {
  // Items past `kinds.size()` on the line are ignored; only the first ones are converted.
  std::istringstream items(next_line(lines, true));
  std::vector<double> values;
  for (char kind : kinds) {
    std::string item;
    if (!(items >> item)) stop_at_line(lines, "missing item on the line");
    char* end = nullptr;
    double value = 0;
    // Both 'i' and 'I' parse base-10 integers; any other kind letter is read as a real.
    if (kind == 'i' || kind == 'I') {
      value = static_cast<double>(std::strtol(item.c_str(), &end, 10));
    } else {
      value = std::strtod(item.c_str(), &end);
    }
    // The whole item must be consumed. "1.5" for an integer kind stops at '.', and "abc" converts
    // nothing, so either ends the run.
    if (end == item.c_str() || *end != '\0') stop_at_line(lines, "unreadable item \"" + item + "\"");
    values.push_back(value);
  }
  return values;
}

// Warns in the window, then ends the run; called wherever more than NEQV operators or texts would
// be held.
[[noreturn]] void too_many_operators(std::ostream& window) {
  window << " Warning!!, symmetry op. are possibly wrong!\n";
  platform::fatal_stop(" Please, supply your own symmetry operators");
}

// One operator as read: its rotation and translation, and one rotation with a phase per magnetic
// set. Only the first MagMat sets are filled.
struct read_operator {
  rotation_matrix rotation{};
  std::array<float, 3> translation{};
  std::array<rotation_matrix, NMAGM> magnetic{};
  std::array<float, NMAGM> magnetic_phase{};
};

// Phase kinds 1, 5 and 10, of either sign, carry magnetic rotation sets.
bool is_magnetic(int jbt) {
  int kind = std::abs(jbt);
  return kind == 1 || kind == 5 || kind == 10;
}

// Keeps at most the first 80 characters of each line and keeps operator_text_count equal to the
// list size; a list already holding NEQV texts ends the run.
void add_text(phase_symmetry& phase, const std::string& line, std::ostream& window) {
  if (static_cast<int>(phase.symmetry_operator_texts.size()) >= NEQV) too_many_operators(window);
  phase.symmetry_operator_texts.push_back(line.substr(0, std::min<std::size_t>(line.size(), 80)));
  phase.operator_text_count = static_cast<int>(phase.symmetry_operator_texts.size());
}

// Operators and magnetic sets from the control file (Isy not 0).
std::vector<read_operator> read_control_operators(symmetry_work& work, space_group_parse& parse,
                                                  phase_symmetry& phase,
                                                  const phase_symmetry_input& input,
                                                  control_file_lines& lines,
                                                  const symmetry_output& out, int capacity) {
  // Irf 0 and -1 only add a note to the window; other values read the operators with no note.
  if (input.Irf == 0) {
    out.window << " Sym.Op. read from file but H,K,L generated from: " << input.symbol << '\n'
               << " Output a file with a reduced hkl-set \n";
  } else if (input.Irf == -1) {
    out.window << "Sym.Op. read from file, hkl-progenitors generated from: " << input.symbol
               << '\n' << " A file with hkl-satellites will be created!!\n";
  }
  // The header line holds the operator count, the centring flag, the Laue class and the magnetic
  // set count. The fourth integer must be present even for non-magnetic kinds, where MagMat stays
  // 0.
  std::vector<double> head = read_items(lines, "iiii");
  phase.Nsym = static_cast<int>(head[0]);
  phase.Cen = static_cast<int>(head[1]);
  phase.Laue = static_cast<int>(head[2]);
  phase.MagMat = is_magnetic(input.Jbt) ? static_cast<int>(head[3]) : 0;
  // The count must fit both the caller's capacity and the NMAGM slots of read_operator.
  if (phase.MagMat > capacity || phase.MagMat > NMAGM) {
    out.window << " Too many magnetic rotation matrices \n";
    platform::fatal_stop(" Too many magnetic rotation matrices ");
  }
  if (phase.Nsym > NEQV) too_many_operators(out.window);
  // A zero or negative operator count, or a negative magnetic count, ends the run at this line.
  if (phase.Nsym < 1 || phase.MagMat < 0) stop_at_line(lines, "invalid number of operators");
  work.general_multiplicity = phase.Nsym;

  char line[96];
  out.listing << "\n => Symmetry operators read from file\n\n";
  std::snprintf(line, sizeof line, "  => NUMSPG:%3d NMAGR:%3d", phase.Laue, phase.MagMat);
  out.listing << line << "\n\n";
  std::snprintf(line, sizeof line, " -> The multiplicity of the general position is:%4d",
                phase.Nsym);
  out.listing << line << '\n'
              << " -> The structure is treated as"
              << (phase.Cen != 1 ? " centrosymmetric" : " non-centrosymmetric") << "\n\n"
              << "  No.  IT   Symmetry symbol    Rotation part     Associated Translation\n";
  // The file's values replace those of any parsed symbol, so constrain_cell_by_laue_class later
  // uses the file's Laue class. unique_axis 0 makes its case 2 fix no angle.
  work.laue_class = phase.Laue;
  work.acentric = phase.Cen == 1 ? 1 : 0;
  work.unique_axis = 0;

  // The lattice centring of the phase's own symbol, for every phase.
  get_lattice_centring(parse, input.symbol, out.window);
  // With no magnetic sets the factor is the square of the centring flag times the centring count:
  // Cen 2 with a count of 2 gives (2*2)^2 = 16. Magnetic phases use 1.
  phase.reduced_set_factor =
      phase.MagMat == 0 ? (phase.Cen * parse.centring_count) * (phase.Cen * parse.centring_count)
                        : 1;

  // One record per operator. Each one is filled first with its rotation and translation, then with
  // its MagMat magnetic sets, from the lines that follow.
  std::vector<read_operator> ops(static_cast<std::size_t>(phase.Nsym));
  for (read_operator& op : ops) {
    if (input.Isy > 0) {
      // In numeric form this is one line of twelve items: each row is three integers, then its
      // real translation, so row i sits at v[4i] to v[4i+3].
      std::vector<double> v = read_items(lines, "iiifiiifiiif");
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) op.rotation[i][j] = static_cast<int>(v[4 * i + j]);
        op.translation[i] = static_cast<float>(v[4 * i + 3]);
      }
    } else {
      // In text form blank lines are not skipped. The line is stored for the phase, and parsing
      // starts at its sixth character.
      std::string text = next_line(lines, false);
      add_text(phase, text, out.window);
      std::size_t start = 5;
      parse_symmetry_operator(text, start, op.rotation, op.translation, out.window);
    }
    for (int s = 0; s < phase.MagMat; ++s) {
      float ph = 0;
      if (input.Isy > 0) {
        // Nine integers row by row, then the magnetic phase as a real.
        std::vector<double> v = read_items(lines, "IIIIIIIIIF");
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) op.magnetic[s][i][j] = static_cast<int>(v[3 * i + j]);
        ph = static_cast<float>(v[9]);
      } else {
        std::string text = next_line(lines, false);
        add_text(phase, text, out.window);
        parse_symmetry_operator_line(text, op.magnetic[s], ph, out.window);
      }
      op.magnetic_phase[s] = ph;
    }
  }
  return ops;
}

// Writes the operator number, then its listing number in brackets, the operation symbol, the
// rotation triplet right-adjusted to 14 characters and the translation to four decimals.
void write_operator_line(std::ostream& listing, int n, int index, const std::array<float, 3>& t,
                         bool hexagonal) {
  char head[32], tail[64];
  std::snprintf(head, sizeof head, "%4d: (%2d) ", n, listing_number(index));
  std::snprintf(tail, sizeof tail, " + {%8.4f%8.4f%8.4f}", t[0], t[1], t[2]);
  listing << head << rotation_symbol_text(listing_number(index), hexagonal) << " --> "
          << right_adjusted(rotation_text(signed_table_rotation(index), hexagonal), 14) << tail
          << '\n';
}

void write_magnetic_line(std::ostream& listing, int set, int index, float ph, bool hexagonal) {
  // Hexagonal widths apply to the moment text only when the index lies beyond the cubic part. The
  // column width still follows the phase's table, 19 or 13.
  bool hexagonal_text = hexagonal && std::abs(index) > kCubicLast;
  char head[32], tail[32];
  std::snprintf(head, sizeof head, "      (%2d): ", set);
  std::snprintf(tail, sizeof tail, " MPhas: %12.4f", ph);
  listing << head
          << right_adjusted(moment_text(signed_table_rotation(index), hexagonal_text),
                            hexagonal ? 19 : 13)
          << tail << '\n';
}

}  // namespace

// `number` is 1-based; .at throws std::out_of_range for numbers outside 1-24 (hexagonal) or 1-48
// (cubic).
const char* rotation_symbol_text(int number, bool hexagonal) {
  if (hexagonal) return kHexagonalSymbols.at(static_cast<std::size_t>(number - 1));
  return kCubicSymbols.at(static_cast<std::size_t>(number - 1));
}

std::string rotation_text(const rotation_matrix& r, bool hexagonal) {
  static const char* const kLetters[3] = {"x", "y", "z"};
  // The first two hexagonal rows get width 4 to fit two-letter terms such as "x-y".
  return matrix_text(r, kLetters, hexagonal ? std::array<std::size_t, 3>{4, 4, 2}
                                            : std::array<std::size_t, 3>{2, 2, 2});
}

std::string moment_text(const rotation_matrix& r, bool hexagonal) {
  static const char* const kLetters[3] = {"Mx", "My", "Mz"};
  // Each moment letter pair takes two characters, hence width 3, and 6 for two-term hexagonal
  // rows.
  return matrix_text(r, kLetters, hexagonal ? std::array<std::size_t, 3>{6, 6, 3}
                                            : std::array<std::size_t, 3>{3, 3, 3});
}

void setup_phase_symmetry(symmetry_work& work, space_group_parse& parse, phase_symmetry& phase,
                          const phase_symmetry_input& input, control_file_lines& lines,
                          const symmetry_output& out, int capacity) {
  // Starts from a fresh record, and every time-reversal sign is +1 unless the kind-10 line below
  // replaces them.
  phase = phase_symmetry{};
  phase.operator_time_reversal.fill(1);
  bool magnetic = is_magnetic(input.Jbt);
  std::vector<read_operator> ops;
  int centring_count = 1;
  char line[96];
  // In the symbol path, operators come from work.positions, filled by generate_symmetry_operators.
  // Cen becomes 1 or 2 from the acentric flag.
  if (input.Isy == 0) {
    generate_symmetry_operators(work);
    phase.Laue = work.laue_class;
    phase.Cen = work.acentric == 1 ? 1 : 2;
    out.listing << "\n => Symmetry information on space group: " << input.symbol << "\n\n";
    std::snprintf(line, sizeof line, " -> The multiplicity of the general position is:%4d",
                  work.general_multiplicity);
    out.listing << line << '\n'
                << " -> The space group is"
                << (phase.Cen == 2 ? " centrosymmetric" : " non-centrosymmetric") << '\n';
    get_lattice_centring(parse, input.symbol, out.window);
    centring_count = parse.centring_count;
    phase.reduced_set_factor = (phase.Cen * centring_count) * (phase.Cen * centring_count);
    out.listing << " -> Lattice type" << lattice_centring_text(parse) << '\n'
                << " -> Reduced set of symmetry operators:\n\n"
                << "  No.  IT   Symmetry symbol    Rotation part     Associated Translation\n";
    for (const symmetry_operator& position : work.positions) {
      read_operator op;
      op.rotation = position.rotation;
      op.translation = real_translation(position);
      ops.push_back(op);
    }
  } else {
    // In the file path centring_count stays 1 here, so the reduction below keeps every operator
    // that was read.
    ops = read_control_operators(work, parse, phase, input, lines, out, capacity);
  }
  phase.centring_count = parse.centring_count;
  phase.lattice_letter = parse.lattice_letter;
  // Laue classes 8 to 12 look operators up in the hexagonal part of the rotation table and every
  // other class in the cubic part. The listing follows the same choice.
  parse.hexagonal_rotations = (work.laue_class >= 8 && work.laue_class <= 12) ? 1 : 0;
  bool hexagonal = parse.hexagonal_rotations == 1;
  int first = hexagonal ? kHexagonalFirst : 1;
  int last = hexagonal ? kRotationTableSize : kCubicLast;

  // The symmetry file gets the operator count before reduction and the lattice letter, then one
  // line per operator with its three rows.
  if (input.Sym == 1 && out.sym_file) {
    std::snprintf(line, sizeof line, "%5d          %c", static_cast<int>(ops.size()),
                  parse.lattice_letter);
    *out.sym_file << line << '\n';
  }
  struct kept_operator {
    int index;
    std::array<float, 3> t;
    std::size_t source;
  };
  std::vector<kept_operator> kept;
  for (std::size_t n = 0; n < ops.size(); ++n) {
    const read_operator& op = ops[n];
    if (input.Sym == 1 && out.sym_file) {
      for (int i = 0; i < 3; ++i) {
        std::snprintf(line, sizeof line, "%4d%4d%4d %9.6f", op.rotation[i][0], op.rotation[i][1],
                      op.rotation[i][2], op.translation[i]);
        *out.sym_file << line;
      }
      *out.sym_file << '\n';
    }
    int index = identify_symmetry_operator(op.rotation, first, last, out.window);
    // The first operator is kept at once, and so is every operator of a lattice with a centring
    // count of 1.
    bool keep = kept.empty() || centring_count == 1;
    if (!keep) {
      keep = true;
      // An operator is dropped when a kept one has the same rotation and its translation, shifted
      // by a non-trivial centring vector, matches within kSymmetryTolerance summed over three
      // axes. With centring (1/2,1/2,1/2), a kept t = (0,0,0) drops the same rotation with t =
      // (0.5,0.5,0.5).
      for (const kept_operator& k : kept) {
        if (k.index != index) continue;
        for (int c = 1; c < centring_count; ++c) {
          float distance = 0;
          for (int i = 0; i < 3; ++i) {
            float shifted = k.t[i] + parse.centring_vectors[c][i];
            // One wrap brings the shifted component below 1 when both of its parts lie in [0,1).
            if (shifted >= 1) shifted -= 1;
            distance += std::fabs(shifted - op.translation[i]);
          }
          if (distance <= kSymmetryTolerance) keep = false;
        }
      }
    }
    if (!keep) continue;
    if (static_cast<int>(kept.size()) >= NEQV) too_many_operators(out.window);
    kept.push_back({index, op.translation, n});
  }

  int stored = 0;
  for (const kept_operator& k : kept) {
    // For a centric phase given by its symbol, negative indices are not stored, so only
    // positive-index operators remain.
    if (input.Isy == 0 && phase.Cen == 2 && k.index < 0) continue;
    phase.operator_rotation_index[stored] = k.index;
    phase.operator_translation[stored] = k.t;
    // Magnetic rotations are looked up over the whole table, cubic and hexagonal, and take their
    // phases from the operator's source record.
    if (magnetic && input.Isy != 0) {
      for (int s = 0; s < phase.MagMat; ++s) {
        phase.magnetic_rotation_index[s][stored] =
            identify_symmetry_operator(ops[k.source].magnetic[s], 1, kRotationTableSize,
                                       out.window);
        phase.magnetic_phase[s][stored] = ops[k.source].magnetic_phase[s];
      }
    }
    ++stored;
  }
  // Nsym now counts the stored operators, which may be fewer than those read or generated.
  phase.Nsym = stored;
  if (input.Isy == 0 && !magnetic) phase.MagMat = 0;

  // Time-reversal signs of the operators of a magnetic phase of kind 10 given by its symbol.
  bool time_reversal = std::abs(input.Jbt) == 10 && input.Isy == 0 && input.magnetic_name_flag == 1;
  if (time_reversal) {
    phase.MagMat = 1;
    int count = phase.Cen == 1 ? phase.Nsym : phase.Nsym + 1;
    std::vector<double> signs = read_items(lines, std::string(static_cast<std::size_t>(count), 'i'));
    for (int n = 0; n < count; ++n) phase.operator_time_reversal[n] = static_cast<int>(signs[n]);
    for (int n = 0; n < phase.Nsym; ++n) {
      int index = phase.operator_rotation_index[n];
      int det = index > 0 ? 1 : -1;
      phase.magnetic_phase[0][n] = 0;
      // The magnetic index is the sign times the index's absolute value: index -5 with sign -1
      // gives -5, and with sign +1 gives 5. Its phase is 0.
      phase.magnetic_rotation_index[0][n] = phase.operator_time_reversal[n] * det * index;
    }
  }

  // Each stored operator is listed, and for magnetic phases it is followed by one line per
  // magnetic set.
  for (int n = 0; n < phase.Nsym; ++n) {
    write_operator_line(out.listing, n + 1, phase.operator_rotation_index[n],
                        phase.operator_translation[n], hexagonal);
    if (!magnetic) continue;
    for (int s = 0; s < phase.MagMat; ++s)
      write_magnetic_line(out.listing, s + 1, phase.magnetic_rotation_index[s][n],
                          phase.magnetic_phase[s][n], hexagonal);
  }
  if (time_reversal && phase.Cen == 2) {
    // The centre's sign sits right after the operators' signs; a value other than 1 or -1 prints
    // nothing.
    int centre = phase.operator_time_reversal[phase.Nsym];
    if (centre == -1) out.listing << "\n => The magnetic structure is non-centrosymmetric\n\n";
    if (centre == 1) out.listing << "\n => The magnetic structure is centrosymmetric\n\n";
  }
}

// Cell entries are a, b, c, then alpha, beta, gamma in degrees. Classes not named in the switch
// leave the cell as it is, but the reciprocal form is still computed.
void constrain_cell_by_laue_class(symmetry_work& work, std::ostream& listing) {
  listing << " => Cell constraints according to Laue symmetry: "
          << laue_class_symbol(work.laue_class) << '\n';
  if (work.unique_axis > 3) platform::fatal_stop(" Something is wrong in S.G. symbol!! ");
  std::array<float, 6>& c = work.cell;
  switch (work.laue_class) {
    case 2:
      // unique_axis picks the angle left free: axis 2 fixes alpha and gamma at 90 and leaves beta
      // as given.
      if (work.unique_axis == 1) c[4] = c[5] = 90;
      if (work.unique_axis == 2) c[3] = c[5] = 90;
      if (work.unique_axis == 3) c[3] = c[4] = 90;
      break;
    case 3:
      c[3] = c[4] = c[5] = 90;
      break;
    case 4:
    case 5:
      c[1] = c[0];
      c[3] = c[4] = c[5] = 90;
      break;
    case 6:
    case 7:
      // a = b = c, and all three angles take the value of alpha.
      c[1] = c[2] = c[0];
      c[4] = c[5] = c[3];
      break;
    case 13:
    case 14:
      c[1] = c[2] = c[0];
      c[3] = c[4] = c[5] = 90;
      break;
    // a = b, alpha = beta = 90 and gamma = 120.
    case -4:
      c[1] = c[0];
      c[3] = c[4] = 90;
      c[5] = 120;
      break;
    default:
      break;
  }
  // Converts degrees to radians by 2*pi/360.
  const float to_radians = 6.28318530718f / 360.0f;
  float ca = std::cos(c[3] * to_radians), cb = std::cos(c[4] * to_radians),
        cg = std::cos(c[5] * to_radians);
  float sa = std::sqrt(1 - ca * ca), sb = std::sqrt(1 - cb * cb), sg = std::sqrt(1 - cg * cg);
  // Cosines of the reciprocal angles come from the direct ones, e.g. cos alpha* = (cos beta cos
  // gamma - cos alpha)/(sin beta sin gamma).
  float cas = (cb * cg - ca) / (sb * sg);
  float cbs = (ca * cg - cb) / (sg * sa);
  float cgs = (ca * cb - cg) / (sa * sb);
  float sas = std::sqrt(1 - cas * cas), sbs = std::sqrt(1 - cbs * cbs);
  // Reciprocal lengths. For a cell with all angles 90, every sine is 1 and every cosine 0, so a* =
  // 1/a.
  float as = 1 / (c[0] * sg * sbs);
  float bs = 1 / (c[1] * sg * sas);
  float cs = 1 / (c[2] * sa * sbs);
  // Six coefficients: a*^2, b*^2, c*^2 and the doubled cross terms. A cell with a = b = c = 4 and
  // all angles 90 gives (1/16, 1/16, 1/16, 0, 0, 0).
  work.reciprocal_metric = {as * as, bs * bs, cs * cs, 2 * bs * cs * cas, 2 * cs * as * cbs,
                            2 * as * bs * cgs};
}

}  // namespace refine::crystal

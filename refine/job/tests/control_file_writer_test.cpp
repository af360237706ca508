// The control-file writer: whole control files read, written back and read again give the same
// records and, written once more, the same text; the exact text of the sections that the reader
// does not check; the codeword rebuild, the widened fields and the ".new" file.
#include "refine/job/control_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/job/tests/control_file_round_trip.h"

namespace refine::job {

using namespace refine::records;

namespace {

using Lines = std::vector<std::string>;
using testing::file_lines;
using testing::read_whole_control_file;
using testing::text_of;
using testing::write_text_file;

struct round_trip_case {
  friend void PrintTo(const round_trip_case& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string pcr;
  std::vector<std::pair<std::string, std::string>> data_files;  // code, text
};

std::string counts(int n, int base) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(base + (i * 37) % 50) + (i % 10 == 9 ? "\n" : " ");
  return text + "\n";
}

// Ceria (fluorite, a = 5.411 A) with copper radiation, refined: scale, zero, background, Biso of
// Ce and U, a limit on U, anisotropic oxygen and separate U, V, W for the second wavelength.
const round_trip_case single_xray{
    "single X-ray pattern",
    "COMM Ceria round trip\n"
    "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
    "   0   5   1   0   1   0   0   0   0   0   0   0   0   1   0   0   0\n"
    "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    "   0   1   1   0   1   0   0   0   0   1   0   2   0   0   0   0   0\n"
    " 1.5406 1.5444 -0.5 30 8 0.8 0 20 0\n"
    " 5 0.1 1 1 1 1 20 0.5 40 0 0\n"
    " 0 21\n"
    "   5    !Number of refined parameters\n"
    " 0.01 21.0 0 0 0 0 0 0 0\n"
    " 100 0.5 0 0 0 0\n 31.0 0 0 0 0 0\n"
    "CeO2\n"
    "   2   0   0 0.0 0.0 0.0   0   0   0   0   0 1377.2   0   5   0\n"
    "F m 3 m\n"
    "Ce   CE    0.0 0.0 0.0 0.39 0.02083 0 0 0\n  0 0 0 41.0 0\n"
    "O    O     0.25 0.25 0.25 0.96 0.04167 0 0 2\n  0 0 0 0 0\n"
    "  0.001 0.001 0.001 0 0 0\n  0 0 0 0 0 0\n"
    " 0.1 0.5 0 0 0 0 0\n 11.0 0 0 0 0 0\n"
    " 0.01 -0.005 0.003 0 0 0 0 0\n -51.0 0 0 0 0 0 0\n"
    " 5.411 5.411 5.411 90 90 90\n 0 0 0 0 0 0\n"
    " 0 0 0.02 0 0 0\n 0 0 0 0 0 0\n"
    " 0.02 0 0\n 0 0 0\n"
    "   5  0.0  1.0\n"
    " 100 100\n"
    " 22.0 38.0\n",
    {{"run", "Ceria\n 20.0 0.5 40.0\n" + counts(41, 100)}}};

// The two atoms of ceria with fixed parameters.
const std::string ceria_atoms =
    "Ce   CE    0.0 0.0 0.0 0.39 0.02083 0 0 0\n  0 0 0 0 0\n"
    "O    O     0.25 0.25 0.25 0.96 0.04167 0 0 0\n  0 0 0 0 0\n";

// The ceria profile block of a 2theta pattern with the given scale codeword and cell edge.
std::string ceria_profile(const std::string& scale_code = "0", const std::string& a = "5.411") {
  return " 0.1 0.5 0 0 0 0 0\n " + scale_code + " 0 0 0 0 0\n"
         " 0.01 -0.005 0.003 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         " " + a + " " + a + " " + a + " 90 90 90\n 0 0 0 0 0 0\n"
         " 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
}

// Two 2theta patterns (free format and X-Y with sigmas, a polynomial and a three-point
// background), ceria as a profile-matching phase in both and silicon with a distance restraint
// in the second only; the new file goes to ".new".
const round_trip_case two_patterns{
    "two patterns",
    "COMM Two patterns\n"
    "NPATT 2\n"
    "W_PAT 1.0 3.0\n"
    "!Nph Dum Ias Nre Cry\n"
    "   2   0   0   1   0\n"
    "   0   5   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   5   3   1   0   0   0   0   0   0   0   0   1\n"
    "! data files\n"
    "p1\n"
    "p2\n"
    "   0   2   0   0   0   0\n"
    "   0   0   1   0   0   0   1   0   0   0   0\n"
    "   0   1   1   0   0   0   1  10   0   0   0\n"
    " 1.5406 1.5406 0 30 8 0 0 0 0\n"
    " 1.5406 1.5444 0.5 30 8 0 0 0 0\n"
    " 3 0.1 1 1 1 1\n"
    " 20 0.5 40 0 0\n"
    " 30 1 33 0 0\n"
    " 30 10\n 31 20\n 33 40\n"
    " 32.2 32.4\n"
    "   4\n"
    " 0.01 11.0 0 0 0 0 0 0 0\n"
    " 100 0 0 0 0 0\n 21.0 0 0 0 0 0\n"
    " 0 31.0 0 0 0 0 0 0 0\n"
    "CeO2\n"
    "   0   0   0   2   0   0   0   0.0   0   0\n"
    " 1 1\n"
    "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
    "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
    "F m 3 m\n" + ceria_profile() + ceria_profile() +
    "Si\n"
    "   1   1   0   0   0   0   0   0.0   0   1\n"
    "   0   0   0   0   0   0\n"
    " 0 1\n"
    "   0   5   0\n 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n"
    "F d 3 m\n"
    "Si   SI    0.125 0.125 0.125 0.5 0.04167 0 0 0\n 0 0 0 0 0\n" +
    ceria_profile("41.0", "5.431") +
    "Si   Si     1 0.0 0.0 0.5 2.35 0.01\n"
    "   3 -0.1 0.1\n"
    " 100 100\n",
    {{"p1", "Ceria\n 20.0 0.5 40.0\n" + counts(41, 200)},
     {"p2", "XYDATA\nTEMP 12.0\nh\nh\nh\nh\n30 100 10\n31 120 11\n32 90 9\n33 80 9\n"}}};

// Neutrons on Ho2BaNiO5: a crystal and magnetic phase with its operators as text, one
// propagation vector with its opposite, magnetic moments refined, a scattering length and the
// polynomial background with Debye-like terms.
const round_trip_case magnetic{
    "magnetic neutron pattern",
    "COMM Magnetic\n"
    "   1   5   1  -1   0   1   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
    " 2.52 2.52 1.0 50 8 0 0 0 0\n"
    " 2 0.1 1 1 1 1 10 1 90 0 0\n"
    "HO   0.801 0 0\n"
    "   3\n"
    " 0 0 0 0 0 0 0 0 0\n"
    " 700 0 0 0 0 0\n 11.0 0 0 0 0 0\n"
    " 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
    " 1 1 1 1 1 1\n 0 0 0 0 0 0\n"
    "Ho2BaNiO5\n"
    "   3   0   0 0.0 0.0 0.0  10   0  -1   0   0 0.0  -1   5   1\n"
    "   0   0   0   0   0   0 1.0 0.0 0.0 0.0 1\n"
    "I -1\n"
    "   4   1   1   1\n"
    "SYMM    X,Y,Z\nMSYM    U,V,W,0.0\nSYMM   -X,Y,-Z\nMSYM    U,V,W,0.0\n"
    "SYMM   -X,-Y,-Z\nMSYM    U,V,W,0.0\nSYMM    X,-Y,Z\nMSYM    U,V,W,0.0\n"
    "Ba   BA     0  0  0.5 0.5 0.0 0.0 0.125 0\n  0 0 0 0 0\n"
    "Ho   JHO3   1  1  0.5 0.0 0.2026 0.0 0.25 1\n  0 0 0 0 0\n"
    "  0.123 0.0 8.9 0 0 0 0\n  0 0 21.0 0 0 0 0\n"
    "Ni   MNI2   1  1  0 0 0 0 0.125 3\n  0 0 0 0 0\n"
    "  0.6 -1.3 0 0 0 0 0\n  0 0 0 0 0 0 0\n"
    "  0.001 0.001 0.001 0 0 0\n  0 0 0 0 0 0 0\n"
    " 930 0.03 0.45 0 0 0 0\n 31.0 0 0 0 0 0\n"
    " 1.63 -1.08 0.36 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 3.754824 5.733367 11.27448 90 90 90\n 0 0 0 0 0 0\n"
    " 0 0 0.02 0 0 0\n 0 0 0 0 0 0\n"
    " 0.5 0.0 0.5\n 0 0 0\n",
    {{"run", "Ho2BaNiO5\n 10.0 1.0 90.0\n" + counts(81, 500)}}};

// Time of flight: ceria with the 12-term background, an absorption pair (file Npr 9 of a
// negative Job) and the additional strain parameters of Str 1.
const round_trip_case time_of_flight{
    "time of flight",
    "COMM TOF ceria\n"
    "  -1   9   1  -3   0   0   0   0   0   0   0   0   0   0   0   1   0\n"
    "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
    " 5200 5 2\n"
    " 3 0.1 1 1 1 1 5000 10 5400\n"
    "   2\n"
    " 0 0 7000 0 0 0 145 0 0\n"
    " 100 0 0 0 0 0\n 11.0 0 0 0 0 0\n"
    " 1 0 0 0 0 0\n 0 0 0 0 0 0\n"
    "CeO2\n"
    "   2   0   0 0.0 0.0 0.0   0   0   0   1   0 0.0   0   9   0\n"
    "F m 3 m\n" + ceria_atoms +
    " 0.1 0.1 0 0 0 0 0\n 21.0 0 0 0 0 0\n"
    " 0 20 5 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 0 0 0 0 0\n 0 0 0 0 0\n"
    " 5.411 5.411 5.411 90 90 90\n 0 0 0 0 0 0\n"
    " 0 0 0.04 0.03 0.01 0.005\n 0 0 0 0 0 0\n"
    " 0.1 0 0.2 0\n"
    " 1 2 3 4 5\n 0 0 0 0 0\n"
    " 6 7 8 9 10\n 0 0 0 0 0\n",
    {{"run", "Ceria TOF\n 5000 10 5400\n" + counts(41, 300)}}};

// A calculated neutron pattern with the profile models: split pseudo-Voigt with its shape pair,
// the asymmetry and shift line with a shift axis, spherical-harmonic size, an axial strain
// vector, further parameters and generalized size; a second, magnetic phase with numeric
// operators and magnetic matrices; scattering lengths with and without a table.
const round_trip_case profile_models{
    "profile models and numeric operators",
    "COMM Models\n"
    "   3  11   2   0   0  -2   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
    " 1.5 1.5 0 30 8 0 0 0 0\n"
    " 1 0.1 1 1 1 1 20 0.05 60 0 0\n"
    "HO   0.801 0 0\n"
    "FE   0.95 0 1\n 0.0 0.95\n 0.5 0.90\n -100.0\n"
    "   0\n"
    " 0 0 0 0 0 0 0 0 0\n"
    " 100 0 0 0 0 0\n 0 0 0 0 0 0\n"
    "CeO2\n"
    "   2   0   0 0.0 0.0 0.0   0   0   0   2   2 0.0   0  11   1\n"
    "   0   0   0   1   0   0 1.0 0.0 0.0 0.0 0\n"
    "F m 3 m\n" + ceria_atoms +
    " 0.1 0.5 0 0 0 0 7\n 0 0 0 0 0 0\n"
    " 0.01 -0.005 0.003 0.1 0.2 0 0 15\n 0 0 0 0 0 0 0\n"
    " 0.02 -0.004 0.002 0.6 0.1\n 0 0 0 0 0\n"
    " 5.411 5.411 5.411 90 90 90\n 0 0 0 0 0 0\n"
    " 0 0 0.02 0 0 0\n 0 0 0 0 0 0\n"
    " 0.05 0 0.06 0\n"
    " 0.01 0.02 0.03 2 1\n 0 0 0\n"
    " 0 0 1\n"
    " 1 0.1 0.2 0.3 0.4 0.5\n 0 0 0 0 0 0\n"
    " 0.6 0.7 0.8\n 0 0 0\n"
    " 1 1 0\n"
    "ABCD 1.5 0\nEFGH -2.25 0\n"
    " 0.1 0.2 0.3 0.4 0.5 0.6\n 0 0 0 0 0 0\n"
    "Fe moments\n"
    "   1   0   0 0.0 0.0 0.0   1   0   1   0   0 0.0   1   5   0\n"
    "P -1\n"
    "   2   1   2   1\n"
    "   1   0   0   0.0   0   1   0   0.0   0   0   1   0.0\n"
    "   1   0   0   0   1   0   0   0   1   0.0\n"
    "  -1   0   0   0.5   0  -1   0   0.0   0   0  -1   0.0\n"
    "  -1   0   0   0  -1   0   0   0  -1   0.25\n"
    "Fe   MFE3   1  1  0 0 0 0.3 1.0 1.0 0.0 2.0\n 0 0 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 0.01 0.5 0 0 0 0 0\n 0 0 0 0 0 0\n"
    " 0.01 -0.005 0.003 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 4 5 6 90 90 90\n 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
    " 0.5 0 0\n 0 0 0\n",
    {}};

// A crystal and magnetic phase whose magnetic symmetry is the space group with time-reversal
// signs (operators from the symbol, a centre of symmetry: one sign more than the operators).
const round_trip_case time_reversal{
    "time reversal",
    "COMM Time reversal\n"
    "   3   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
    " 2.4 2.4 0 30 8 0 0 0 0\n"
    " 1 0.1 1 1 1 1 10 0.1 90 0 0\n"
    "   0\n"
    " 0 0 0 0 0 0 0 0 0\n"
    " 100 0 0 0 0 0\n 0 0 0 0 0 0\n"
    "MnO\n"
    "   1   0   0 0.0 0.0 0.0  10   0   0   0   0 0.0   0   5   0\n"
    "P 2/m               Magnetic symmetry below\n"
    " 1 -1 1\n"
    "Mn   MMN2   1  0  0 0 0 0.3 1.0 1\n  0 0 0 0 0\n"
    "  1.0 0.5 4.0 0 0 0 0\n  0 0 0 0 0 0 0\n" + ceria_profile("0", "4.445"),
    {}};

// A rigid-body phase (kind 4): a listed sulfate group with its refined angles and origin, a
// satellite on one of its oxygens, a TLS group with its 21 further parameters and a free atom.
const round_trip_case rigid_body{
    "rigid body",
    "COMM Sulfate rigid body\n"
    "   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
    " 1.5 1.5 0 40 8 0 0 0 0\n"
    " 5 0.1 1 1 1 1 20.0 0.5 40.0 0 0\n"
    "  10\n"
    " 0 0 0 0 0 0 0 0 0\n"
    " 50 0 0 0 0 0\n 0 0 0 0 0 0\n"
    "Sulfate\n"
    "   8   0   0 0.0 0.0 0.0   4   0   0   0  21 0.0   0   5   0\n"
    "P 1 21/c 1\n"
    "S1   S    0 0 0 0.5 1.0 -1.01 0.9 0.5\n 0 0 0 0 0 0 11.0 21.0\n"
    " 0 0 0 0.24 0.31 0.18 0.3 0\n 0 0 0 41.0 51.0 61.0 31.0\n"
    "S2   O    0 0 0 0.8 1.0 0 0 0\n 0 0 0 0 0 0 0 0\n 1.47 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    "S3   O    0 0 0 0.8 1.0 0 0 0\n 0 0 0 0 0 0 0 0\n 1.47 1.9106 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    "S4   O    0 0 0 0.8 1.0 0 0 0\n 0 0 0 0 0 0 0 0\n 1.47 1.9106 2.0944 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    "S5   O    0 0 0 0.8 1.0 0 0 0\n 0 0 0 0 0 0 0 0\n 1.47 1.9106 -2.0944 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    "H1   H    0 0 0 1.0 1.0 2.01 0 0\n 0 0 0 0 0 0 0 0\n 0.96 0.5 0 0 0 0 0 2.00\n 0 0 0 0 0 0 0\n"
    "T1   K    0 0 0 0.0 1.0 -5.0 0.2 0.3\n 0 0 0 0 0 0 0 0\n 0 0 0 0.7 0.1 0.6 0.1 0\n 0 0 0 0 0 0 0\n"
    "KA   K    0.1 0.65 0.8 0.7 1.0 0 0 0\n 71.0 81.0 91.0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 1.0 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
    " 0 0 0.05 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 7.0 8.5 6.3 90 102 90\n 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
    "T11 0.01 0\nT22 0.012 0\nT33 0.009 0\nT12 0.001 0\nT13 0 0\nT23 0 0\n"
    "L11 0.002 101.0\nL22 0.003 0\nL33 0.0025 0\nL12 0 0\nL13 0 0\nL23 0 0\n"
    "S11 0.001 0\nS22 -0.0005 0\nS33 -0.0005 0\nS12 0 0\nS13 0 0\nS23 0 0\n"
    "S21 0 0\nS31 0 0\nS32 0 0\n",
    {{"run", "Sulfate\n 20.0 0.5 40.0\n" + counts(41, 100)}}};

class ControlFileWriterTest : public ::testing::TestWithParam<round_trip_case> {
 protected:
  platform::testing::ScratchFolder scratch;
};

std::vector<std::string> data_codes(const round_trip_case& c) {
  std::vector<std::string> codes;
  for (const auto& [code, text] : c.data_files) codes.push_back(code);
  return codes;
}

// Writes the control file of a job read from run.pcr back over run.pcr; with a Pcr other than 1
// the control file stays as it was and the text goes to run.new, which then replaces it.
void write_back(refinement_job& job) {
  const std::string before = text_of("run.pcr");
  const bool new_file = job.run_control.Pcr != 1;
  write_control_file(job, 100, 100, 22.0f, 38.0f);
  job.units.close_all();
  if (!new_file) return;
  EXPECT_EQ(text_of("run.pcr"), before);
  std::filesystem::rename("run.new", "run.pcr");
}

TEST_P(ControlFileWriterTest, ReadWriteReadGivesTheSameRecords) {
  const round_trip_case& c = GetParam();
  for (const auto& [code, text] : c.data_files) write_text_file(code + ".dat", text);
  write_text_file("run.pcr", c.pcr);
  auto original = read_whole_control_file("run", data_codes(c));
  original->units.close_all();

  write_text_file("run.pcr", c.pcr);
  write_back(*read_whole_control_file("run", data_codes(c)));
  const std::string written = text_of("run.pcr");

  auto again = read_whole_control_file("run", data_codes(c));
  testing::expect_same_control_records(*original, *again);
  write_back(*again);
  EXPECT_EQ(text_of("run.pcr"), written) << "the written file changes when written again";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ControlFileWriterTest, ::testing::Values(single_xray, two_patterns,
                                                                   magnetic, time_of_flight,
                                                                   profile_models, time_reversal, rigid_body),
                         [](const auto& test_info) {
                           std::string name = test_info.param.name;
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace refine::job

namespace refine::job {

using namespace refine::records;

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

bool has_line(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Reads run.pcr and writes it back; the written lines.
Lines rewrite(const std::vector<std::string>& data) {
  auto job = read_whole_control_file("run", data);
  write_control_file(*job, 100, 100, 22.0f, 38.0f);
  job->units.close_all();
  return file_lines("run.pcr");
}

TEST(ControlFileWriterText, FieldsAsTheReaderGaveThem) {
  platform::testing::ScratchFolder scratch;
  write_text_file("run.dat", single_xray.data_files[0].second);
  write_text_file("run.pcr", single_xray.pcr);
  const Lines lines = rewrite({"run"});
  EXPECT_EQ(lines[0], "COMM Ceria round trip" + std::string(74 - 21, ' '));
  // Npr written one below the stored value; Ratio negative for separate U, V, W of lambda 2.
  EXPECT_EQ(lines[3], "   0   5   1   0   1   0   0   0   0   0   0   0   0   1   0   0   0");
  EXPECT_TRUE(has_line(lines, " 1.540600 1.544400 -0.5000 30.0000  8.0000  0.8000  0.0000   20.00    0.0000"));
  // Codewords rebuilt: n = 5 with multiplier -1 and n = 1 with multiplier 1.
  EXPECT_TRUE(has_line(lines, "    -51.00      0.00      0.00      0.00      0.00      0.00      0.00"));
  EXPECT_TRUE(has_line(lines, "    11.00000     0.00     0.00     0.00     0.00     0.00"));
  EXPECT_TRUE(has_line(lines, "  0.0100   21.00  0.0000    0.00  0.0000    0.00 0.000000    0.00   0"));
  // The closing lines carry the values passed in.
  const Lines tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (Lines{"! Iscale    Idif   --> Pattern#  1", "     100     100", "!  2Th1    2Th2  ",
                         "   22.00   38.00"}));
}

// Data-file names longer than their field of 255 characters (files in a deep folder) are read and
// written whole, and read back whole: the reader and the writer cut them to 255 characters, and
// the job read the data of another file or none. A shorter name still fills its field.
TEST(ControlFileWriterText, LongDataFileNamesAreReadAndWrittenWhole) {
  platform::testing::ScratchFolder scratch;
  const std::string folder = std::string(150, 'f') + "/" + std::string(150, 'g') + "/";
  std::filesystem::create_directories(folder);
  const std::string p1 = folder + "p1";  // 303 characters
  write_text_file(p1 + ".dat", two_patterns.data_files[0].second);
  write_text_file("p2.dat", two_patterns.data_files[1].second);
  write_text_file("run.pcr", replaced(two_patterns.pcr, "\np1\n", "\n" + p1 + "\n"));
  auto job = read_whole_control_file("run", {p1, "p2"});
  EXPECT_EQ(job->data_file_names[1], p1);
  write_control_file(*job, 100, 100, 22.0f, 38.0f);
  job->units.close_all();
  std::filesystem::rename("run.new", "run.pcr");
  const Lines lines = file_lines("run.pcr");
  EXPECT_TRUE(has_line(lines, p1));
  EXPECT_TRUE(has_line(lines, "p2" + std::string(253, ' ')));
  auto again = read_whole_control_file("run", {p1, "p2"});
  EXPECT_EQ(again->data_file_names[1], p1);
  EXPECT_EQ(again->data_file_names[2], "p2");
}

// A value too wide for its field is written in a wider field with a blank before it, and a
// value that fills its field is kept apart from the one before it: both read back.
TEST(ControlFileWriterText, WideValuesAreWidenedAndReadBack) {
  platform::testing::ScratchFolder scratch;
  write_text_file("run.dat", single_xray.data_files[0].second);
  std::string pcr = replaced(single_xray.pcr, "   5  0.0  1.0\n", "   5  -98765.4321  123456789\n");
  pcr = replaced(pcr, " 1.5406 1.5444 -0.5 30 8 0.8 0 20 0\n", " 1.5406 1.5444 -0.5 30 8 0.8 0 12345.67 0\n");
  write_text_file("run.pcr", pcr);
  const Lines lines = rewrite({"run"});
  EXPECT_TRUE(has_line(lines, "   5 -98765.4297 123456792.0000"));
  EXPECT_TRUE(has_line(lines, " 1.540600 1.544400 -0.5000 30.0000  8.0000  0.8000  0.0000 12345.67    0.0000"));
  auto job = read_whole_control_file("run", {"run"});
  EXPECT_FLOAT_EQ(job->parameter_limits.high[5], 123456789.0f);
  EXPECT_FLOAT_EQ(job->parameter_limits.low[5], -98765.4321f);
  EXPECT_FLOAT_EQ(job->pattern_control[1].AsyLim, 12345.67f);
}

// A single-pattern profile-matching phase is written with Irf 2; a phase's atoms file is not
// written by the writer itself when Jdi is 0, and the ".new" file holds the text when Pcr is 2.
TEST(ControlFileWriterText, ProfileMatchingPhaseOfOnePatternGetsIrfTwo) {
  platform::testing::ScratchFolder scratch;
  write_text_file("run.dat", single_xray.data_files[0].second);
  std::string pcr = replaced(single_xray.pcr, "   2   0   0 0.0 0.0 0.0   0   0   0   0   0 1377.2   0   5   0\n",
                             "   0   0   0 0.0 0.0 0.0   2   0   0   0   0 0.0   0   5   0\n");
  pcr = replaced(pcr, "Ce   CE    0.0 0.0 0.0 0.39 0.02083 0 0 0\n  0 0 0 41.0 0\n"
                      "O    O     0.25 0.25 0.25 0.96 0.04167 0 0 2\n  0 0 0 0 0\n"
                      "  0.001 0.001 0.001 0 0 0\n  0 0 0 0 0 0\n", "");
  pcr = replaced(pcr, "   0   1   1   0   1", "   0   1   1   0   2");
  // The scale of a profile-matching phase is not refined: three parameters remain.
  pcr = replaced(pcr, " 11.0 0 0 0 0 0\n", " 0 0 0 0 0 0\n");
  pcr = replaced(pcr, " -51.0", " -11.0");
  pcr = replaced(pcr, "   5    !Number", "   3    !Number");
  pcr = replaced(pcr, "   5  0.0  1.0", "   1  0.0  1.0");
  write_text_file("run.pcr", pcr);
  auto job = read_whole_control_file("run", {"run"});
  EXPECT_EQ(job->phase_pattern_control[1].Irf[1], 0);
  write_control_file(*job, 100, 100, 0.0f, 0.0f);
  job->units.close_all();
  EXPECT_EQ(testing::text_of("run.pcr"), pcr);
  const Lines lines = file_lines("run.new");
  EXPECT_TRUE(has_line(lines, "   0   0   0 0.0 0.0 1.0   2   2   0   0   0        0.00   0   5   0"));
  EXPECT_FALSE(has_line(lines, "!Atom Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes"));
}

}  // namespace
}  // namespace refine::job

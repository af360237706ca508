// End-of-run files of a time-of-flight job whose reflections lie between 5,000 and 40,000
// microseconds: every position and the pattern's range come out as numbers, not asterisks, in the
// listing, the reflection lists and each layout of the profile file, and read back by
// blank-separated fields (the reflection-list reader, and a reader of the profile file that takes
// its values the way the plotting program will) within the printed precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/free_format.h"
#include "refine/records/reflection_table.h"
#include "refine/job/final_output.h"
#include "refine/output/profile_file.h"
#include "refine/job/tests/final_output_fixture.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::output;
namespace {

using testing::file_lines;
using testing::write_text_file;

// The flags of the time-of-flight job that the tests vary.
struct tof_flags {
  int job = -3;  // -3 calculated pattern, -1 refined against the job's data file
  int prf = 1, hkl = 5, ioc = 1, ppl = 1;
  int jbt = 0, irf = 0;
};

// Ceria on a back-scattering bank: t = 5 + 12000 d - 2 d^2 microseconds, from 5,000 to 40,000 in
// steps of 20 (1751 points), (1 1 1) near 37,480 and an excluded region at the end. The
// tick-shaped profile (function 9) widens from some 40 to 120 microseconds across the range.
std::string tof_control_file(const tof_flags& f) {
  const bool atoms = f.jbt != 2;
  std::ostringstream s;
  s << "COMM Ceria time of flight\n"
    << "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
    << f.job << " 9 1 0 1 0 0 0 0 0 0 0 0 0 0 1 0\n"
    << "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    << "0 " << f.ppl << " " << f.ioc << " 0 0 0 0 0 0 " << f.prf << " 0 0 0 " << f.hkl << " 0 1 0\n"
    << "! Bkpos Wdt Iabscor\n20000 5 0\n"
    << "! NCY Eps R_at R_an R_pr R_gl Thmin Step Thmax\n1 0.1 1 1 1 1 5000 20 40000\n"
    << "38000 40000\n"
    << "0\n"
    << "! Zero Code Dtt1 Code Dtt2 Code 2sinTh Code MORE\n5 0 12000 0 -2 0 145 0 0\n"
    << "100 0 0 0 0 0\n0 0 0 0 0 0\n"
    << "CeO2\n"
    << (atoms ? 2 : 0) << " 0 0 0.0 0.0 0.0 " << f.jbt << " " << f.irf << " 0"
    << " 0 0 0.0 0 9 0\n"
    << "F m 3 m\n";
  if (atoms)
    s << "Ce CE 0.0 0.0 0.0 0.39 0.02083 0 0 0\n 0 0 0 0 0\n"
      << "O  O  0.25 0.25 0.25 0.96 0.04167 0 0 0\n 0 0 0 0 0\n";
  s << "1.0 0.0 0 0 0 0 0\n0 0 0 0 0 0\n"
    << "0 225 300 0 0 0 0 0\n0 0 0 0 0 0 0\n"
    << "0 0 0 0 0\n0 0 0 0 0\n"
    << "5.411 5.411 5.411 90 90 90\n0 0 0 0 0 0\n"
    << "0 0 0.04 0.03 0.01 0.005\n0 0 0 0 0 0\n"
    << "0.1 0 0.2 0\n";
  return s.str();
}

// The values of a line by blank-separated fields (tabs too), up to the first one that is no
// number: the way the profile file and the reflection lists are read back.
std::vector<double> numbers_of(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  std::string field;
  while (in >> field) {
    std::size_t used = 0;
    try {
      values.push_back(std::stod(field, &used));
    } catch (const std::exception&) {
      break;
    }
    if (used != field.size()) break;
  }
  return values;
}

// Reads values by blank-separated fields from the lines of a file, record after record; each
// record starts on a fresh line and goes on to further lines while values are missing.
class blank_separated_reader {
 public:
  explicit blank_separated_reader(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  const std::string& line() { return lines_.at(next_++); }
  template <class... T>
  void record(T&... values) {
    ASSERT_TRUE(common::read_free_from(source(), values...)) << "the file ends early";
  }
  template <class T = float>
  std::vector<T> values(int count) {
    std::vector<T> v(static_cast<std::size_t>(count));
    if (count > 0) {
      EXPECT_TRUE(common::read_free_from(source(), v)) << "the file ends early";
    }
    return v;
  }
  bool at_end() const { return next_ == lines_.size(); }

 private:
  common::line_source source() {
    return [this](std::string& text) {
      if (next_ >= lines_.size()) return false;
      text = lines_[next_++];
      return true;
    };
  }
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// Half a unit in the last printed place, and the spacing of single-precision values near 40,000.
double printed_precision(int decimals) { return 0.5 * std::pow(10.0, -decimals) + 0.004; }

bool has_asterisks(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.find("**") != std::string::npos; });
}

class TimeOfFlightOutput : public testing::ExampleJob {
 protected:
  // Reads `code`.pcr written from the flags (and `code`.dat for a refined pattern), runs the
  // cycles and writes the end-of-run files.
  void run_job(const std::string& code, const tof_flags& flags) {
    run_control_file(code, tof_control_file(flags));
    write_final_output(*job, NPHT);
    job->units.close(listing_unit);
  }

  // The calculated pattern with its background as the data file of a refined job.
  void write_data_file(const std::string& code) {
    const int n = job->points.point_count[1];
    std::ostringstream s;
    s << "Ceria time of flight\n 5000 20 40000\n";
    for (int i = 1; i <= n; ++i)
      s << ' ' << std::lround(job->points.point_ycalc[1][i]) << (i % 10 == 0 ? "\n" : "");
    write_text_file(code + ".dat", s.str() + "\n");
  }

  int reflection_count() const { return job->phase_pattern_control[1].phase_reflection_count[1]; }
  float position(int j) const { return job->reflections[1].reflection_peak[j - 1][1]; }

  // The reflections lie between 5,000 and 40,000 microseconds, most of them above 10,000.
  void expect_positions_spread() const {
    const int nref = reflection_count();
    ASSERT_GT(nref, 40);
    EXPECT_LT(position(1), 5100.0f);
    EXPECT_GT(position(nref), 37000.0f);
  }

};

TEST_F(TimeOfFlightOutput, CompactProfileFileKeepsRangePositionsAndRegions) {
  tof_flags flags;
  run_job("cmp", flags);
  expect_positions_spread();
  const auto lines = file_lines("cmp.prf");
  EXPECT_FALSE(has_asterisks(lines));
  blank_separated_reader in(lines);
  in.line();
  EXPECT_EQ(in.line().substr(0, 4), "3111");
  float thmax = 0, thmin = 0, step = 0, zero = 0, dtt1 = 0, dtt2 = 0, lambda1 = 0, lambda2 = 0;
  int eight = 0, uni = 0, nph = 0, npts = 0;
  in.record(thmax, thmin, step, eight, uni);
  EXPECT_EQ(thmax, 40000.0f);
  EXPECT_EQ(thmin, 5000.0f);
  EXPECT_EQ(step, 20.0f);
  EXPECT_EQ(uni, 1);
  in.record(nph, npts, lambda1, lambda2, zero, dtt1, dtt2);
  EXPECT_EQ(npts, 1751);
  EXPECT_EQ(zero, 5.0f);
  EXPECT_EQ(dtt1, 12000.0f);
  EXPECT_EQ(dtt2, -2.0f);
  int nref = 0, nvk = 0;
  in.record(nref, nvk);
  ASSERT_EQ(nref, reflection_count());
  const auto yobs = in.values(npts);
  const auto ycalc = in.values(npts);
  const auto codes = in.values<int>(nref);
  const auto positions = in.values(nref);
  for (int j = 1; j <= nref; ++j)
    EXPECT_NEAR(positions[j - 1], position(j), printed_precision(3)) << "reflection " << j;
  EXPECT_TRUE(std::equal(codes.begin(), codes.end(), job->reflections[1].reflection_code.begin()));
  int nex = 0;
  float low = 0, high = 0;
  in.record(nex);
  ASSERT_EQ(nex, 1);
  in.record(low, high);
  EXPECT_EQ(low, 38000.0f);
  EXPECT_EQ(high, 40000.0f);
  EXPECT_TRUE(in.at_end());
}

// Both column layouts and the IGOR layout: abscissae, corrected positions and the range.
TEST_F(TimeOfFlightOutput, ColumnAndIgorProfileFilesKeepEveryPosition) {
  for (const int layout : {3, -3}) {
    SCOPED_TRACE(layout);
    tof_flags flags;
    flags.prf = layout;
    run_job("col", flags);
    const int npts = job->points.point_count[1];
    const int nref = reflection_count();
    const auto lines = file_lines("col.prf");
    EXPECT_FALSE(has_asterisks(lines));
    blank_separated_reader in(lines);
    in.line();
    int nph = 0, points = 0, uni = 0;
    float lambda1 = 0, lambda2 = 0, zero = 0, dtt1 = 0, dtt2 = 0;
    in.record(nph, points, lambda1, lambda2, zero, dtt1, dtt2, uni);
    EXPECT_EQ(points, npts);
    EXPECT_EQ(dtt1, 12000.0f);
    EXPECT_EQ(uni, 1);
    in.line();  // reflection, vector and region counts
    float low = 0, high = 0;
    in.record(low, high);
    EXPECT_EQ(high, 40000.0f);
    EXPECT_EQ(in.line().substr(0, 7), " T.O.F.");
    int reflections_seen = 0;
    auto check_reflection = [&](double pc) {
      ++reflections_seen;
      EXPECT_NEAR(pc, corrected_reflection_position(*job, 1, position(reflections_seen)),
                  printed_precision(4));
    };
    for (int i = 1; i <= npts; ++i) {
      const auto v = numbers_of(in.line());
      ASSERT_GE(v.size(), 5u);
      EXPECT_NEAR(v[0], job->points.point_x[1][i], printed_precision(4));
      if (layout == -3 && i <= nref) check_reflection(v[5]);
    }
    if (layout == 3)
      for (int j = 1; j <= nref; ++j) check_reflection(numbers_of(in.line()).at(0));
    EXPECT_EQ(reflections_seen, nref);
    EXPECT_TRUE(in.at_end());
  }

  tof_flags flags;
  flags.prf = 2;
  run_job("sim", flags);  // the calculated pattern becomes the data of a refined one
  write_data_file("igor");
  flags.job = -1;
  run_job("igor", flags);
  const auto lines = file_lines("igor.prf");
  EXPECT_FALSE(has_asterisks(lines));
  auto at = std::find(lines.begin(), lines.end(), "WAVES     Phase1, tik1");
  ASSERT_NE(at, lines.end());
  at += 2;  // past BEGIN
  const float zero = job->global_parameters[1][1];
  for (int j = 1; j <= reflection_count(); ++j, ++at)
    EXPECT_NEAR(numbers_of(*at).at(0), zero + position(j), printed_precision(3)) << *at;
  EXPECT_EQ(*at, "END");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "X SetAxis bottom  5000.00, 40000.00"),
            lines.end());
}

// Every layout of the reflection list, and the listing's reflection table, line-printer plot and
// background origin: the positions read back by blank-separated fields.
TEST_F(TimeOfFlightOutput, ReflectionListsAndListingKeepEveryPosition) {
  struct layout_case {
    int job, hkl;
    std::size_t field;  // the position's place among the blank-separated fields of a record
    int decimals;
  };
  const layout_case cases[] = {{-3, 1, 6, 4}, {-3, 2, 5, 4}, {-3, -2, 5, 4},
                               {-3, 3, 6, 4}, {-3, 5, 5, 4}, {-1, 1, 6, 3}};
  tof_flags flags;
  run_job("sim", flags);
  write_data_file("obs");
  for (const layout_case& c : cases) {
    SCOPED_TRACE("Job " + std::to_string(c.job) + ", Hkl " + std::to_string(c.hkl));
    flags.job = c.job;
    flags.hkl = c.hkl;
    run_job("obs", flags);
    const auto lines = file_lines("obs.hkl");
    EXPECT_FALSE(has_asterisks(lines));
    const int nref = reflection_count();
    ASSERT_GE(lines.size(), static_cast<std::size_t>(nref) + 2);
    for (int j = 1; j <= nref; ++j) {
      const auto v = numbers_of(lines[static_cast<std::size_t>(j) + 1]);
      ASSERT_GT(v.size(), c.field) << lines[static_cast<std::size_t>(j) + 1];
      EXPECT_NEAR(v[c.field], position(j), printed_precision(c.decimals)) << "reflection " << j;
    }
  }

  // The listing of the last (refined) job.
  const auto listing = file_lines("obs.out");
  const std::regex abscissa_label(" ([0-9]+[.][0-9][0-9]).$");
  int rows = 0, labels = 0;
  for (const std::string& line : listing) {
    const auto v = numbers_of(line);
    // Reflection table rows: No., Code, h, k, l, Mult, Hw, position, ...
    if (v.size() == 14 && v[0] == rows + 1) {
      ++rows;
      EXPECT_NEAR(v[7], position(rows), printed_precision(3)) << line;
    }
    // Every tenth line of the printer plot ends with its abscissa and the frame's column.
    std::smatch label;
    if (line.rfind(" .", 0) == 0 && std::regex_search(line, label, abscissa_label)) {
      EXPECT_NEAR(std::stod(label[1]), 5000.0 + 200.0 * labels++, 0.005) << line;
    }
  }
  EXPECT_EQ(rows, reflection_count());
  EXPECT_EQ(labels, 176);
  EXPECT_NE(std::find(listing.begin(), listing.end(),
                      " => Origin of polynomial at 2theta/TOF/E(KeV):  20000.000  "),
            listing.end());
}

// The reflection list and the phase reflection file that a later job reads in place of
// generating its reflections: the same reflections come back at the same positions.
TEST_F(TimeOfFlightOutput, ReflectionFilesReadBackThroughTheReflectionListReader) {
  tof_flags flags;
  run_job("sim", flags);
  write_data_file("gen");
  expect_positions_spread();
  const int nref = reflection_count();
  std::vector<int> codes(nref);
  std::vector<float> positions(nref);
  for (int j = 1; j <= nref; ++j) {
    codes[j - 1] = job->reflections[1].reflection_code[j - 1];
    positions[j - 1] = position(j);
  }
  // The Hkl 5 list read with Irf 1 (indices and multiplicities); the phase reflection file of a
  // profile-matching phase read with Irf 2 (indices, multiplicities and intensities).
  for (const int irf : {1, 2}) {
    SCOPED_TRACE(irf);
    flags.job = -1;
    flags.hkl = 5;
    flags.jbt = irf == 2 ? 2 : 0;
    run_job("gen", flags);
    if (irf == 2) {
      ASSERT_TRUE(std::filesystem::exists("gen1.hkl"));
      EXPECT_FALSE(has_asterisks(file_lines("gen1.hkl")));
    }
    std::filesystem::copy_file(irf == 1 ? "gen.hkl" : "gen1.hkl", "rd1.hkl",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file("gen.dat", "rd.dat",
                               std::filesystem::copy_options::overwrite_existing);
    tof_flags read = flags;
    read.irf = irf;
    run_job("rd", read);
    ASSERT_EQ(reflection_count(), nref);
    // Reflections at one position may come back in another order.
    for (int j = 1; j <= nref; ++j) {
      const auto k =
          std::find(codes.begin(), codes.end(), job->reflections[1].reflection_code[j - 1]);
      ASSERT_NE(k, codes.end()) << "reflection " << j << " was not written";
      EXPECT_NEAR(position(j), positions[k - codes.begin()], printed_precision(4))
          << "reflection " << j;
    }
    if (irf == 2) {
      float largest = 0.0f;
      for (int j = 1; j <= nref; ++j)
        largest = std::max(largest, job->reflections[1].reflection_f2[j - 1]);
      EXPECT_GT(largest, 0.0f) << "the intensities are read as well";
    }
  }
}

}  // namespace
}  // namespace refine::job

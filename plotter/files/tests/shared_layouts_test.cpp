// The layouts that both programs read give both the same points: every file here is read by the
// refinement program's reader of its instrument code and loaded by the plotting program in the
// matching data format (the measured PbSO4 bank files included); and an independent reader,
// xylib's converter (Debian's libxy-bin), agrees on the points of the formats it knows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/formats/intensity_data.h"
#include "platform/system.h"
#include "plotter/files/tests/loader_testing.h"

namespace plotter::files::testing {
namespace {

struct shared_layout {
  const char* name;
  int format;           // the plotting program's data format ...
  int instrument_code;  // ... and the refinement program's layout
  std::string text;     // the file, or the fixture's name
  bool same_variance;   // both give the same variance (sigma squared)
};

// The refinement program's reading of a data file: its text read by the layout of the instrument
// code.
formats::read_result read_as_refinement(int instrument_code, const std::string& path) {
  std::string text;
  EXPECT_TRUE(platform::read_whole_file(path, text)) << path;
  formats::read_settings settings;
  settings.file_name = path;
  return formats::read_intensity_data(instrument_code, text, settings);
}

std::string fields(const char* layout, const std::vector<float>& values) {
  return common::fmt(layout, values);
}

std::string fixture(const char* name) { return read_text(fixture_path(name)); }

std::vector<shared_layout> shared_layouts() {
  return {
      {"xy", 1, 10, "XYDATA\nScan\nh\nh\nh\nh\n10.0 100 9\n! comment\n10.1 110 11\n10.2 121 10\n", true},
      {"free", 2, 0, "10.0 0.5 12.0 Rutile\n 100 200 300\n 400 50\n", true},
      {"instrm1", 3, 1, fixture("format03.dat"), true},
      {"instrm4", 5, 4,
       "10.0 0.1 10.4\n" + fields("(10F8.0)", {100, 200, 300, 400, 500}) + "\n" +
           fields("(10F8.1)", {10, 14.1f, 0, 20, 22.4f}) + "\n",
       true},
      // The plotting program squares the monitor ratio in the standard deviations.
      {"instrm5", 6, 5,
       "Sample\n2\n3\n" + common::fmt("(I6,1X,2F10.3,I5,2F10.1)", 5, 300.0f, 300.0f, 0, 100.0f, 50.0f) +
           "\n" + fields("(3F10.3)", {10, 0.5f, 12}) + "\n100 400 900 0 25\n",
       false},
      {"instrm6", 7, 6, fixture("format07.dat"), true},
      {"instrm8", 8, 8,
       "DMC\n2\n10.0 0.5 12.0\n" + fields("(10F8.0)", {100, 200, 300, 400, 500}) + "\n" +
           fields("(10F8.2)", {10, 14, 17.3f, 20, 22.4f}) + "\n",
       true},
      {"uxd", 9, 9,
       "_2THETA=20.0\n_STEPSIZE=0.02\n_STEPCOUNT=5\n_COUNTS\n" +
           fields("(8F8.0)", {100, 200, 300, 400, 50}) + "\n",
       true},
      {"instrm11", 10, 11, fixture("format10.dat"), true},
      {"gsas", 13, 12, fixture("format13.gsa"), true},
  };
}

class SharedLayouts : public LoaderTest {
 protected:
  // The file read by both programs; the plotting program's slot 1 against the record.
  void expect_same_points(const std::string& path, int format, int instrument_code,
                          bool same_variance) {
    const formats::read_result refined = read_as_refinement(instrument_code, path);
    ASSERT_TRUE(refined.ok()) << refined.failure->message;
    shell::reset_plot_state(grv);
    load(path, format);
    ASSERT_EQ(grv.file_status.read_ok, 1) << path;
    const formats::pattern_data& d = refined.data;
    ASSERT_EQ(grv.nombre_de_points[1], d.point_count) << path;
    for (int i = 1; i <= d.point_count; ++i) {
      SCOPED_TRACE(path + " point " + std::to_string(i));
      EXPECT_FLOAT_EQ(grv.X(i, 1), d.x[i - 1]);
      EXPECT_FLOAT_EQ(grv.Y(i, 1), d.y[i - 1]);
      if (same_variance) {
        const float sigma = grv.sig(i, 1);
        EXPECT_NEAR(sigma * sigma, d.variance[i - 1], 1e-5f * d.variance[i - 1]);
      }
    }
  }
};

TEST_F(SharedLayouts, BothProgramsReadTheSamePoints) {
  for (const shared_layout& layout : shared_layouts()) {
    const std::string path = scratch.path() + layout.name + ".dat";
    write_text(path, layout.text);
    expect_same_points(path, layout.format, layout.instrument_code, layout.same_variance);
  }
}

TEST_F(SharedLayouts, MeasuredBankFilesLoadAsTheRefinementProgramReadsThem) {
  const std::filesystem::path folder = std::filesystem::path(SUITE_SOURCE_DIR) / "examples" / "pbso4";
  for (const char* name : {"PBSO4.CWN", "PBSO4.XRA"}) {
    expect_same_points((folder / name).string(), 13, 12, true);
    EXPECT_FLOAT_EQ(grv.X(1, 1), 10.0f);
  }
  EXPECT_EQ(grv.nombre_de_points[1], 6001);
}

// The example jobs' data files are in the refinement program's free format (a title line first),
// which format 2 does not take: it names the title; without the title line format 2 loads the
// pattern as the refinement program reads it (examples/README.md says so).
TEST_F(SharedLayouts, ExampleDataLoadAsFormat2OnlyWithoutTheirTitleLine) {
  struct example {
    const char* file;
    const char* refused;
    int points;
    float first, last;
  };
  for (const example& e : {example{"rutile/rutile.dat", "invalid character 'R' at line 1", 5001, 20.0f, 120.0f},
                           example{"tof/tof.dat", "invalid character 'C' at line 1", 1751, 5000.0f, 40000.0f}}) {
    SCOPED_TRACE(e.file);
    const std::string source = std::string(SUITE_SOURCE_DIR) + "/examples/" + e.file;
    EXPECT_NE(load(source, 2).find(e.refused), std::string::npos);
    EXPECT_EQ(grv.file_status.read_ok, 0);

    // The same file without its title line.
    const std::string text = read_text(source);
    const std::string path = scratch.path() + "untitled.dat";
    write_text(path, text.substr(text.find('\n') + 1));
    shell::reset_plot_state(grv);
    load(path, 2);
    ASSERT_EQ(grv.file_status.read_ok, 1);
    const formats::read_result refined = read_as_refinement(0, source);
    ASSERT_TRUE(refined.ok());
    ASSERT_EQ(grv.nombre_de_points[1], e.points);
    ASSERT_EQ(refined.data.point_count, e.points);
    EXPECT_FLOAT_EQ(grv.X(1, 1), e.first);
    EXPECT_FLOAT_EQ(grv.X(e.points, 1), e.last);
    for (int i = 1; i <= e.points; ++i) EXPECT_FLOAT_EQ(grv.Y(i, 1), refined.data.y[i - 1]) << i;
  }
}

// ---- xylib's converter

// The points that xyconv writes for the file read as its type: the first two columns.
bool xyconv_points(const std::string& type, const std::string& path, std::vector<float>& x,
                   std::vector<float>& y) {
  const std::string out = path + ".xyconv";
  if (platform::run_program({"xyconv", "-s", "-t", type, path, out}) != 0) return false;
  std::istringstream lines(read_text(out));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream values(line);
    float a = 0, b = 0;
    if (values >> a >> b) {
      x.push_back(a);
      y.push_back(b);
    }
  }
  return true;
}

TEST_F(SharedLayouts, XylibAgreesOnThePointsOfTheFormatsItKnows) {
  if (!platform::find_program("xyconv"))
    GTEST_SKIP() << "xyconv (Debian's libxy-bin) is not installed";
  struct known {
    const char* type;
    int format;
    std::string text;
  };
  const std::vector<known> files = {
      {"text", 1, "10.0 100\n10.05 121.5\n10.1 0\n10.15 250\n"},
      {"text", 1, "10.0 100 10\n10.05 121.5 11\n10.1 144 12\n"},
      {"uxd", 9, fixture("format09.uxd")},
      {"riet7", 8,
       "DMC pattern\nsecond line\n10.0 0.5 12.0\n" + fields("(10F8.0)", {100, 200, 300, 400, 500}) +
           "\n" + fields("(10F8.1)", {10, 14, 17.3f, 20, 22.4f}) + "\n"},
      {"dbws", 2, fields("(3F8.2)", {10, 0.5f, 12}) + " Rutile\n" +
                      fields("(8F8.0)", {100, 200, 300, 400, 500}) + "\n"},
  };
  int n = 0;
  for (const known& f : files) {
    const std::string path = scratch.path() + "xylib" + std::to_string(++n) + ".dat";
    write_text(path, f.text);
    std::vector<float> x, y;
    ASSERT_TRUE(xyconv_points(f.type, path, x, y)) << f.type;
    shell::reset_plot_state(grv);
    load(path, f.format);
    ASSERT_EQ(grv.file_status.read_ok, 1) << f.type;
    ASSERT_EQ(static_cast<std::size_t>(grv.nombre_de_points[1]), x.size()) << f.type;
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_NEAR(grv.X(static_cast<int>(i) + 1, 1), x[i], 1e-4f) << f.type << " point " << i + 1;
      EXPECT_NEAR(grv.Y(static_cast<int>(i) + 1, 1), y[i], 1e-3f) << f.type << " point " << i + 1;
    }
  }
}

}  // namespace
}  // namespace plotter::files::testing

// The plot file: a file per data kind against golden files written from the record table, read
// back into the same state, names that find their files again (other folders, long names,
// blanks), and the reader's way with damaged, shortened and overfull files.
#include "plotter/files/plot_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "plotter/files/tests/writer_testing.h"
#include "plotter/shell/changed_points.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/start_up.h"

namespace plotter::files::testing {
namespace {

// One plot row as set_up_plot stores it: the file name under the scratch folder, then format code,
// colour, marker type, marker size, style, pen width and title, the same order as the columns of a
// saved row.
struct row {
  std::string file;  // under the scratch folder
  int code, color, marker;
  float size;
  int style, pen_width;
  std::string title;
};

// Fixture that fills grv with a whole plot, saves it by answering the save dialog through run, and
// reads it back after a session reset; scratch, run, read_text, write_text and golden_path come
// from WriterTest.
class PlotFile : public WriterTest {
 protected:
  // The state of a plot: the view, the nine colours and one slot per row, in ascending order.
  void set_up_plot(int kind, const std::vector<row>& rows) {
    // The writer answers x_space 3 with a warning instead of a file (see OnlyTheRawAbscissa...),
    // so every plot here is set to 1.
    grv.pattern_counters.x_space = 1;
    // Exactly one kind flag is set: kind 0 sets cw_data, 1 tof_data, 2 energy_data; any other kind
    // sets none.
    grv.reflection_state.cw_data = kind == 0;
    grv.reflection_state.tof_data = kind == 1;
    grv.reflection_state.energy_data = kind == 2;
    // Only text_colors 1 to 5 are filled; the fourth value, 8388608, is the one the first test
    // expects back at kXGraduations.
    const int colors[] = {0, 128, 32768, 8388608, 255};
    for (int k = 1; k <= 5; ++k) grv.plot_options.text_colors[k] = colors[k - 1];
    grv.main_window.screen_background_color = 15780518;
    grv.main_window.text_background_color = 16711680;
    grv.main_window.plot_background_color = 16777215;
    grv.main_window.frame_color = 0;
    // Count and order fields make the writer go through slots 1 to n in steps of 1; the
    // reversed-order test overwrites them afterwards.
    grv.pattern_counters.pattern_count = static_cast<int>(rows.size());
    grv.plot_options.order_first = 1;
    grv.plot_options.order_last = static_cast<int>(rows.size());
    grv.plot_options.order_step = 1;
    // Slots are 1-based: rows[k - 1] fills slot k of every grv array, and slot 0 is left as it
    // was.
    for (std::size_t k = 1; k <= rows.size(); ++k) {
      const row& r = rows[k - 1];
      // Names are stored absolute; the saved file holds them relative to its data directory
      // record, as the golden files and the ../pbso4.prf rewrite show.
      grv.Nom_fichier[k] = scratch.path() + r.file;
      grv.Format_fichier[k] = r.code;
      grv.Titre_fichier[k] = r.title;
      // A row whose code equals kFormatProfileFile keeps its drawing options in the PRF_ arrays,
      // any other row in the plain ones; the read-back checks look in the same arrays.
      const bool prf = r.code == shell::kFormatProfileFile;
      (prf ? grv.PRF_pattern_color : grv.pattern_color)[k] = r.color;
      (prf ? grv.PRF_marker_type : grv.marker_type)[k] = r.marker;
      (prf ? grv.PRF_marker_size : grv.marker_size)[k] = r.size;
      (prf ? grv.PRF_pattern_style : grv.pattern_style)[k] = r.style;
      (prf ? grv.PRF_pattern_pen_width : grv.pattern_pen_width)[k] = r.pen_width;
      grv.trace_pattern[k] = 1;
    }
  }
  // Only the four window bounds; every other frame field is set by each test.
  void view(float xmin, float xmax, float ymin, float ymax) {
    shell::plot_frame_record& f = grv.plot_frame;
    f.window_xmin = xmin;
    f.window_xmax = xmax;
    f.window_ymin = ymin;
    f.window_ymax = ymax;
  }
  // Keeps the frame centred on 0.5: a width of 0.7 gives left 0.15 and right 0.85, the frame_left
  // the first test checks after the read.
  void set_frame_width(float w) {
    grv.plot_frame.frame_width = w;
    grv.plot_frame.frame_left = 0.5f - w / 2;
    grv.plot_frame.frame_right = 0.5f + w / 2;
  }
  // The golden file with its data directory record for this folder.
  std::string golden(const std::string& name, const std::string& folder) {
    // The golden holds the 16-character marker "@DATA DIRECTORY@" in place of the folder, which is
    // the scratch path; it is swapped for the record the writer puts there, the folder run through
    // shell::padded with 256.
    std::string text = read_text(golden_path(name));
    const std::string record = " Data directory:                 " + shell::padded(folder, 256);
    text.replace(text.find("@DATA DIRECTORY@"), 16, record);
    return text;
  }
  // Answers the save dialog with path, runs write_plot_file and returns what run reports as shown,
  // e.g. "[] nickel.grv file has been created\n".
  std::string save(const std::string& path) {
    return run({"save \"Select a file name to save the plot:\" " + path},
               [&] { write_plot_file(grv); });
  }
  // Reads the file as the open command does: after a reset of the session.
  bool read_back(const std::string& path) {
    // Resetting first means every value checked after a read came from the file, not from what the
    // test set before saving.
    shell::reset_session(grv);
    grv.file_names.current_file = path;
    read_plot_file(grv);
    // Success is judged by read_ok alone; the curves read_plot_file returns are dropped, so the
    // curve tests call it themselves.
    return grv.file_status.read_ok == 1;
  }
};

TEST_F(PlotFile, ConstantWavelengthPlotMatchesItsGoldenFileAndReadsBack) {
  // The second row lives in a subfolder, so its saved name carries a folder part.
  std::filesystem::create_directories(scratch.path() + "data");
  // The two rows differ in colour, 255 and 16711680, which is why lines3d_color reads back 0.
  set_up_plot(0, {{"ni.dat", 1, 255, 1, 2.5f, 1, 2, "ni.dat"},
                  {"data/cu_with_a_long_name.xy", 1, 16711680, 5, 1, 4, 1, "Cu K alpha"}});
  grv.plot_legends.main_title = "Nickel at 300 K";
  grv.plot_legends.x_legend = "2 Theta (deg.)";
  grv.plot_legends.y_legend = "Intensity (a.u.)";
  // Decimals, a negative and a large bound, all compared exactly with EXPECT_EQ after the round
  // trip.
  view(10.02f, 119.98f, -12.5f, 15034);
  grv.plot_options.x_shift = 0.5f;
  grv.plot_options.y_shift = 100;
  grv.plot_options.y_offset = -20.25f;
  grv.plot_frame.x_graduations_auto = 1;
  grv.plot_frame.nb_x_graduations = 11;
  grv.plot_frame.y_graduations_auto = 0;
  grv.plot_frame.nb_y_graduations = 8;
  grv.plot_frame.write_x_graduations = grv.plot_frame.write_y_graduations = 1;
  grv.plot_options.write_negative_graduations = 0;
  grv.plot_options.write_section_legends = 1;
  grv.plot_frame.grid_x = 0;
  grv.plot_frame.grid_y = 1;
  set_frame_width(0.7f);
  grv.plot_options.hidden_parts_shown = 1;
  grv.plot_options.lines3d_step = 0;

  const std::string path = scratch.path() + "nickel.grv";
  // current_file is taken before saving: saving must leave it alone, while grv_file_name and the
  // working folder follow the plot file.
  const std::string loaded = grv.file_names.current_file;
  EXPECT_EQ(save(path), "[] nickel.grv file has been created\n");
  // Compared byte for byte, so any change to spacing, padding or number format in the writer needs
  // the golden file changed with it.
  EXPECT_EQ(read_text(path), golden("plot_cw.grv", scratch.path()));
  EXPECT_EQ(grv.file_names.grv_file_name, path);
  EXPECT_EQ(grv.file_names.current_file, loaded) << "the file the loader opens next";
  EXPECT_EQ(grv.program_paths.working_folder, scratch.path()) << "the folder of the plot file";

  // ASSERT stops here on a failed read, since every check below needs state the file should have
  // set.
  ASSERT_TRUE(read_back(path));
  EXPECT_TRUE(grv.reflection_state.cw_data && !grv.reflection_state.tof_data &&
              !grv.reflection_state.energy_data);
  EXPECT_EQ(grv.plot_legends.held_main_title, "Nickel at 300 K");
  EXPECT_EQ(grv.plot_legends.x_legend, "2 Theta (deg.)");
  EXPECT_EQ(grv.plot_legends.y_legend, "Intensity (a.u.)");
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_EQ(f.window_xmin, 10.02f);
  EXPECT_EQ(f.window_xmax, 119.98f);
  EXPECT_EQ(f.window_ymin, -12.5f);
  EXPECT_EQ(f.window_ymax, 15034.0f);
  // The read window is taken as zoomed, and its upper x bound also becomes all_xmax.
  EXPECT_EQ(grv.plot_options.zoomed, 1);
  EXPECT_EQ(grv.file_status.all_xmax, 119.98f);
  EXPECT_EQ(grv.plot_options.x_shift, 0.5f);
  EXPECT_EQ(grv.plot_options.y_shift, 100.0f);
  EXPECT_EQ(grv.plot_options.y_offset, -20.25f);
  EXPECT_EQ(f.x_graduations_auto, 1);
  EXPECT_EQ(f.y_graduations_auto, 0);
  EXPECT_EQ(f.nb_y_graduations, 8);
  EXPECT_EQ(f.grid_y, 1);
  EXPECT_EQ(grv.plot_options.write_negative_graduations, 0);
  // The file holds only the frame width, so frame_left comes back as 0.5 - 0.7 / 2 = 0.15,
  // compared with EXPECT_FLOAT_EQ.
  EXPECT_FLOAT_EQ(f.frame_left, 0.15f);
  EXPECT_EQ(grv.plot_options.hidden_parts_shown, 1);
  EXPECT_EQ(grv.plot_options.lines3d_on, 0);
  EXPECT_EQ(grv.program_paths.working_folder, scratch.path());
  EXPECT_EQ(grv.pattern_counters.files_read, 2);
  EXPECT_EQ(grv.pattern_counters.free_slot, 1);
  // Names come back absolute: the data directory record joined with each saved name.
  EXPECT_EQ(grv.Nom_fichier[1], scratch.path() + "ni.dat");
  EXPECT_EQ(grv.Nom_fichier[2], scratch.path() + "data/cu_with_a_long_name.xy");
  EXPECT_EQ(grv.Titre_fichier[2], "Cu K alpha");
  EXPECT_EQ(grv.pattern_color[2], 16711680);
  EXPECT_EQ(grv.marker_type[2], 5);
  EXPECT_EQ(grv.pattern_style[2], 4);
  EXPECT_EQ(grv.plot_options.lines3d_color, 0) << "the rows have two colours";
  EXPECT_EQ(grv.main_window.screen_background_color, 15780518);
  EXPECT_EQ(grv.plot_options.text_colors[shell::kXGraduations], 8388608);
}

TEST_F(PlotFile, EveryValueSavedAtTheEndsOfItsRangeReadsBackUnchanged) {
  // Float max and int min and max go into every field a row or option holds, so the text format
  // must keep their full range.
  const float big = std::numeric_limits<float>::max();
  const int low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
  // Rows a and b swap low and high in each int field and carry big and -big as marker size; row c
  // has code 16 and colour -1.
  set_up_plot(1, {{"a.dat", 1, low, high, big, low, high, "a"},
                  {"b.dat", 2, high, low, -big, high, low, "b"},
                  {"c.dat", 16, -1, 0, 0.05f, 0, 0, "c"}});
  // A pattern with an intensity of -1E38 gives a window that wide: Ymin was a run of asterisks.
  view(-big, big, -1.0e38f, 1.0e38f);
  grv.plot_options.x_shift = -big;
  grv.plot_options.y_shift = 123456792.0f;
  grv.plot_options.x_offset = 1.0e-5f;
  grv.plot_options.y_offset = -0.5f;
  grv.plot_frame.x_graduations_auto = 0;
  grv.plot_frame.nb_x_graduations = 50;
  grv.plot_frame.y_graduations_auto = 1;
  set_frame_width(0.2f);
  grv.plot_options.lines3d_step = high;
  grv.plot_options.text_colors[1] = low;
  grv.main_window.frame_color = high;
  const std::string path = scratch.path() + "ends.grv";
  save(path);
  const std::string saved = read_text(path);
  // No asterisk may appear anywhere in the saved text; the whole text is printed if one does.
  EXPECT_EQ(saved.find('*'), std::string::npos) << saved;

  ASSERT_TRUE(read_back(path));
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_EQ(f.window_xmin, -big);
  EXPECT_EQ(f.window_xmax, big);
  EXPECT_EQ(f.window_ymin, -1.0e38f);
  EXPECT_EQ(f.window_ymax, 1.0e38f);
  EXPECT_EQ(grv.plot_options.x_shift, -big);
  EXPECT_EQ(grv.plot_options.y_shift, 123456792.0f);
  // 1.0e-5f and 0.00001f are the same float, so this is an exact comparison.
  EXPECT_EQ(grv.plot_options.x_offset, 0.00001f);
  EXPECT_EQ(f.nb_x_graduations, 50);
  EXPECT_FLOAT_EQ(f.frame_width, 0.2f);
  EXPECT_EQ(grv.plot_options.lines3d_step, high);
  EXPECT_EQ(grv.plot_options.text_colors[1], low);
  EXPECT_EQ(grv.main_window.frame_color, high);
  EXPECT_EQ(grv.pattern_color[1], low);
  EXPECT_EQ(grv.marker_type[1], high);
  EXPECT_EQ(grv.marker_size[1], big);
  EXPECT_EQ(grv.pattern_style[1], low);
  EXPECT_EQ(grv.pattern_pen_width[1], high);
  EXPECT_EQ(grv.marker_size[2], -big);
  EXPECT_FLOAT_EQ(grv.marker_size[3], 0.05f);
  EXPECT_EQ(grv.Format_fichier[3], 16);

  // Written again from what was read: the same file.
  grv.pattern_counters.pattern_count = grv.pattern_counters.files_read;
  // pattern_count and x_space are given back the values set_up_plot set before writing again; byte
  // equality with the first save then shows that reading and writing agree on every value.
  grv.pattern_counters.x_space = 1;
  save(path);
  EXPECT_EQ(read_text(path), saved);
}

TEST_F(PlotFile, ProfileFileRowsNameTheLoadedFileWithTheProfileOptions) {
  // Four rows of code 11, all but the first with an empty file name; after the read, all four
  // slots name the same pbso4.prf.
  set_up_plot(1, {{"pbso4.prf", 11, 255, 4, 1.5f, 0, 1, "Yobs"},
                  {"", 11, 65280, 0, 0, 1, 2, "Ycalc"},
                  {"", 11, 16711680, 0, 0, 1, 1, "Yobs-Ycalc"},
                  {"", 11, 0, 8, 3, 0, 1, "Bragg_position"}});
  // A loaded profile file and its name, which the rows are written with.
  grv.reflection_state.prf_loaded = 1;
  grv.file_names.prf_file_name = "pbso4.prf";
  grv.plot_legends.main_title = "PbSO4 D1A";
  grv.plot_legends.x_legend = "t.o.f. (microsec.)";
  grv.plot_legends.y_legend = "Intensity (a.u.)";
  view(1000, 20000, -300, 5000);
  grv.plot_frame.x_graduations_auto = 0;
  grv.plot_frame.nb_x_graduations = 5;
  grv.plot_frame.y_graduations_auto = 1;
  grv.plot_frame.write_x_graduations = 1;
  grv.plot_frame.write_y_graduations = 0;
  grv.plot_options.write_negative_graduations = 1;
  grv.plot_options.write_section_legends = 0;
  grv.plot_frame.grid_x = 1;
  set_frame_width(0.55f);
  grv.plot_options.hidden_parts_shown = 0;
  grv.plot_options.lines3d_step = 3;

  // The plot file goes to another folder: the profile file is named from there.
  std::filesystem::create_directories(scratch.path() + "plots");
  // The plot file goes one folder below the profile file, so the saved name has to climb one
  // level.
  const std::string path = scratch.path() + "plots/pbso4.grv";
  save(path);
  const std::string folder = scratch.path() + "plots/";
  std::string expected = golden("plot_tof.grv", folder);
  // Each 18-character "  pbso4.prf       " becomes the 18-character "  ../pbso4.prf    ", keeping
  // the columns aligned; a slash precedes pbso4 in the replacement, so it never matches again and
  // the loop ends once none are left.
  for (std::size_t at; (at = expected.find("  pbso4.prf       ")) != std::string::npos;)
    expected.replace(at, 18, "  ../pbso4.prf    ");
  EXPECT_EQ(read_text(path), expected);

  ASSERT_TRUE(read_back(path));
  EXPECT_TRUE(grv.reflection_state.tof_data && !grv.reflection_state.cw_data);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(grv.Format_fichier[k], 11);
    // The read name is plots/ joined with ../pbso4.prf, so lexically_normal removes the ".."
    // before comparing.
    EXPECT_EQ(std::filesystem::path(grv.Nom_fichier[k]).lexically_normal(),
              std::filesystem::path(scratch.path() + "pbso4.prf"));
  }
  EXPECT_EQ(grv.PRF_pattern_color[2], 65280);
  EXPECT_EQ(grv.PRF_marker_type[4], 8);
  EXPECT_EQ(grv.PRF_marker_size[4], 3.0f);
  EXPECT_EQ(grv.plot_options.hidden_parts_shown, 0);
  EXPECT_EQ(grv.plot_options.lines3d_step, 3);
  // A 3D step of 3 turns lines3d_on to 1, where the first test's step 0 left it 0.
  EXPECT_EQ(grv.plot_options.lines3d_on, 1);
  EXPECT_FLOAT_EQ(grv.plot_frame.frame_width, 0.55f);
  EXPECT_EQ(grv.plot_frame.nb_x_graduations, 5);
  EXPECT_EQ(grv.plot_frame.x_graduations_auto, 0);
  EXPECT_EQ(grv.plot_frame.write_y_graduations, 0);
}

TEST_F(PlotFile, EnergyPlotInReversedOrderWithQuotedTitlesAndAFileInAnotherFolder) {
  std::filesystem::create_directories(scratch.path() + "plots");
  std::filesystem::create_directories(scratch.path() + "spectra");
  // One title holds double quotes and the other is empty; the two files sit in sibling folders.
  set_up_plot(2, {{"plots/a.dat", 1, 255, 3, 2, 2, 1, "say \"hi\""},
                  {"spectra/b.dat", 2, 32768, 0, 0, 1, 1, ""}});
  // From 2 down to 1: slot 2 is written first, so after the read slot 1 holds b.dat with format 2
  // and the empty title, and slot 2 holds a.dat and the quoted title.
  grv.plot_options.order_first = 2;
  grv.plot_options.order_last = 1;
  grv.plot_options.order_step = -1;
  grv.plot_legends.x_legend = "Energy (Kev)";
  grv.plot_legends.y_legend = "Counts";
  view(5, 60, 0, 1000);
  grv.plot_frame.x_graduations_auto = grv.plot_frame.y_graduations_auto = 1;
  grv.plot_frame.write_x_graduations = 0;
  grv.plot_frame.write_y_graduations = 1;
  grv.plot_options.write_negative_graduations = 1;
  grv.plot_options.write_section_legends = 1;
  grv.plot_frame.grid_x = grv.plot_frame.grid_y = 0;
  set_frame_width(0.8f);

  // A name without a dot gets ".GRV".
  save(scratch.path() + "plots/spectra");
  const std::string path = scratch.path() + "plots/spectra.GRV";
  // The data directory record is plots/, the folder of the plot file, not the scratch folder.
  EXPECT_EQ(read_text(path), golden("plot_energy.grv", scratch.path() + "plots/"));
  EXPECT_EQ(grv.file_names.grv_file_name, path);

  ASSERT_TRUE(read_back(path));
  EXPECT_TRUE(grv.reflection_state.energy_data && !grv.reflection_state.cw_data);
  EXPECT_EQ(grv.plot_legends.held_main_title, "");
  EXPECT_EQ(grv.Titre_fichier[1], "");
  EXPECT_EQ(grv.Titre_fichier[2], "say \"hi\"");
  EXPECT_EQ(grv.Format_fichier[1], 2) << "the reversed order lists slot 2 first";
  // b.dat lies in a sibling of the data directory, so its name is compared after lexically_normal;
  // a.dat lies in the directory itself and compares as it stands.
  EXPECT_EQ(std::filesystem::path(grv.Nom_fichier[1]).lexically_normal(),
            std::filesystem::path(scratch.path() + "spectra/b.dat"));
  EXPECT_EQ(grv.Nom_fichier[2], scratch.path() + "plots/a.dat");
  EXPECT_FLOAT_EQ(grv.plot_frame.frame_width, 0.8f);
}

TEST_F(PlotFile, OnlyTheRawAbscissaIsSavedAndACompletedNameIsReplacedOnlyOnYes) {
  set_up_plot(0, {{"a.dat", 1, 0, 0, 0, 1, 1, "a"}});
  log_on();
  // run gets no answers here; the only thing shown is the warning, which also goes to the log
  // after log_on.
  grv.pattern_counters.x_space = 3;
  EXPECT_EQ(run({}, [&] { write_plot_file(grv); }),
            "[] Please plot in 2Theta/TOF/Energy space !\n");
  EXPECT_EQ(log(), " => WARNING: Please plot in 2Theta/TOF/Energy space !\n \n");

  grv.pattern_counters.x_space = 1;
  // A file already at the completed name: answering no to the "already exists" message keeps its
  // text, answering yes replaces it.
  write_text(scratch.path() + "mine.GRV", "keep me\n");
  const std::string shown =
      run({"save \"*\" " + scratch.path() + "mine", "message \"already exists\" no"},
          [&] { write_plot_file(grv); });
  EXPECT_NE(shown.find("mine.GRV already exists."), std::string::npos) << shown;
  EXPECT_EQ(read_text(scratch.path() + "mine.GRV"), "keep me\n");
  run({"save \"*\" " + scratch.path() + "mine", "message \"already exists\" yes"},
      [&] { write_plot_file(grv); });
  EXPECT_NE(read_text(scratch.path() + "mine.GRV"), "keep me\n");
  // Only mine.GRV is written, never a file under the typed name without its extension.
  EXPECT_FALSE(platform::file_exists(scratch.path() + "mine")) << "only the file asked for";

  // A plot file that cannot be written: the problem box and nothing else.
  const std::string missing = scratch.path() + "none/x.grv";
  EXPECT_NE(run({"save \"*\" " + missing}, [&] { write_plot_file(grv); }).find("! Problem !"),
            std::string::npos);
  EXPECT_TRUE(files_ending("~").empty());
}

// A curve kept with its points that holds a value that is no finite number cannot be written:
// the plot file is named with the reason, and nothing is written.
TEST_F(PlotFile, ACurveOutOfRangeIsNamedAndNothingIsWritten) {
  set_up_plot(0, {{"ni.dat", 1, 255, 1, 2.5f, 1, 2, "ni.dat"}});
  // The second y value of the curve in slot 2 is infinite, and the expected message names point 2
  // together with the curve's title, derivative.
  fill(2, {1, 2}, {3, std::numeric_limits<float>::infinity()}, "derivative");
  // Made in the session and counted as an extra curve, slot 2 is written with its points, where
  // the infinite value is met.
  shell::set_slot_origin(grv, 2, shell::kMadeInSession);
  grv.pattern_counters.extra_curves = 1;
  const std::string path = scratch.path() + "curve.grv";
  const std::string shown =
      run({"save \"Select a file name to save the plot:\" " + path, "message \"! Problem !\" ok"},
          [&] { write_plot_file(grv); });
  EXPECT_NE(shown.find("the point 2 of derivative is out of range"), std::string::npos) << shown;
  // Once the problem is shown, the file does not exist at all.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The reader on files written by hand: the lines it accepts, those it refuses, and what it does
// with the optional parts.
class PlotFileReader : public PlotFile {
 protected:
  // The sixteen lines before the rows, in the order the reader takes them; with() below swaps one
  // by index: 0 X space, 3 Y legend, 4 and 5 the windows, 8 graduations, 11 frame width, 12 hidden
  // part and 3D step, 13 data directory.
  std::vector<std::string> head(const std::string& space = "  1  0") {
    return {" X_space: " + space,
            " Main legend:  two blanks",
            " X legend: 2 Theta (deg.)",
            " Y legend: Counts",
            " Xmin Xmax:              10.00000         20.00000",
            " Ymin Ymax:               0.00000        100.00000",
            " X_shift Y_shift:         0.00000          0.00000",
            " X_offset Y_offset:       0.00000          0.00000",
            " X and Y graduations:   0  0",
            " Write text (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
            " Grid (X and Y):                   0  0",
            " Frame width [0.2-0.8]:          .70",
            " Hidden part / 3Dlines step:         0    0",
            " Data directory:                 " + scratch.path(),
            std::string(80, '-'),
            "    File_name     format   color  marker_type   marker_size    style   pen_width   title"};
  }
  // A rule, the COLORS: label and nine values 101 to 109; the first reader test gets 101 back as
  // text_colors[1] and 109 as frame_color.
  std::vector<std::string> colors() {
    std::vector<std::string> lines = {std::string(80, '-'), " COLORS:"};
    for (int k = 1; k <= 9; ++k) lines.push_back(" c: " + std::to_string(100 + k));
    return lines;
  }
  // Each call writes hand.grv again, replacing whatever the previous call read.
  bool read(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_text(scratch.path() + "hand.grv", text);
    return read_back(scratch.path() + "hand.grv");
  }
  // a is taken by value, so the caller's vectors stay untouched and calls can nest.
  static std::vector<std::string> joined(std::vector<std::string> a,
                                         const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(PlotFileReader, RowsColoursAndFontsOfAHandWrittenFile) {
  const std::string row = "  x.dat  1  255  1  2.50  1  2  x";
  // The same row twice gives one colour throughout, 255, which becomes lines3d_color.
  std::vector<std::string> lines = joined(joined(head(), {row, row}), colors());
  ASSERT_TRUE(read(lines));
  EXPECT_EQ(grv.plot_legends.held_main_title, " two blanks") << "one blank is the label's";
  EXPECT_EQ(grv.plot_options.lines3d_color, 255) << "every row of one colour";
  EXPECT_EQ(grv.main_window.frame_color, 109);
  EXPECT_EQ(grv.plot_options.text_colors[1], 101);

  // Blank lines after the colours are passed over; two lines and five numbers set the fonts.
  ASSERT_TRUE(read(joined(lines, {"", "  "})));
  // After "! FONTS:" one line ("any") is passed over and the next five give the sizes: a sets
  // kMainTitle to 20 and e sets kYGraduations to 11.
  ASSERT_TRUE(read(joined(lines, {"! FONTS:", "any", " a: 20", " b: 18", " c: 16", " d: 10",
                                  " e: 11"})));
  EXPECT_EQ(grv.plot_options.fonts[shell::kMainTitle].size, 20);
  EXPECT_EQ(grv.plot_options.fonts[shell::kYGraduations].size, 11);
  // One size line in place of five fails the whole read.
  EXPECT_FALSE(read(joined(lines, {"! FONTS:", "any", " a: 20"}))) << "a font section cut short";

  // Rows up to the end of the file: no colours, still good.
  ASSERT_TRUE(read(joined(head(), {row})));
  EXPECT_EQ(grv.pattern_counters.files_read, 1);
  // No row at all: nothing to load.
  EXPECT_FALSE(read(joined(head(), colors())));
}

// The section after the colours that holds the curves no file gives back: their points, the row
// they were made on and the counts of the plot; a font section may follow it. A curve of a row
// that was not read is passed over, a curve made on itself holds the points of its own row's file
// (which is loaded, then takes them), and counts that are not those of the rows are named and
// left; a point that cannot be read, or is no finite number, fails the file.
TEST_F(PlotFileReader, TheCurvesAfterTheColoursComeBackWithTheirPatterns) {
  // Row 2 has an empty quoted name and code 0, so no file backs it; its name stays empty after the
  // read.
  const std::vector<std::string> rows = {"  x.dat  1  255  1  2.50  1  2  x",
                                         "  \"\"  0  255  1  0  1  1  summed_curve",
                                         "  peak.aps  1  255  1  0  4  1  peaks"};
  const auto file = [&](const std::vector<std::string>& curves) {
    return joined(joined(joined(head(), rows), colors()), curves);
  };
  // Counts of 2, 1 and 1, then curves for row 2 (made on 0, two points), row 3 (made on row 1, one
  // point), row 9, which no row matches, and row 1 (made on row 1, no points).
  const std::vector<std::string> section = {
      " CURVES:", " Patterns, extra curve, files read:      2     1     1",
      " Curve (row, made on row, points):      2     0     2", "  10.5  100", "  11  -2.5e-3",
      " Curve (row, made on row, points):      3     1     1", "  15  1e+06",
      " Curve (row, made on row, points):      9     1     1", "  15  7",
      " Curve (row, made on row, points):      1     1     0"};
  // Built by hand rather than with read() because the returned plot_file_curves is needed here.
  write_text(scratch.path() + "hand.grv", [&] {
    std::string text;
    for (const std::string& l : file(joined(section, {"! FONTS:", "any", " a: 20", " b: 18",
                                                       " c: 16", " d: 10", " e: 11"})))
      text += l + "\n";
    return text;
  }());
  shell::reset_session(grv);
  grv.file_names.current_file = scratch.path() + "hand.grv";
  const plot_file_curves kept = read_plot_file(grv);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.plot_options.fonts[shell::kMainTitle].size, 20) << "the fonts after the curves";
  EXPECT_TRUE(kept.counted);
  EXPECT_EQ(std::vector<int>({kept.patterns, kept.extra_curves, kept.files_read}),
            std::vector<int>({2, 1, 1}));
  ASSERT_EQ(kept.curves.size(), 3u) << "the curve of row 9 passed over";
  // Curves keep file order with row 9 left out: rows 2, 3 and 1.
  EXPECT_EQ(kept.curves[0].slot, 2);
  EXPECT_EQ(kept.curves[0].made_on, 0);
  EXPECT_EQ(kept.curves[0].x, std::vector<float>({10.5f, 11}));
  EXPECT_EQ(kept.curves[0].y, std::vector<float>({100, -2.5e-3f}));
  EXPECT_EQ(kept.curves[1].made_on, 1);
  EXPECT_EQ(kept.curves[1].y, std::vector<float>({1e6f}));
  // Row 1 names itself as made on, yet comes back with made_on 0 and of_its_file set.
  EXPECT_EQ(kept.curves[2].made_on, 0);
  EXPECT_TRUE(kept.curves[2].of_its_file) << "made on itself: the points of its file";
  EXPECT_FALSE(kept.curves[0].of_its_file || kept.curves[1].of_its_file);
  EXPECT_EQ(grv.Nom_fichier[2], "") << "a curve of no file names none";

  std::vector<std::string> counts = section;
  // Patterns of 3 do not match the rows, yet the read still succeeds.
  counts[1] = " Patterns, extra curve, files read:      3     1     1";
  ASSERT_TRUE(read(file(counts)));
  std::vector<std::string> bad = section;
  bad[3] = "  10.5  many";
  EXPECT_FALSE(read(file(bad)));
  bad[3] = "  nan  100";
  EXPECT_FALSE(read(file(bad)));
  // The curve header promises two points, but only one point line follows it.
  EXPECT_FALSE(read(file({section[0], section[1], section[2], section[3]}))) << "a point missing";
}

// The counts of the plot before the curves are those of the rows read, or they are named with
// their line and left (the curves are then not counted). Counts at the ends of an int are compared
// as any others: 2147483647 patterns and one extra curve used to be added, past the int range.
TEST_F(PlotFileReader, CountsThatAreNotThoseOfTheRowsAreNamedAndLeft) {
  const std::vector<std::string> rows = {"  x.dat  1  255  1  2.50  1  2  x",
                                         "  \"\"  0  255  1  0  1  1  summed_curve"};
  // Each case gives the three numbers after the label and whether the reader is expected to accept
  // them; the curve that follows is the same every time.
  struct counts_case {
    const char* counts;
    bool counted;
  };
  // Only 1 1 1 and 2 0 2 are accepted: in both, patterns plus extra curves make the two rows, and
  // files read is no more than patterns; 1 1 3 and 3 1 1 each break one of these, and every case
  // at an end of the int range is refused.
  const counts_case cases[] = {{"1  1  1", true},           {"2  0  2", true},
                               {"1  1  3", false},          {"3  1  1", false},
                               {"2147483647  1  1", false}, {"1  2147483647  1", false},
                               {"-2147483647  1  1", false}, {"1  1  -2147483648", false}};
  for (const counts_case& c : cases) {
    SCOPED_TRACE(c.counts);
    const std::vector<std::string> lines =
        joined(joined(joined(head(), rows), colors()),
               {" CURVES:", std::string(" Patterns, extra curve, files read: ") + c.counts,
                " Curve (row, made on row, points):      2     0     1", "  10.5  100"});
    write_text(scratch.path() + "hand.grv", [&] {
      std::string text;
      for (const std::string& l : lines) text += l + "\n";
      return text;
    }());
    // Declared outside run so that the result from inside the lambda can be checked afterwards.
    plot_file_curves kept;
    const std::string shown = run({}, [&] {
      shell::reset_session(grv);
      grv.file_names.current_file = scratch.path() + "hand.grv";
      kept = read_plot_file(grv);
    });
    EXPECT_EQ(grv.file_status.read_ok, 1) << "the rest of the file is read";
    EXPECT_EQ(kept.counted, c.counted);
    const std::string named = " line " + std::to_string(lines.size() - 2) +
                              ": the counts of the plot are not those of its rows";
    EXPECT_EQ(shown.find(named) != std::string::npos, !c.counted) << shown;
    // The curve is returned whether the counts were accepted or not.
    EXPECT_EQ(kept.curves.size(), 1u);
  }
}

TEST_F(PlotFileReader, LinesAndValuesThatTheReaderTakesOrRefuses) {
  const std::string row = "  x.dat  1  255  1  2.50  1  2  x";
  // Builds a file from head and one row, with the head line at index replaced by line.
  const auto with = [&](std::size_t index, const std::string& line) {
    std::vector<std::string> lines = joined(head(), {row});
    lines[index] = line;
    return lines;
  };
  // The X space alone means constant wavelength; any X space but 1 or an unknown kind is refused.
  grv.pattern_counters.x_space = 1;
  EXPECT_TRUE(read(with(0, " X_space:   1")));
  EXPECT_TRUE(grv.reflection_state.cw_data);
  // " 3  0" is X space 3; " 1  7" is X space 1 with kind 7.
  EXPECT_FALSE(read(with(0, " X_space:   3  0")));
  EXPECT_FALSE(read(with(0, " X_space:   1  7")));
  // An unreadable X window is passed over; an unreadable Y window is not.
  EXPECT_TRUE(read(with(4, " Xmin Xmax: ten twenty")));
  EXPECT_FALSE(read(with(5, " Ymin Ymax: zero")));
  // Frame widths outside 0.2 to 0.8 become 0.7.
  for (const auto& [text, width] : std::vector<std::pair<std::string, float>>{
           {".85", 0.7f}, {".10", 0.7f}, {".20", 0.2f}, {".80", 0.8f}}) {
    ASSERT_TRUE(read(with(11, " Frame width [0.2-0.8]:          " + text)));
    EXPECT_FLOAT_EQ(grv.plot_frame.frame_width, width) << text;
    EXPECT_FLOAT_EQ(grv.plot_frame.frame_right, 0.5f + width / 2) << text;
  }
  // The hidden value alone, and a 3D step that turns the 3D lines on.
  ASSERT_TRUE(read(with(12, " Hidden part / 3Dlines step:     1")));
  EXPECT_EQ(grv.plot_options.hidden_parts_shown, 0);
  EXPECT_EQ(grv.plot_options.lines3d_on, 0);
  // A second value of 4, the 3D step, turns lines3d_on to 1.
  ASSERT_TRUE(read(with(12, " Hidden part / 3Dlines step:   0  4")));
  EXPECT_EQ(grv.plot_options.lines3d_on, 1);
  // A long data directory and legend are taken whole.
  const std::string folder = scratch.path() + std::string(150, 'f') + "/";
  ASSERT_TRUE(read(with(13, " Data directory:                 " + folder)));
  EXPECT_EQ(grv.Nom_fichier[1], folder + "x.dat");
  const std::string legend(200, 'L');
  ASSERT_TRUE(read(with(3, " Y legend: " + legend)));
  EXPECT_EQ(grv.plot_legends.y_legend, legend);
  // A row whose numbers cannot be read fails the file.
  EXPECT_FALSE(read(joined(head(), {"  x.dat  one  255  1  2.50  1  2  x"})));
  // Names with commas and slashes are read whole; an absolute name is taken as it stands.
  ASSERT_TRUE(read(joined(head(), {"  a,b.dat  1  0  0  0  1  1  t/u", "  /abs/c.dat  1  0  0  0  1  1  c"})));
  EXPECT_EQ(grv.Nom_fichier[1], scratch.path() + "a,b.dat");
  EXPECT_EQ(grv.Titre_fichier[1], "t/u");
  EXPECT_EQ(grv.Nom_fichier[2], "/abs/c.dat");
}

TEST_F(PlotFileReader, GraduationCountsOutsideZeroToFiftyLeaveTheirAxisAutomaticWithAMessage) {
  const std::string row = "  x.dat  1  255  1  2.50  1  2  x";
  std::vector<std::string> lines = joined(head(), {row});
  lines[8] = " X and Y graduations: 100000000  7";
  bool ok = false;
  std::string shown = run({}, [&] { ok = read(lines); });
  EXPECT_TRUE(ok) << "the rest of the file is read";
  EXPECT_NE(shown.find("! Problem in the plot file " + scratch.path() + "hand.grv !\n"
                       " line 9: the number of X graduations 100000000 is not from 0 to 50; "
                       "the default is kept"),
            std::string::npos)
      << shown;
  // The refused axis stays automatic with a count of 0, and the other axis keeps the value read.
  EXPECT_EQ(grv.plot_frame.x_graduations_auto, 1);
  EXPECT_EQ(grv.plot_frame.nb_x_graduations, 0);
  EXPECT_EQ(grv.plot_frame.nb_y_graduations, 7);
  // 50, the top of the accepted range, is kept; int max for Y is refused the same way and leaves Y
  // automatic.
  lines[8] = " X and Y graduations: 50 2147483647";
  shown = run({}, [&] { ok = read(lines); });
  EXPECT_TRUE(ok);
  EXPECT_NE(shown.find(" line 9: the number of Y graduations 2147483647 is not from 0 to 50"),
            std::string::npos)
      << shown;
  EXPECT_EQ(grv.plot_frame.nb_x_graduations, 50);
  EXPECT_EQ(grv.plot_frame.y_graduations_auto, 1);
}

TEST_F(PlotFileReader, RowsBeyondTheCapacityAreDroppedWithAMessage) {
  // After redimension_arrays(grv, 2, 100) the test expects only two of the file's three rows to be
  // read.
  shell::redimension_arrays(grv, 2, 100);
  grv.program_paths.working_folder = scratch.path();
  // The message names settings_file_path, so a fixed path is set that the expected text holds word
  // for word.
  grv.program_paths.settings_file_path = "/etc/graventa.set";
  const std::string row = "  x.dat  1  255  1  2.50  1  2  x";
  bool ok = false;
  const std::string shown = run({}, [&] { ok = read(joined(joined(head(), {row, row, row}), colors())); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(shown, "[]  !! Increase MaxPoints in /etc/graventa.set to plot all the data files !!\n");
  // Two rows read and free_slot 0, with the read as a whole still reported good.
  EXPECT_EQ(grv.pattern_counters.files_read, 2);
  EXPECT_EQ(grv.pattern_counters.free_slot, 0);
}

}  // namespace
}  // namespace plotter::files::testing

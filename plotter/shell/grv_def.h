// The plotting program's shared state: the module arrays sized at start-up from the settings
// capacities and the named records of scalars and texts. One object, passed by reference to
// every routine of the plotting program; a test builds a fresh one.
//
// Indexing: every array is indexed from 1 as the program numbers slots, points and reflections.
// One-dimensional arrays are std::vector (allocated arrays, size n + 1) or fixed tables
// (std::array, size N + 1); entry 0 is unused. Two-dimensional point arrays are point_table
// values read as X(i, p): point i of pattern slot p, the points of one slot contiguous.
// Texts are std::string without trailing blanks; their fixed lengths are the k...Length constants
// (writers that need the padded field pad them). REAL values are single precision.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/normal_solver.h"
#include "common/worker_pool.h"
#include "platform/kit.h"
#include "platform/units.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/plotter_routines.h"

namespace plotter::shell {

// ---- Lengths of the fixed text fields
inline constexpr std::size_t kNameLength = 256;         // titles; the field of a name (names whole)
inline constexpr std::size_t kFormatTextLength = 32;    // File_extension, File_type
inline constexpr std::size_t kHklLength = 16;           // hkl "( h k l)"
inline constexpr std::size_t kVectorTextLength = 32;    // vecteur_k "[kx ky kz]"
inline constexpr std::size_t kUserNameLength = 16;      // user_prog_name
inline constexpr std::size_t kCurveDescriptionLength = 128;
inline constexpr std::size_t kSettingsLineLength = 132; // significant characters of a settings line
inline constexpr std::size_t kFitTitleLength = 132;

// ---- Fixed sizes
inline constexpr int kFormatCount = 16;         // data format codes 1..16
inline constexpr int kSectionCount = 7;         // sections of a format-14 file
inline constexpr int kMaxExcludedRegions = 30;
inline constexpr int kMaxGraduations = 50;     // user's graduations of an axis: a frame shows a few dozen
inline constexpr int kMaxVectorPhases = 8;      // vecteur_k: phases ...
inline constexpr int kMaxVectorsPerPhase = 64;  // ... and vectors per phase
inline constexpr int kProgramSlots = 15;        // version, nb_dos_arg: 5 named + 10 user programs
inline constexpr int kNamedPrograms = 5;
inline constexpr int kUserPrograms = 10;
inline constexpr int kUserProgramSlotOffset = 5;  // user program i uses slot i + 5
inline constexpr int kPrfCurves = 4;            // curves of a loaded profile file
inline constexpr int kTvxCurves = 5;            // curves of a loaded fit-result file
inline constexpr int kTextItems = 5;            // main title, X legend, Y legend, X and Y graduations
inline constexpr int kStatusItems = 6;

// The abscissa of a point that has none in the current X space (a zero abscissa that a reciprocal
// conversion would divide by): not a number, so every range test and extremum leaves it out, and
// the drawing skips it. It carries the sign of that 0, which the conversion back gives again.
inline constexpr float kNoAbscissa = std::numeric_limits<float>::quiet_NaN();

// ---- Capacities: defaults of the settings file, and the largest values it may set (the
// settings writer keeps them in five digits, and the point arrays must fit in memory).
inline constexpr int kDefaultMaxPatterns = 15;
inline constexpr int kDefaultMaxPoints = 15000;
inline constexpr int kDefaultMaxRefl = 6000;
inline constexpr int kLargestCapacity = 99999;
inline constexpr long long kLargestPointStore = 25'000'000;  // Max_Points x Max_Patterns
// The re-dimensioning of the loader for a format-14 file (75 slots of 2500 points) when fewer
// than 70 slots are allocated.
inline constexpr int kCounterFileSlots = 75;
inline constexpr int kCounterFilePoints = 2500;
inline constexpr int kCounterFileMinimumSlots = 70;

// ---- File units
inline constexpr int kDataUnit = 1;       // data, plot or output file of the current command
inline constexpr int kSettingsUnit = 33;  // the settings file
inline constexpr int kWriterUnit = 44;    // second unit of some writers
inline constexpr int kLogUnit = 99;       // the command log
inline constexpr int kIntegrationUnit = 55;  // integration results, open while that mouse mode lasts

// ---- Data format codes with a meaning of their own
inline constexpr int kFormatXY = 1;
inline constexpr int kFormatFreeFormat = 2;
inline constexpr int kFormatProfileFile = 11;
inline constexpr int kFormatFitResult = 12;
inline constexpr int kFormatGsas = 13;
inline constexpr int kFormatCounterFile = 14;

// ---- What a slot holds (grv_def::slot_origin)
inline constexpr int kFileAsRead = 0;     // its file's data as read, with the plot's shifts
inline constexpr int kMadeInSession = 1;  // a curve made in the session, which no file gives back
inline constexpr int kFileChanged = 2;    // its file's data, changed in place since

// ---- Profile fit capacities
inline constexpr int kFitBackgroundPoints = 30;
inline constexpr int kFitPeaks = 100;
inline constexpr int kFitParameters = 9 + kFitBackgroundPoints + 4 * kFitPeaks;  // 439
inline constexpr int kFitSetupPeaks = 15;  // peaks that the mouse set-up may define

template <class T, int N>
using table = std::array<T, N + 1>;  // indices 1..N

// A two-dimensional module array, point i (1..points) of slot p (1..slots), stored slot by slot.
template <class T>
class point_table {
 public:
  void allocate(int points, int slots) {
    points_ = points;
    slots_ = slots;
    values_.assign(static_cast<std::size_t>(points) * static_cast<std::size_t>(slots), T{});
  }
  void release() {
    values_ = std::vector<T>();
    points_ = slots_ = 0;
  }
  bool allocated() const { return slots_ > 0; }
  int points() const { return points_; }
  int slots() const { return slots_; }

  T& operator()(int i, int p) { return values_[index(i, p)]; }
  const T& operator()(int i, int p) const { return values_[index(i, p)]; }
  // The same, with both indices checked (std::out_of_range).
  T& at(int i, int p) {
    check(i, p);
    return values_[index(i, p)];
  }
  const T& at(int i, int p) const {
    check(i, p);
    return values_[index(i, p)];
  }
  // The points of slot p; element 0 is point 1.
  std::span<T> slot(int p) {
    return std::span<T>(values_).subspan(index(1, p), static_cast<std::size_t>(points_));
  }
  std::span<const T> slot(int p) const {
    return std::span<const T>(values_).subspan(index(1, p), static_cast<std::size_t>(points_));
  }

 private:
  std::size_t index(int i, int p) const {
    return static_cast<std::size_t>(p - 1) * static_cast<std::size_t>(points_) +
           static_cast<std::size_t>(i - 1);
  }
  void check(int i, int p) const {
    if (i < 1 || i > points_ || p < 1 || p > slots_)
      throw std::out_of_range("point " + std::to_string(i) + " of slot " + std::to_string(p) +
                              " outside " + std::to_string(points_) + " x " +
                              std::to_string(slots_));
  }

  std::vector<T> values_;
  int points_ = 0, slots_ = 0;
};

// ---- Named records. Every field is zero (or blank) when the program starts, until a routine
// sets it; the comment says which value a reset or the settings give it.

// The pattern bookkeeping.
struct pattern_counters_record {
  int free_slot = 0;        // 1 while a slot is left after the loaded patterns for an extra curve
  int extra_curves = 0;     // calculated curves or point sets shown after the loaded patterns (0, 1)
  int current_pattern = 0;  // the pattern that single-pattern commands act on
  int files_read = 0;       // data files read into slots (the chosen patterns) since the last reset
  int pattern_count = 0;    // occupied pattern slots
  int x_space = 0;          // 1 raw (2theta, t.o.f., energy), 2 Q, 3 d, 4 sin(theta)/lambda, 5 1/d
  int help_switch = 0;      // settings "! HELP FILES:"
  std::string log_file_name;  // the command log "graventa.log" (only when the settings file exists)
  bool operator==(const pattern_counters_record&) const = default;
};

// Switches, capacities and paths.
struct program_paths_record {
  int log_switch = 0;        // settings "! LOG FILE:"
  int log_failed = 0;        // 1 once the log could not be written: no more logging (never reset)
  int nb_edited_points = 0;  // points added or marked in the add and remove mouse modes
  int header_point_count = 0;  // values announced by the header of the file being read
  float header_step = 0, header_end = 0, header_start = 0;
  int Max_Refl = 0, Max_Points = 0, Max_Patterns = 0;  // capacities (settings)
  std::string previous_file;  // last data file loaded, for the reload command (never reset)
  int previous_format = 0;
  std::string settings_file_path;  // "graventa.set" in the program folder or the current folder
  std::string program_folder;      // GRAVENTA without its trailing separator; blank when unset
  std::string folder_file_path;    // program_folder + "/graventa.dir"; blank without a folder
  std::string working_folder;      // remembered working folder, ending with a separator
  bool operator==(const program_paths_record&) const = default;
};

// Overall extrema and the status of the last file operation.
struct file_status_record {
  float all_ymax = 0, all_ymin = 0, all_xmax = 0, all_xmin = 0;  // reset -1E9, 1E9, -1E9, 1E9
  int io_status = 0;  // 0 success, negative end of file, positive error (never reset)
  int read_ok = 0;    // 1 after a file was read successfully
  int read_cancelled = 0;  // 1 when it was not read because a question of its reader was cancelled
  bool operator==(const file_status_record&) const = default;
};

// Format bookkeeping.
struct format_codes_record {
  int format_flag = 0;                  // the format loop of Open data file ended with a format
  table<int, 4> special_formats{};      // 14, 13, 12, 11 after a reset
  int current_format = 0;               // format code (1..16) of the file being or last loaded
  int default_format = 0;               // settings "! MY DEFAULT FORMAT [1-16]:"
  int error_bars_on = 0;
  int sigma_arrays = 0;                 // settings "! SIGMA ARRAYS:": sig has one column per slot
  std::string curve_description;        // 128 characters: the last calculated curve
  bool operator==(const format_codes_record&) const = default;
};

// Constants, thresholds, peak counts and mouse-mode flags.
struct analysis_state_record {
  int message_answer = 0;  // answer of the last yes/no message box (never reset)
  int extrema_flag = 0;    // 1 while a plot file's patterns load (its window stays in force)
  int axes_flag = 0;       // 1 while draw_plot draws for the printer
  int page_flag = 0;       // 1 landscape, 0 portrait on half a page
  int list_loading = 0;    // 1 while a caller loads a list of files into slots it chose
  float pi = 0;            // 4 arctan(1)
  float tiny = 0;          // 1E-6
  float background_threshold = 0;  // settings "! BACKGROUND THRESHOLD:" (0.05)
  int peak_search_option = 0;      // doublet mode of the peak search: 1 single peaks, 2 Cu, 3 Mo, 4 Co
  float detection_threshold_2 = 0;  // shoulder threshold (2.0), second value of the settings line
  float detection_threshold_1 = 0;  // peak threshold (0.02), first value of the settings line
  // Background points and peaks in the automatic lists; not 0 also marks the background flag and
  // the automatic-peak-list flag of the peak search (1 while a search or mode is under way).
  int nb_background_found = 0, nb_peaks = 0;
  // Mouse modes.
  int remove_mode = 0, add_mode = 0, points_mode = 0, background_mode = 0, integration_mode = 0,
      fit_mode = 0;
  // Every mouse mode off: the redraw then installs the default one.
  void end_mouse_modes() {
    remove_mode = add_mode = points_mode = background_mode = integration_mode = fit_mode = 0;
  }
  // Profile-fit set-up and job.
  int fit_started = 0, fit_click_count = 0, nb_fit_peaks = 0, fit_job_flag = 0;
  int fit_add_mode = 0;  // add-peak mouse mode: the set-up dialog's "Add peak(s)" went to the mouse
  int nb_selected_points = 0, nb_background_points = 0;  // picked and not yet saved
  int integration_i1 = 0;  // the point of the first limit of the integration mouse mode
  int data_loaded = 0;  // at least one raw data pattern is loaded
  int current_section = 0, selected_section_count = 0;  // format-14 sections
  int counter_file = 0;       // the slots hold a format-14 file
  int multi_column_file = 0;  // the last format-1 file had several intensity columns
  float res_w = 0, res_v = 0, res_u = 0;  // settings "! MY RESOLUTION PARAMETERS (U,V,W):"
  float zero_line_level = 0;  // Y of the zero of the difference curve
  // The X window that the difference curve and the ticks of the loaded profile file were laid
  // out for (their layout takes the points of slots 1 and 2 inside it).
  float prf_layout_xmin = 0, prf_layout_xmax = 0;
  int nb_excluded = 0;        // excluded regions (at most 30)
  int prf_phase_count = 0;    // values of the loaded profile file
  float prf_coef2 = 0, prf_coef1 = 0, prf_zero = 0;

  bool operator==(const analysis_state_record&) const = default;
};

// Frame geometry, plot window, graduations and axis switches (positions are fractions of the
// window: x from 0 at the left, y from 0 at the top).
struct plot_frame_record {
  int grid_y = 0, grid_x = 0;                           // settings "! GRID:"
  int write_y_graduations = 0, write_x_graduations = 0;  // reset 1
  int y_graduations_auto = 0, x_graduations_auto = 0;    // settings "! GRADUATIONS:"
  int prf_buttons_shown = 0, hkl_buttons_shown = 0, navigation_buttons_shown = 0;  // toolbar groups
  int nb_y_graduations = 0, nb_x_graduations = 0;
  float frame_height = 0;  // 0.7
  float frame_width = 0;   // settings "! FRAME WIDTH [0.2-0.8]:" (0.7)
  float frame_top = 0, frame_bottom = 0;    // 0.15 and 0.85
  float frame_right = 0, frame_left = 0;    // 0.5 +- frame_width / 2
  float frame_width_unit = 0, frame_height_unit = 0;  // 0.01 x frame_width, 0.01 x frame_height
  std::string message_text;  // message buffer, 256 characters
  // The redraw pipeline's plot window, graduations and mapping.
  float window_xmin = 0, window_xmax = 0, window_ymin = 0, window_ymax = 0;  // data range asked for
  float x_range = 0, y_range = 0;  // window extents of the last redraw
  float x_step = 0, y_step = 0;    // distance between two graduations, in data units
  float x_first = 0, x_last = 0, y_first = 0, y_last = 0;  // values at the frame's edges
  float x_scale = 0, y_scale = 0;  // window fractions per data unit
  float pen_x = 0, pen_y = 0;      // current point of the curve drawing
  float y_labels_left = 0;         // leftmost x of the Y graduation numbers
  bool operator==(const plot_frame_record&) const = default;
};

// The main window: handle, colours, place, and the three drawing records of the plot.
struct main_window_record {
  platform::Window window = 0;
  platform::Paint plot_record = 0;     // used by redraw_plot
  platform::Paint overlay_record = 0;  // mouse handlers and the integration shading
  platform::Paint printer_record = 0;  // the print command
  int frame_color = 0;                // settings "! BACKGROUND SCREEN:" (0, black)
  int plot_background_color = 0;      // (16777215, white)
  int text_background_color = 0;      // (16711680)
  int screen_background_color = 0;    // (15780518: red 166, green 202, blue 240)
  float window_x = 0, window_y = 0, window_width = 0, window_height = 0;  // fractions of the screen
  bool operator==(const main_window_record&) const = default;
};

// The outside programs that the settings name.
struct run_programs_record {
  int nb_user_programs = 0;  // 0 to 10
  // Slots in version and nb_dos_arg of the five named programs.
  int treor_slot = 0, cobrante_slot = 0, dicvol_slot = 0, editor_slot = 0, refinement_slot = 0;
  std::string treor_command, cobrante_command, dicvol_command, editor_command, refinement_command;
  int nb_named_programs = 0;  // slots that the named programs took
};

// Display switches and choices of the drawing and the dialogs.
struct plot_options_record {
  int plot_order = 0;  // 1 first to last (reset), 0 last to first
  int order_first = 0, order_last = 0, order_step = 0;  // the walk over slots of every drawing
  int lines3d_step = 0, lines3d_on = 0;
  int lines3d_color = 0;  // the colour last chosen for all curves at once (0 black)
  int centroid_on = 0, zero_line_on = 0;
  int pen_width_changed = 0, style_changed = 0, marker_changed = 0, color_changed = 0;
  int p1_given = 0, wavelength_given = 0;  // p1, wavelength of the patterns known
  int user_legends = 0;     // legends typed by the user: the loader keeps them
  int option_scope_ok = 0, same_option_for_all = 0;
  int write_negative_graduations = 0;  // reset 1
  int write_section_legends = 0;       // reset 1: the pattern legend (file names) is written
  int hidden_parts_shown = 0;          // reset 1: every curve drawn over the others
  int x_zoomed = 0, zoomed = 0;        // the X range or the whole window set by the user
  int plot_in_excluded_regions = 0;
  int prf_reload = 0;                  // a profile file is being reloaded
  float x_shift = 0, y_shift = 0, x_offset = 0, y_offset = 0;  // totals in force
  float last_x_shift = 0, last_y_shift = 0, last_x_offset = 0, last_y_offset = 0;  // last typed
  int dialog_confirmed = 0;          // 1 when the last parameter dialog closed with OK
  int file_selection_confirmed = 0;  // 1 after OK in the file-selection dialog
  int last_chosen_color = 0;         // what the colour chooser returned last
  // Fonts and colours of the main title, X legend, Y legend, X graduations, Y graduations
  // (settings "! FONTS:", "! TEXT COLOR:").
  table<platform::Font, kTextItems> fonts{};
  table<int, kTextItems> text_colors{};
  // Secondary windows of the analysis reports.
  platform::Window centroid_window = 0, integration_window = 0, fit_job_window = 0, fit_cycle_window = 0;
  // Page geometry of the PostScript writer (points) and of the HP-GL writer (plotter units).
  float ps_frame_height = 0, ps_frame_width = 0, ps_frame_top = 0, ps_frame_bottom = 0,
        ps_frame_right = 0, ps_frame_left = 0;
  float hpgl_frame_height = 0, hpgl_frame_width = 0, hpgl_frame_top = 0, hpgl_frame_bottom = 0,
        hpgl_frame_right = 0, hpgl_frame_left = 0;
  bool operator==(const plot_options_record&) const = default;
};

inline constexpr int kMainTitle = 1, kXLegend = 2, kYLegend = 3, kXGraduations = 4,
                     kYGraduations = 5;  // indices of fonts and text_colors

struct plot_legends_record {
  std::string main_title, y_legend, x_legend;  // 256 characters each
  std::string held_main_title;  // a plot file's main title while its files are loaded
  bool operator==(const plot_legends_record&) const = default;
};

// Handles of the secondary text windows (0: none was opened).
struct text_windows_record {
  platform::Window file_info_window = 0;
  platform::Window fitted_peaks_window = 0;
  platform::Window peak_search_window = 0;        // results of the automatic peak search
  platform::Window background_search_window = 0;  // results of the automatic background search
  platform::Window selected_points_window = 0;
  platform::Window background_points_window = 0;
  platform::Window reflection_list_window = 0;  // the Bragg list ("bragg.hkl")
  platform::Window hkl_window = 0;              // the reflection lines of the navigation
  platform::Window whats_new_window = 0;
  platform::Window guide_window = 0;            // sections of the user's guide
  platform::Window settings_window = 0;
  platform::Window refinement_guide_window = 0, dicvol_guide_window = 0, treor_guide_window = 0,
              cobrante_guide_window = 0;
  // Full paths of the reflection-list files ("bragg.hkl") that this run wrote; the quit removes
  // these and no other file.
  std::vector<std::string> reflection_list_files;
  // While a command runs on a kept session (kept_command), a reset does not close the windows:
  // it sets them aside, open and out of their records (reset_windows), until the command ends.
  struct set_aside_window {
    std::size_t record = 0;  // its place in reset_windows
    platform::Window window = 0;
  };
  int kept_commands = 0;  // commands running on a kept session
  std::vector<set_aside_window> set_aside;
  // Likewise the remembered folder that such a reset writes: held until the command ends, written
  // once the outermost command has finished, and dropped by a command that did not finish.
  std::optional<std::string> folder_to_remember;
};

// Eight names, each whole.
struct file_names_record {
  std::string prf_file_name;   // the loaded profile file, without folder
  std::string data_file_name;  // the data file (also the loaded fit-result file), without folder
  std::string buffer_file;
  std::string grv_file_name, hpgl_file_name, ps_file_name;  // chosen in the save dialogs
  std::string chosen_data_file;
  std::string current_file;    // the file that load_data_file opens next
  std::string integration_file;  // the results file of the integration mode
  bool operator==(const file_names_record&) const = default;
};

// What kind of file is loaded; every field is reset to 0.
struct reflection_state_record {
  int tvx_loaded = 0, energy_data = 0, tof_data = 0, cw_data = 0;
  int prf_single_crystal = 0, prf_multi_pattern = 0, prf_loaded = 0;
  int prf_index = 0, prf_count = 0;  // profile file shown, profile files of a multi-pattern job

  // The slots of a loaded profile file: its four curves, three for the reflection layout.
  int prf_slots() const { return prf_single_crystal != 0 ? 3 : kPrfCurves; }
  bool operator==(const reflection_state_record&) const = default;
};

// One status-bar item: the kit's item kind (1 Num Lock, 2 Caps Lock, 4 time, 7 date, 12 text),
// its width as a fraction of the window and the text of a plain-text item.
struct status_item {
  int kind = 0;
  float width = 0;
  std::string text;
  bool operator==(const status_item&) const = default;
};

struct status_items_record {
  table<status_item, kStatusItems> item{};
  int status_item_count = 0;  // items shown: 6 (default) or 3 (mouse prompt)
  bool operator==(const status_items_record&) const = default;
};

// The last file edited per kind (whole names).
struct last_edited_files_record {
  std::string pik_file, inp_file, sat_file, dic_file;
  std::string pcr_file;  // also the control file of the refinement launch
  bool operator==(const last_edited_files_record&) const = default;
};

// The profile fit's control record.
struct fit_control_record {
  std::string title;             // 132 characters
  float Ang_init = 0, Ang_fin = 0;  // fitted range
  float lambda1 = 0, lambda2 = 0;
  float wavelength_ratio = 0;    // lambda2 / lambda1
  float ka1_share = 0;           // 1 / (1 + R)
  int Nbac = 0;                  // background points, 2 to 30
  int Npeak = 0;                 // peaks, at most 100
  int Ncyc = 0, Inte = 0;
  int Inst = 0;                  // instrument (data format) code of the fitted data
  int Jobt = 0, Cont = 0, Weight = 0;
  float Corr = 0;
  int constraint_switch = 0;    // 1 when the input's Constr was not 0
  int parameter_count = 0;       // 9 + Nbac + 4 Npeak
  int refined_count = 0;
  table<float, kFitBackgroundPoints> background_positions{};
  bool operator==(const fit_control_record&) const = default;
};

// The profile fit's parameter vectors, numbered 1..439: 1 ratio, 2-3 asymmetry, 4-6 U V W,
// 7 Z, 8 Eta0, 9 X, 10..9+Nbac background values, then four per peak (position, intensity,
// FWHM shift, eta shift).
struct fit_parameters_record {
  table<float, kFitParameters> value{};
  table<int, kFitParameters> refine_flag{};  // not 0: refined
  table<float, kFitParameters> start_value{};
  table<float, kFitParameters> new_value{}, shift{}, sigma{};  // of the last cycle
  table<float, kFitParameters> derivative{};  // one per refined parameter, in parameter order
  table<float, kFitPeaks> picked_fwhm{};      // FWHM picked per peak by the mouse set-up
  table<float, kFitPeaks> picked_half_height{};  // the ordinate of that FWHM's click
  bool operator==(const fit_parameters_record&) const = default;
};

// The profile fit's per-peak line table, rebuilt by every per-peak set-up of the model (peaks
// 1..100): the two lines of each peak (Kalpha1, Kalpha2), with the factors that carry the
// derivatives of the global parameters to the lines. The set-up also keeps here the full
// parameter vector it used and where each refined parameter stands among the refined ones.
struct fit_line_table_record {
  table<float, kFitPeaks> I1{}, I2{}, H1{}, H2{}, eta1{}, eta2{}, T2{}, dT2_dT{};
  table<float, kFitPeaks> dH1_dU{}, dH1_dV{}, dH1_dW{}, dH1_dZ{}, deta1_dX{};
  table<float, kFitPeaks> dH2_dU{}, dH2_dV{}, dH2_dW{}, dH2_dZ{}, deta2_dX{};
  table<float, kFitPeaks> dH1_dT{}, dH2_dT{};  // widths' change with the peak's position
  table<float, kFitParameters> values{};       // the parameter vector of the last set-up
  table<int, kFitParameters> refined_index{};  // 1.. among the refined parameters, 0 not refined
  int refined_count = 0;
};

// Working storage of the Marquardt least squares (sized to the refined parameters at each
// cycle). Sums and the solution are kept in double precision.
struct marquardt_work_record {
  int order = 0;                    // refined parameters of the last cycle
  std::vector<double> alpha;        // normal matrix, order x order, by columns
  std::vector<double> scaled;       // the damped, scaled matrix; its inverse after the solve
  std::vector<double> beta, solution;
  std::vector<int> active;          // refined indices (from 0) that enter the solve
  std::vector<float> trial, ycalc_current;
  int degrees_of_freedom = 0;
  int accepted = 0, increases = 0;
  int inverse_valid = 0;            // 1 when scaled holds the inverse of the last solve

  // Storage kept from one cycle to the next, so that no cycle or try allocates; what it holds
  // between cycles does not matter.
  struct share_work {               // the sums of one share of the fitted points
    std::vector<double> tiles, beta, rows, weighted_rows;
    std::vector<float> columns;
  };
  std::vector<share_work> shares;
  std::vector<double> undamped;     // the scaled matrix of the cycle, its diagonal apart
  std::vector<double> matrix, rhs, root;
  common::normal_solver_work solver{1};
  // Threads of the fit: 0 takes GRAVENTA_THREADS, or the usable processors when that is unset.
  int thread_count = 0;
  std::unique_ptr<common::worker_pool> pool;
};

// The profile-fit job in progress: its name and files, and the per-peak curve files written by
// the fits of this run.
struct fit_job_record {
  std::string base;        // folder and job name: the files are base + ".out", ".SUM", ...
  std::string data_name;   // the data file without folder
  int data_format = 0;     // its format code
  int source = 0;          // 1 set up on the screen, 2 from the automatic peak list, 3 input file
  bool files_failed = false;  // a file of the job could not take its text: the job has failed
  bool files_unopened = false;  // a file of the job could not be opened: the job did not run
  // The user let the job's ".new" replace the file that stood there, which no fit wrote.
  bool new_file_given_up = false;
  // The rewritten input (".new") and the fit result (".tvx") of the job's last final report, put
  // on disk together once the job has written everything else.
  std::string new_text, result_text;
  std::vector<std::string> peak_files;  // "peak<N>.xy" files written; the next fit deletes these only
  // The records of replacements of a fit's pair left as they stand that the program has named:
  // each is named once, though every use of the pair finds it again.
  std::vector<std::string> records_named;
  // What the session's recoveries of such records have read (within one bound, each file once).
  platform::FileSetReads set_reads;
};

// Values that dialogs and commands keep from one use to the next until the program ends.
struct cobrante_dialog_values {
  std::string title;  // 80 characters
  int NOBS = 0, Nsol = 0, Idat = 0, Ind = 0, Kvt = 0;
  float TOL = 0;
  std::array<float, 6> cell{};  // a, b, c, alpha, beta, gamma
  float wavelength = 0;
  int IaMax = 0, IbMax = 0, IcMax = 0, NTRIALS = 0, CSYSTEM = 0;
  std::array<float, 6> cell_deviation{};
  int ILAT = 0, N_harmonic = 0, IAXE = 0, IXY = 0, IZ0 = 0, IYZ = 0, IX0 = 0, IXZ = 0, IY0 = 0,
      ICOND = 0;
  float Kx_min = 0, Ky_min = 0, Kz_min = 0;
  float Kx_max = 1, Ky_max = 1, Kz_max = 1;
  int N_div_a = 0, N_div_b = 0, N_div_c = 0;
  float R_admis = 0;
  std::string saved_name;  // the file last written, offered by the next save dialog
  bool operator==(const cobrante_dialog_values&) const = default;
};

struct dicvol_dialog_values {
  int ITYPE = 0;
  float AMAX = 0, BMAX = 0, CMAX = 0, VOLMIN = 0, VOLMAX = 0, BEMIN = 0, BEMAX = 0, POIMOL = 0,
        DENS = 0, DELDEN = 0, EPS = 0, FOM = 0;
  bool operator==(const dicvol_dialog_values&) const = default;
};

struct treor_dialog_values {
  int CHOICE = 0;
  float VOLmax = 0, BETAmax = 0, zero_shift = 0;
  bool operator==(const treor_dialog_values&) const = default;
};

// Programs whose command dialogs remember three argument names each (the user programs share
// one set).
enum program_kind { kRefinementProgram = 1, kEditorProgram, kDicvolProgram, kCobranteProgram,
                    kTreorProgram, kUserProgram };
inline constexpr int kProgramKinds = 6;

struct dialog_memory_record {
  platform::Dialog format_dialog;  // built at the first call of choose_data_format
  // Item records that other dialogs keep between calls, by the routine's name.
  std::map<std::string, platform::Dialog> kept_dialogs;
  std::string last_dos_command;     // the whole line last typed
  float x_multiplier = 0, y_multiplier = 0;  // last applied by the multiply command
  int smoothing_passes = 0;
  cobrante_dialog_values cobrante;
  dicvol_dialog_values dicvol;
  treor_dialog_values treor;
  table<table<std::string, 3>, kProgramKinds> program_arguments{};
};

// ---- The whole state.
struct grv_def {
  grv_def() = default;
  grv_def(const grv_def&) = delete;
  grv_def& operator=(const grv_def&) = delete;

  // Module arrays, in the order in which allocate_arrays creates them (P = Max_Patterns,
  // N = Max_Points, R = Max_Refl).
  std::vector<std::string> Nom_fichier;    // P: data file name of each pattern
  std::vector<std::string> Titre_fichier;  // P: title (legend) of each pattern
  std::vector<std::string> File_extension; // 16: file-dialog filter of each format code
  std::vector<std::string> File_type;      // 16: name of each format code
  std::vector<int> Format_fichier;         // P: data format code (1..16)
  std::vector<int> Instrm_fichier;         // P: refinement-program instrument code
  std::vector<int> nombre_de_points;       // P
  point_table<float> X;                    // N x P: abscissae in the current X space
  point_table<float> X_raw;                // N x P: the same points in the data's own space,
                                           // from which every other space is one conversion
                                           // (raw_abscissae.h)
  point_table<float> Y;                    // N x P: intensities
  point_table<float> sig;                  // N x P, or N x 1 when "! SIGMA ARRAYS:" is off
  std::vector<int> sigma_pat;              // P: 1 when the pattern has its own sigmas
  std::vector<float> Xmin, Xmax, Ymin, Ymax;  // P: extrema of each pattern
  std::vector<int> Diffractometer;         // P: resolution preset 1..7, 0 none
  std::vector<float> Moniteur;             // P: monitor count
  std::vector<float> longueur_onde;        // P: wavelength
  std::vector<float> p1;                   // P: t.o.f. = p1 d, energy = p1 / d
  std::vector<int> search_pattern;         // P: the pattern that the curve of the slot was
                                           // made on (its automatic search, points picked on
                                           // it, the curves of a profile file or a fit
                                           // result), whose wavelength and p1 it shares; 0
                                           // for a curve of its own
  std::vector<int> slot_origin;            // P: what the slot holds (kFileAsRead,
                                           // kMadeInSession, kFileChanged), set where the slot
                                           // is filled: a plot file keeps by it alone what no
                                           // file gives back (changed_points.h)
  std::vector<std::string> loaded_from;    // P: the whole path of the file that the data loader
                                           // read into the slot, made whole in the folder
                                           // current then (platform::whole_path), so that it
                                           // stays that file whatever folder is current since;
                                           // empty for a slot that no file filled
  // Current drawing options of each pattern, and the same as read from the settings file.
  std::vector<int> pattern_color, marker_type;
  std::vector<float> marker_size;
  std::vector<int> pattern_style, pattern_pen_width;
  std::vector<int> grv_pattern_color, grv_marker_type;
  std::vector<float> grv_marker_size;
  std::vector<int> grv_pattern_style, grv_pattern_pen_width;
  // The same for the four curves of a profile file ...
  std::vector<int> PRF_pattern_color, PRF_marker_type;
  std::vector<float> PRF_marker_size;
  std::vector<int> PRF_pattern_style, PRF_pattern_pen_width;
  std::vector<int> grv_PRF_pattern_color, grv_PRF_marker_type;
  std::vector<float> grv_PRF_marker_size;
  std::vector<int> grv_PRF_pattern_style, grv_PRF_pattern_pen_width;
  // ... and the five curves of a fit-result file.
  std::vector<int> TVX_pattern_color, TVX_marker_type;
  std::vector<float> TVX_marker_size;
  std::vector<int> TVX_pattern_style, TVX_pattern_pen_width;
  std::vector<int> grv_TVX_pattern_color, grv_TVX_marker_type;
  std::vector<float> grv_TVX_marker_size;
  std::vector<int> grv_TVX_pattern_style, grv_TVX_pattern_pen_width;
  std::vector<int> trace_pattern;           // P: 1 when the pattern is plotted
  std::vector<int> trace_section;           // 7: 1 when the section is plotted
  std::vector<int> codage_reflexion;        // R: packed reflection code of the profile file
  std::vector<int> indice_Vk;               // R: propagation-vector index
  std::vector<int> num_phase;               // R: phase number
  std::vector<std::string> hkl;             // R: "( h k l)"
  std::vector<int> num_lamda;               // R: wavelength number
  std::vector<float> angle_min_zone_exclue; // 30: excluded regions, lower limits
  std::vector<float> angle_max_zone_exclue; // 30: upper limits
  // 8 x 64: text of each propagation vector, vecteur_k[phase][vector] (both from 1).
  std::vector<std::vector<std::string>> vecteur_k;
  std::vector<std::string> version;         // 15: kind text of each program slot
  std::vector<int> nb_dos_arg;              // 15: file arguments of a DOS-kind program (0..3)
  std::vector<int> veltrane_progr;          // 10: user program i is a refinement-program variant
  std::vector<std::string> user_prog_name;  // 10: menu name (16 characters)
  std::vector<std::string> user_progr;      // 10: command
  std::vector<std::string> user_progr_help; // 10: status-line help

  // Lists allocated by the peak search, the peak-editing mouse modes and the fit-result reader
  // (size n + 1; empty while not allocated).
  std::vector<float> peak_position, peak_intensity, peak_background;
  std::vector<float> fit_peak_intensity, fit_peak_fwhm, fit_peak_eta;
  // The automatic background points of the background search, its background positions and
  // values (not released by release_arrays).
  std::vector<float> background_point_x, background_point_y;

  // Named records.
  pattern_counters_record pattern_counters;
  program_paths_record program_paths;
  file_status_record file_status;
  format_codes_record format_codes;
  analysis_state_record analysis_state;
  plot_frame_record plot_frame;
  main_window_record main_window;
  run_programs_record run_programs;
  plot_options_record plot_options;
  plot_legends_record plot_legends;
  text_windows_record text_windows;
  file_names_record file_names;
  reflection_state_record reflection_state;
  std::vector<platform::MenuItem> menu_items;
  std::vector<platform::ToolbarItem> toolbar_items;
  status_items_record status_items;
  last_edited_files_record last_edited_files;
  fit_control_record fit_control;
  fit_parameters_record fit_parameters;
  fit_line_table_record fit_line_table;
  marquardt_work_record marquardt_work;
  fit_job_record fit_job;
  dialog_memory_record dialog_memory;

  // The program's numbered files.
  platform::FileUnits units;

  // How the last command, click or quit ended, as it reported it: none before the first, and
  // after an id that is none of the program's.
  std::optional<command_outcome> last_outcome;

  // Routines of higher layers that lower ones call (filled at start-up).
  plotter_routines routines;
};

}  // namespace plotter::shell

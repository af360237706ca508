// The profile file's command layout (see profile_command_layout.h).
#include "refine/output/profile_command_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/output/point_file_values.h"
#include "refine/records/file_lines.h"
#include "refine/records/reflection_table.h"
#include "refine/records/run_clock.h"

namespace refine::output {

using common::kept_in_width;

using namespace refine::records;

namespace {

// The unit is written and closed here but never opened, so the caller must already have opened it
// for the profile file.
constexpr int profile_file_unit = 17;
constexpr std::size_t phase_name_cut = 30;
constexpr std::size_t phase_text_limit = 240;

// Drops trailing blanks; a text of blanks only gives an empty string, since npos + 1 wraps to 0.
std::string trimmed(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The phase names cut to 30 characters, joined by the text box's line break "\r".
std::string phase_name_text(const refinement_job& job, int nph) {
  std::string text;
  for (int ph = 1; ph <= nph; ++ph) {
    if (ph > 1) text += "\\r";
    text += trimmed(job.phase_names[ph]).substr(0, phase_name_cut);
  }
  return text.substr(0, phase_text_limit);
}

}  // namespace

void write_prf_command_layout(refinement_job& job, int p, int nref, int nph, int npts,
                              const platform::DateTime& now) {
  const pattern_control_record& pc = job.pattern_control[p];
  const excluded_regions_record& ex = job.excluded_regions[p];
  const point_tables& pt = job.points;
  const reflection_table& table = job.reflections[p];
  // Job within -1..1 writes Iobs, Icalc and Diff; any other Job writes Icalc alone. A negative Job
  // also switches the abscissa to TOF.
  const bool observed = std::abs(pc.Job) <= 1;
  const std::string abscissa = pc.Job < 0 ? "TOF" : "TwoTheta";
  const float zero = job.global_parameters[1][p];

  // Heights of the tick rows, the excluded regions and the difference curve.
  float ym = 0.0f, dx = -99999.0f;
  for (int i = 1; i <= npts; ++i) {
    const float x = pt.point_x[p][i];
    if (x < pc.Thmin || x > pc.Thmax) continue;
    ym = std::max(ym, pt.point_ycalc[p][i]);
    if (observed) {
      ym = std::max(ym, pt.point_yobs[p][i]);
      dx = std::max(dx, pt.point_yobs[p][i] - pt.point_ycalc[p][i]);
    }
  }
  // Whole numbers in double, kept in their width however large.
  const double t = truncated(ym / 30.0f);
  const double q = std::trunc(t / 4);
  const double region_level = -(nph * t + q * (nph - 1));
  const double difference_offset = -truncated(dx + static_cast<float>(nph * (t + q)));

  std::string raw_date, raw_time;
  format_date_time(job, raw_date, raw_time, now);
  const std::string date = date_with_slashes(raw_date);
  const std::string time = time_with_colons(raw_time).substr(0, 10);

  // All lines are gathered first and written in one pass at the end; the first line is the literal
  // "IGOR".
  std::vector<std::string> lines{"IGOR"};
  auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };

  // The intensity waves.
  add(observed ? "WAVES     " + abscissa + ",       Iobs,   Icalc,  Diff"
               : "WAVES     " + abscissa + ",       Icalc");
  add("BEGIN");
  for (int i = 1; i <= npts; ++i) {
    const float x = pt.point_x[p][i], yobs = pt.point_yobs[p][i], ycalc = pt.point_ycalc[p][i];
    add(observed ? common::fmt("(F12.3,3F12.2)", common::kept_apart(x), kept_in_width(yobs),
                               kept_in_width(ycalc), kept_in_width(yobs - ycalc))
                 : common::fmt("(F12.3,F12.2)", common::kept_apart(x), kept_in_width(ycalc)));
  }
  add("END");

  // One tick wave a phase, at Zero + position; a phase without reflections gets an empty line.
  for (int ph = 1; ph <= nph; ++ph) {
    const std::string n = std::to_string(ph);
    add("WAVES     Phase" + n + ", tik" + n);
    add("BEGIN");
    // If the phase has no reflection, a single empty line keeps its BEGIN/END block from being
    // empty.
    const std::size_t first = lines.size();
    for (int j = 1; j <= nref; ++j) {
      if (unpack_reflection_code(table.reflection_code[j - 1]).phase != ph) continue;
      add(common::fmt("(F12.3,1X,I10)", common::kept_apart(zero + table.reflection_peak[j - 1][1]),
                      kept_in_width(-t)));
    }
    if (lines.size() == first) add("");
    add("END");
  }

  // One wave an excluded region, clipped to the data range.
  for (int r = 1; r <= pc.Nex; ++r) {
    const std::string n = std::to_string(r);
    add("WAVES Excrg" + n + ", excl" + n);
    add("BEGIN");
    // Each region is two points at region_level, from max(Thmin, low) to min(Thmax, high).
    add(common::fmt("(F12.2,1X,I10)", common::kept_apart(std::max(pc.Thmin, ex.low[r])),
                    kept_in_width(region_level)));
    add(common::fmt("(F12.2,1X,I10)", common::kept_apart(std::min(pc.Thmax, ex.high[r])),
                    kept_in_width(region_level)));
    add("END");
  }

  add("X Silent 1");
  add("X DefaultFont Times");
  if (observed) {
    add("X Display Iobs, Icalc, Diff vs " + abscissa);
    add("X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)");
    // The bottom axis is fixed to Thmin..Thmax only when observed data are shown.
    add(common::fmt("('X SetAxis bottom ',F8.2,', ',F8.2)", common::kept_apart(pc.Thmin),
                    common::kept_apart(pc.Thmax)));
    add("X Modify lsize(Iobs)=2");
    add(common::fmt("('X Modify offset(Diff)={0,',I7,'}')", kept_in_width(difference_offset)));
  } else {
    add("X Display Icalc vs " + abscissa);
  }
  add("X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)");
  add("X Modify mirror(left)=2, mirror(bottom)=2");
  add("X Modify gfSize=12");
  for (int r = 1; r <= pc.Nex; ++r) {
    const std::string n = std::to_string(r);
    add("X Append excl" + n + " vs Excrg" + n);
    add("X Modify mode(excl" + n + ")=7, hbFill(excl" + n + ")=4");
    add("X Modify rgb(excl" + n + ")=(6421,62320,64794)");
  }
  for (int ph = 1; ph <= nph; ++ph) {
    const std::string n = std::to_string(ph);
    add("X Append tik" + n + " vs Phase" + n);
    add("X Modify mode(tik" + n + ")=1");
  }
  // Phase 1 keeps the -t row from its wave values. Each later phase is shifted down by (ph - 1)(t
  // + q), one tick row and a gap of q per phase.
  for (int ph = 2; ph <= nph; ++ph) {
    add(common::fmt("('X Modify offset(tik',I1,')={0,',I6,'}')", ph,
                    kept_in_width(-(ph - 1) * (t + q))));
  }

  // The text box: job, date and time of the run, phases, and chi2 or how the pattern was made.
  const std::string job_text = trimmed(job.job_code);
  const std::string phases = phase_name_text(job, nph);
  const std::string stamp = "\\Z09 " + date + "/ " + time + "\\Z12\\r";
  const std::string box = "X TextBox /F=2/S=3/A=RT \"";
  // Three texts: chi2 for observed data, a plain calculation when Dum is 0, and otherwise a
  // calculation noted as randomized with Poisson noise.
  if (observed) {
    add(box + "Files: " + job_text + "\\rDate of fit: " + stamp + phases +
        "\\rChi2 = " + common::fmt("(F7.2)", kept_in_width(job.pattern_statistics.chi2[p])) + "\"");
  } else if (job.run_control.Dum == 0) {
    add(box + "File:" + job_text + "   \\rPattern calculation: " + stamp + phases + "\"");
  } else {
    add(box + "File:" + job_text + "\\rPattern calculation: " + stamp +
        "Randomized with Poisson noise\\r" + phases + "\"");
  }
  add("X Label left \"\\Z14Intensity\"");
  add(pc.Job < 0 ? "X Label bottom \"\\Z14 TOF(in micro-seconds)\""
                 : "X Label bottom \"\\Z142-Theta (in degrees)\"");
  add("X TileWindows/O=1/C");
  add("X ShowInfo");
  add(std::string("X | Title of data set: ") + trimmed(job.job_title));
  add("X | Date of run: " + date + " / " + time);
  add("X Beep");
  add("X Beep");

  // The unit is closed here, so the file is complete when this returns.
  for (const std::string& line : lines) job.units.write_line(profile_file_unit, line);
  job.units.close(profile_file_unit);
}

}  // namespace refine::output

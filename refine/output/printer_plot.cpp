// The profile table and the line-printer plot of the listing (see printer_plot.h).
#include "refine/output/printer_plot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "refine/output/point_file_values.h"
#include "refine/records/file_lines.h"

namespace refine::output {

using namespace refine::records;

namespace {

constexpr int points_per_page = 240;
constexpr int lines_per_page = 60;
constexpr int plot_width = 120;

// The heading of one group of four columns and the layout of one point in it, by abscissa kind.
struct table_columns {
  std::string header;
  std::string group;
};

table_columns columns_of(int uni) {
  if (uni == 1) return {"T.O.F.   YOBS    YCALC VARIANCE ", "(1X,F7.0,3F8.0)"};
  if (uni == 2) return {"Energy   YOBS    YCALC VARIANCE ", "(1X,F7.0,3F8.0)"};
  return {"2THETA   YOBS    YCALC VARIANCE ", "(1X,F7.3,3F8.0)"};
}

}  // namespace

void write_profile_table(refinement_job& job, int p) {
  const point_tables& pt = job.points;
  const int n = pt.point_count[p];
  const table_columns c = columns_of(job.pattern_control[p].Uni);
  std::string page_header = "1 ";
  for (int k = 0; k < 4; ++k) page_header += c.header;
  auto group = [&](int i) {
    return common::fmt_widened(c.group, pt.point_x[p][i], pt.point_yobs[p][i], pt.point_ycalc[p][i],
                               pt.point_variance[p][i]);
  };

  // Full pages, read column by column: line j holds the points j, j + 60, j + 120, j + 180.
  const int full_pages = n / points_per_page;
  for (int b = 1; b <= full_pages; ++b) {
    const int base = points_per_page * (b - 1);
    std::string text = page_header;
    for (int j = 1; j <= lines_per_page; ++j) {
      text += '\n';
      for (int k = 0; k < 4; ++k) text += group(base + lines_per_page * k + j);
    }
    text += '\n';  // the empty line after the page
    write_listing(job, text);
  }

  // The partial page: Q full columns and L points in the last one.
  const int rest = n - points_per_page * full_pages;
  if (rest == 0) return;
  const int base = points_per_page * full_pages;
  const int q = rest / lines_per_page;
  const int l = rest - lines_per_page * q;
  std::string text = "\n" + page_header;
  for (int j = 1; j <= lines_per_page; ++j) {
    text += '\n';
    const int groups = j <= l ? q + 1 : q;
    for (int k = 1; k <= groups; ++k) text += group(base + lines_per_page * (k - 1) + j);
  }
  write_listing(job, text);
}

void write_printer_plot(refinement_job& job, int p, int& Iscale, int& Idif) {
  if (Iscale == 0) Iscale = 50;
  if (Idif == 0) Idif = 50;
  const point_tables& pt = job.points;
  int labels[12], differences[12];
  for (int k = 0; k < 12; ++k) {
    labels[k] = Iscale * 10 * (k + 1);
    differences[k] = Idif * (10 * k - 50);
  }
  std::string text = common::fmt_widened(
      "('1',30X,A70,/,/,1X,12I10)", job.job_title, labels[0], labels[1], labels[2], labels[3],
      labels[4], labels[5], labels[6], labels[7], labels[8], labels[9], labels[10], labels[11]);
  text += '\n';
  common::fmt_append(text, "(' ',12I10)", differences[0], differences[1], differences[2],
                     differences[3], differences[4], differences[5], differences[6],
                     differences[7], differences[8], differences[9], differences[10],
                     differences[11]);

  // Columns count from 1; a later marker covers an earlier one in the same column.
  // INT(value) / scale + offset in double (integer division truncates toward zero), so that no
  // intensity and no scale overflows an int.
  auto column_of = [](float value, int scale, int offset) {
    const double column = std::trunc(truncated(value) / scale) + offset;
    if (!(column >= 2)) return 2;
    return column >= plot_width ? plot_width : static_cast<int>(column);
  };
  for (int i = 1; i <= pt.point_count[p]; ++i) {
    const float yobs = pt.point_yobs[p][i], ycalc = pt.point_ycalc[p][i];
    std::string line(plot_width, ' ');
    line[0] = line[60] = line[plot_width - 1] = '.';
    const int obs = column_of(yobs, Iscale, 2);
    line[obs - 2] = '0';
    line[obs - 1] = '+';
    if (obs < plot_width) line[obs] = '0';
    line[column_of(ycalc, Iscale, 2) - 1] = '-';
    line[column_of(yobs - ycalc, Idif, 61) - 1] = '*';
    text += '\n';
    if ((i - 1) % 10 == 0) {
      // The abscissa label: a time of flight or energy too wide for its six columns widens the
      // line rather than showing asterisks.
      text += ' ' + line.substr(0, 113) +
              common::number_kept_apart('F', pt.point_x[p][i], 6, 2, ' ') + line[plot_width - 1];
    } else {
      text += ' ' + line;
    }
  }
  write_listing(job, text);
}

}  // namespace refine::output

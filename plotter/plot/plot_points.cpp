/*
 * Turns the data of one slot into window-fraction points ready to draw, and draws polylines
 * through them. drawable_points drops points that do not count or fall outside the X range of the
 * frame, and holds y to the frame. When grid.reduces finds more points than pixel columns, it
 * feeds the points to column_reducer. column_reducer groups consecutive points that share a pixel
 * column into runs, and keeps from each run what the reduction kind can show. grid_of sizes that
 * grid from a paint record's client area, eight times finer when axes_flag is 1. Points must reach
 * add in slot order, and flush must follow the last one, or the last column is lost.
 */
#include "plotter/plot/plot_points.h"

#include <limits>

namespace plotter::plot::detail {

namespace {

// Paper is drawn finer than a screen: eight printer dots to a screen pixel.
constexpr float kPaperResolution = 8;

// Keeps, of each run of points in one pixel column, what the kind of drawing can show.
class column_reducer {
 public:
  // Markers need one stamp per pixel row: at least three, sized from the height, with -1 meaning
  // no run.
  column_reducer(reduction kind, const pixel_grid& grid, std::vector<window_point>& out)
      : kind_(kind), grid_(grid), out_(out) {
    if (kind_ == reduction::marker)
      row_stamp_.assign(static_cast<std::size_t>(std::max(1.0f, grid.height)) + 2, -1);
  }

  void add(float x, float y) {
    // With a width of 800, x = 0.3051 falls in column floor(244.08) = 244. Another column, or no
    // open run, closes the run and starts a new one.
    const long column = std::lround(std::floor(x * grid_.width));
    if (column != column_ || run_ < 0) {
      flush();
      start_run(column, x, y);
      return;
    }
    // The first point is position 0, so length_ is also the position of the newest point.
    ++length_;
    switch (kind_) {
      case reduction::line:
        // The strict tests keep the earliest of equal values.
        if (y < low_.y) low_ = {x, y}, low_at_ = length_;
        if (y > high_.y) high_ = {x, y}, high_at_ = length_;
        last_ = {x, y};
        break;
      case reduction::stick:
        // Window y grows downward, so the smallest y is the highest data value of the column.
        if (y < low_.y) low_ = {x, y};
        break;
      case reduction::marker:
        add_marker(x, y);
        break;
      case reduction::none:
        break;
    }
  }

  // For a line run with the first point at 0, the highest at 1, the lowest at 3 and the last at 5,
  // it emits positions 0, 1, 3 and 5. A position equal to one already emitted is skipped, so a
  // single-point run gives only its first point.
  void flush() {
    if (run_ < 0) return;
    switch (kind_) {
      case reduction::line: {
        // First, lowest and highest in the order they came, then the last.
        out_.push_back(first_);
        const bool low_first = low_at_ <= high_at_;
        const window_point a = low_first ? low_ : high_, b = low_first ? high_ : low_;
        const int a_at = low_first ? low_at_ : high_at_, b_at = low_first ? high_at_ : low_at_;
        if (a_at != 0) out_.push_back(a);
        if (b_at != 0 && b_at != a_at) out_.push_back(b);
        if (length_ != 0 && length_ != a_at && length_ != b_at) out_.push_back(last_);
        break;
      }
      case reduction::stick:
        out_.push_back(low_);
        break;
      case reduction::marker:
      case reduction::none:
        break;
    }
    // Closes the run, so a second flush emits nothing.
    run_ = -1;
  }

 private:
  void start_run(long column, float x, float y) {
    column_ = column;
    // A new run id makes earlier stamps stale, so row_stamp_ needs no clearing between columns.
    ++run_id_;
    run_ = run_id_;
    length_ = 0;
    first_ = low_ = high_ = last_ = {x, y};
    low_at_ = high_at_ = 0;
    if (kind_ == reduction::marker) add_marker(x, y);
  }

  void add_marker(float x, float y) {
    const long row = std::clamp(std::lround(std::floor(y * grid_.height)), 0L,
                                static_cast<long>(row_stamp_.size()) - 1);
    int& stamp = row_stamp_[static_cast<std::size_t>(row)];
    // At most one marker per pixel row within a column. A later point in the same row is dropped.
    if (stamp == run_id_) return;
    stamp = run_id_;
    out_.push_back({x, y});
  }

  reduction kind_;
  pixel_grid grid_;
  std::vector<window_point>& out_;
  std::vector<int> row_stamp_;
  long column_ = std::numeric_limits<long>::min();
  int run_ = -1, run_id_ = 0;
  int length_ = 0, low_at_ = 0, high_at_ = 0;  // positions in the run (0 its first point)
  window_point first_{}, low_{}, high_{}, last_{};
};

}  // namespace

// A zero or closed record gives a zero-width grid, whose reduces is false, so nothing is thinned.
// A 600-wide area on paper becomes 4800 columns.
pixel_grid grid_of(const grv_def& grv, platform::Paint record) {
  pixel_grid grid;
  if (record == 0 || !platform::window_is_open(record)) return grid;
  const platform::Rect r = platform::GET_RECT(record);
  const float fine = grv.analysis_state.axes_flag == 1 ? kPaperResolution : 1.0f;
  grid.width = static_cast<float>(r.right - r.left) * fine;
  grid.height = static_cast<float>(r.bottom - r.top) * fine;
  return grid;
}

void drawable_points(const grv_def& grv, int j, reduction kind, const pixel_grid& grid,
                     std::vector<window_point>& out) {
  out.clear();
  // Clamped to the points that the arrays hold.
  const int n = point_count(grv, j);
  const exclusion ex(grv);
  const mapping map(grv);
  const std::span<const float> xs = grv.X.slot(j), ys = grv.Y.slot(j);
  // Without thinning, every counting point inside the frame is kept in order.
  if (kind == reduction::none || !grid.reduces(grv, n)) {
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const float x = xs[static_cast<std::size_t>(i)], y = ys[static_cast<std::size_t>(i)];
      if (!counts(ex, x, y)) continue;
      const float wx = map.x(x);
      // Points left or right of the frame are dropped, while y is only clamped.
      if (!map.inside(wx)) continue;
      out.push_back({wx, map.clamp_y(map.y(y))});
    }
    return;
  }
  column_reducer reducer(kind, grid, out);
  for (int i = 0; i < n; ++i) {
    const float x = xs[static_cast<std::size_t>(i)], y = ys[static_cast<std::size_t>(i)];
    if (!counts(ex, x, y)) continue;
    const float wx = map.x(x);
    if (!map.inside(wx)) continue;
    reducer.add(wx, map.clamp_y(map.y(y)));
  }
  // Emits the last column's run.
  reducer.flush();
}

// The first segment gives points[0] as its start. Each later call passes only the end point. Fewer
// than two points draw nothing.
void draw_polyline(platform::Paint record, const std::vector<window_point>& points) {
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (k == 1)
      platform::DRAW_LINE(record, points[1].x, points[1].y,
                          std::pair<double, double>(points[0].x, points[0].y));
    else
      platform::DRAW_LINE(record, points[k].x, points[k].y);
  }
}

}  // namespace plotter::plot::detail

#include "plotter/shell/kept_session.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/raw_abscissae.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/start_up.h"

namespace plotter::shell {

namespace {

// The per-slot arrays (Max_Patterns entries each). A new per-slot array of grv_def is added here
// once, and the session keeps it.
constexpr std::vector<std::string> grv_def::*kPerSlotTexts[] = {
    &grv_def::Nom_fichier, &grv_def::Titre_fichier, &grv_def::loaded_from};
constexpr std::vector<int> grv_def::*kPerSlotIntegers[] = {
    &grv_def::Format_fichier,       &grv_def::Instrm_fichier,    &grv_def::nombre_de_points,
    &grv_def::sigma_pat,            &grv_def::Diffractometer,    &grv_def::search_pattern,
    &grv_def::slot_origin,          &grv_def::pattern_color,     &grv_def::marker_type,
    &grv_def::pattern_style,        &grv_def::pattern_pen_width, &grv_def::grv_pattern_color,
    &grv_def::grv_marker_type,      &grv_def::grv_pattern_style, &grv_def::grv_pattern_pen_width,
    &grv_def::trace_pattern};
constexpr std::vector<float> grv_def::*kPerSlotReals[] = {
    &grv_def::Xmin,     &grv_def::Xmax,          &grv_def::Ymin, &grv_def::Ymax,
    &grv_def::Moniteur, &grv_def::longueur_onde, &grv_def::p1,   &grv_def::marker_size,
    &grv_def::grv_marker_size};

// Tables of a fixed size that commands change: kept whole.
constexpr std::vector<std::string> grv_def::*kFixedTexts[] = {&grv_def::File_extension,
                                                             &grv_def::File_type};
constexpr std::vector<int> grv_def::*kFixedIntegers[] = {
    &grv_def::PRF_pattern_color,     &grv_def::PRF_marker_type,
    &grv_def::PRF_pattern_style,     &grv_def::PRF_pattern_pen_width,
    &grv_def::grv_PRF_pattern_color, &grv_def::grv_PRF_marker_type,
    &grv_def::grv_PRF_pattern_style, &grv_def::grv_PRF_pattern_pen_width,
    &grv_def::TVX_pattern_color,     &grv_def::TVX_marker_type,
    &grv_def::TVX_pattern_style,     &grv_def::TVX_pattern_pen_width,
    &grv_def::grv_TVX_pattern_color, &grv_def::grv_TVX_marker_type,
    &grv_def::grv_TVX_pattern_style, &grv_def::grv_TVX_pattern_pen_width,
    &grv_def::trace_section};
constexpr std::vector<float> grv_def::*kFixedReals[] = {
    &grv_def::PRF_marker_size,       &grv_def::grv_PRF_marker_size,
    &grv_def::TVX_marker_size,       &grv_def::grv_TVX_marker_size,
    &grv_def::angle_min_zone_exclue, &grv_def::angle_max_zone_exclue};

// The lists of the searches and the fit, kept whole (their size is their count).
constexpr std::vector<float> grv_def::*kLists[] = {
    &grv_def::peak_position,      &grv_def::peak_intensity, &grv_def::peak_background,
    &grv_def::fit_peak_intensity, &grv_def::fit_peak_fwhm,  &grv_def::fit_peak_eta,
    &grv_def::background_point_x, &grv_def::background_point_y};

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Values compare equal when both are no number (an abscissa without value).
bool same_value(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool same_values(const std::vector<float>& a, const std::vector<float>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_value);
}
bool same_values(const std::vector<std::vector<float>>& a,
                 const std::vector<std::vector<float>>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return same_values(x, y); });
}

template <class T, std::size_t N>
void keep_prefixes(const grv_def& grv, std::vector<T> grv_def::* const (&members)[N], int used,
                   std::vector<std::vector<T>>& values, std::vector<std::size_t>& sizes) {
  for (const auto member : members) {
    const std::vector<T>& array = grv.*member;
    const std::size_t n = std::min(array.size(), at(used) + 1);
    values.emplace_back(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(n));
    sizes.push_back(array.size());
  }
}

template <class T, std::size_t N>
void put_prefixes(grv_def& grv, std::vector<T> grv_def::* const (&members)[N],
                  const std::vector<std::vector<T>>& values, const std::vector<std::size_t>& sizes) {
  for (std::size_t k = 0; k < N; ++k) {
    std::vector<T>& array = grv.*members[k];
    if (array.size() != sizes[k]) array.resize(sizes[k]);
    std::copy(values[k].begin(), values[k].end(), array.begin());
  }
}

template <class T, std::size_t N>
void keep_whole(const grv_def& grv, std::vector<T> grv_def::* const (&members)[N],
                std::vector<std::vector<T>>& values) {
  for (const auto member : members) values.push_back(grv.*member);
}

template <class T, std::size_t N>
void put_whole(grv_def& grv, std::vector<T> grv_def::* const (&members)[N],
               const std::vector<std::vector<T>>& values) {
  for (std::size_t k = 0; k < N; ++k) grv.*members[k] = values[k];
}

// The reflections of the profile file shown: as many as the most points of its curves.
int reflections_in_use(const grv_def& grv, int used) {
  if (grv.reflection_state.prf_loaded == 0) return 0;
  int count = 0;
  for (int j = 1; j <= used; ++j)
    count = std::max(count, std::clamp(grv.nombre_de_points[at(j)], 0, grv.X.points()));
  return std::min(count, static_cast<int>(grv.hkl.size()) - 1);
}

// ---- How a named value is kept. Each way keeps it from the session (keep), puts it back (put),
// compares two kept values (same) and a kept value with the session's (matches).

// The value kept. A large record is kept in an optional, so that it is made as the copy alone
// (not first made empty).
template <class T>
const T& kept_value(const T& kept) {
  return kept;
}
template <class T>
const T& kept_value(const std::optional<T>& kept) {
  return *kept;
}

// As it stands.
struct whole {
  template <class T, class Kept>
  static void keep(const grv_def&, const T& now, Kept& kept) {
    kept = now;
  }
  template <class Kept, class T>
  static void put(const Kept& kept, T& now) {
    now = kept_value(kept);
  }
  template <class Kept>
  static bool same(const Kept& a, const Kept& b) {
    return a == b;
  }
  template <class Kept, class T>
  static bool matches(const Kept& kept, const T& now) {
    return kept_value(kept) == now;
  }
};

// A real, which compares equal to itself when it is no number.
struct real {
  static void keep(const grv_def&, float now, float& kept) { kept = now; }
  static void put(float kept, float& now) { now = kept; }
  static bool same(float a, float b) { return same_value(a, b); }
  static bool matches(float kept, float now) { return same_value(kept, now); }
};

// A record but some of its fields (window handles, the last answer, ...): those stay as the
// session has them and take no part in the comparison.
template <class Record, class... Field>
struct but {
  std::tuple<Field Record::*...> fields;

  // `to` with the fields not kept of `from`.
  Record with_unkept_of(const Record& from, Record to) const {
    std::apply([&](auto... field) { ((to.*field = from.*field), ...); }, fields);
    return to;
  }
  template <class Kept>
  void keep(const grv_def&, const Record& now, Kept& kept) const {
    kept = now;
  }
  template <class Kept>
  void put(const Kept& kept, Record& now) const {
    now = with_unkept_of(now, kept_value(kept));
  }
  template <class Kept>
  bool same(const Kept& a, const Kept& b) const {
    return matches(a, kept_value(b));
  }
  template <class Kept>
  bool matches(const Kept& kept, const Record& now) const {
    return kept_value(kept) == with_unkept_of(kept_value(kept), now);
  }
};
template <class Record, class... Field>
constexpr but<Record, Field...> all_but(Field Record::*... fields) {
  return {{fields...}};
}

// The states of menu items or toolbar buttons (their captions and images never change).
struct states {
  template <class Item>
  static void keep(const grv_def&, const std::vector<Item>& now, std::vector<int>& kept) {
    kept.clear();
    kept.reserve(now.size());
    for (const Item& item : now) kept.push_back(item.state);
  }
  template <class Item>
  static void put(const std::vector<int>& kept, std::vector<Item>& now) {
    for (std::size_t k = 0; k < std::min(now.size(), kept.size()); ++k) now[k].state = kept[k];
  }
  static bool same(const std::vector<int>& a, const std::vector<int>& b) { return a == b; }
  template <class Item>
  static bool matches(const std::vector<int>& kept, const std::vector<Item>& now) {
    return std::equal(kept.begin(), kept.end(), now.begin(), now.end(),
                      [](int state, const Item& item) { return state == item.state; });
  }
};

// The propagation-vector texts: those of the profile file shown, kept while one is shown (without
// it they mean nothing, and are neither kept, put back nor compared).
struct while_profile_shown {
  using texts = std::vector<std::vector<std::string>>;
  static void keep(const grv_def& grv, const texts& now, texts& kept) {
    if (grv.reflection_state.prf_loaded != 0) kept = now;
  }
  static void put(const texts& kept, texts& now) {
    if (!kept.empty()) now = kept;
  }
  static bool same(const texts& a, const texts& b) { return a == b; }
  static bool matches(const texts& kept, const texts& now) { return kept.empty() || kept == now; }
};

// One named value kept: its place in the kept session and in grv_def, and how it is kept.
template <class Kept, class Place, class Way>
struct named_value {
  Kept kept_session::*kept;
  Place place;
  Way way;
};
template <class Kept, class Place, class Way = whole>
constexpr named_value<Kept, Place, Way> keeps(Kept kept_session::*kept, Place place,
                                              Way way = {}) {
  return {kept, place, way};
}

// Calls f with each element of the tuple, in order.
template <class Tuple, class F>
void for_each_of(const Tuple& tuple, F&& f) {
  std::apply([&](const auto&... element) { (f(element), ...); }, tuple);
}
template <class Tuple, class F>
bool all_of(const Tuple& tuple, F&& f) {
  return std::apply([&](const auto&... element) { return (f(element) && ...); }, tuple);
}

// Where a named value stands in grv_def: a member of its own, or one of the values that dialogs
// remember (of a const grv_def, a const value).
template <class Grv, class T>
auto& value_in(Grv& grv, T grv_def::*member) {
  return grv.*member;
}
template <class Grv, class T>
auto& value_in(Grv& grv, T dialog_memory_record::*member) {
  return grv.dialog_memory.*member;
}

// Whether the current folder is the one of that count of its changes (the system is asked only
// when it changed since).
bool same_current_folder(std::uint64_t changes) {
  return changes == platform::current_folder_changes() ||
         platform::current_folder_at(changes) == platform::current_folder();
}

}  // namespace

namespace {
// The point tables of kept_column::table.
constexpr point_table<float> grv_def::*kPointTables[] = {&grv_def::X, &grv_def::Y, &grv_def::sig,
                                                         &grv_def::X_raw};
}  // namespace

// The values of the session kept beside the slots, each listed once: a value added here is kept,
// put back, compared and matched.
struct kept_session::named {
  // The named records, the states of the menu and toolbar, the values that dialogs remember and
  // the propagation-vector texts of a profile file shown.
  static constexpr auto values() {
    using k = kept_session;
    using d = dialog_memory_record;
    return std::tuple{
        keeps(&k::counters_, &grv_def::pattern_counters),
        keeps(&k::paths_, &grv_def::program_paths, all_but(&program_paths_record::log_failed)),
        keeps(&k::status_, &grv_def::file_status),
        keeps(&k::codes_record_, &grv_def::format_codes),
        keeps(&k::analysis_, &grv_def::analysis_state,
              all_but(&analysis_state_record::message_answer)),
        keeps(&k::frame_, &grv_def::plot_frame, all_but(&plot_frame_record::message_text)),
        keeps(&k::colours_, &grv_def::main_window,
              all_but(&main_window_record::window, &main_window_record::plot_record,
                      &main_window_record::overlay_record, &main_window_record::printer_record)),
        keeps(&k::options_, &grv_def::plot_options,
              all_but(&plot_options_record::centroid_window,
                      &plot_options_record::integration_window,
                      &plot_options_record::fit_job_window,
                      &plot_options_record::fit_cycle_window)),
        keeps(&k::legends_, &grv_def::plot_legends),
        keeps(&k::names_, &grv_def::file_names),
        keeps(&k::kind_, &grv_def::reflection_state),
        keeps(&k::status_items_, &grv_def::status_items),
        keeps(&k::edited_, &grv_def::last_edited_files),
        keeps(&k::control_, &grv_def::fit_control),
        keeps(&k::parameters_, &grv_def::fit_parameters),
        keeps(&k::format_dialog_, &d::format_dialog),
        keeps(&k::dialogs_, &d::kept_dialogs),
        keeps(&k::last_dos_command_, &d::last_dos_command),
        keeps(&k::x_multiplier_, &d::x_multiplier, real{}),
        keeps(&k::y_multiplier_, &d::y_multiplier, real{}),
        keeps(&k::smoothing_passes_, &d::smoothing_passes),
        keeps(&k::cobrante_, &d::cobrante),
        keeps(&k::dicvol_, &d::dicvol),
        keeps(&k::treor_, &d::treor),
        keeps(&k::program_arguments_, &d::program_arguments),
        keeps(&k::vectors_, &grv_def::vecteur_k, while_profile_shown{}),
        keeps(&k::menu_states_, &grv_def::menu_items, states{}),
        keeps(&k::toolbar_states_, &grv_def::toolbar_items, states{}),
    };
  }
  // The reflection arrays, kept from entry 0 to the last reflection of the profile file shown.
  static constexpr auto reflections() {
    using k = kept_session;
    return std::tuple{std::pair{&k::codes_, &grv_def::codage_reflexion},
                      std::pair{&k::vk_, &grv_def::indice_Vk},
                      std::pair{&k::phases_, &grv_def::num_phase},
                      std::pair{&k::lamdas_, &grv_def::num_lamda},
                      std::pair{&k::hkl_, &grv_def::hkl}};
  }
};

kept_session::kept_session(const grv_def& grv, scope what)
    : with_points_(what == scope::whole),
      points_(grv.X.points()),
      slots_(grv.X.slots()),
      sigma_points_(grv.sig.points()),
      sigma_slots_(grv.sig.slots()),
      reflection_size_(grv.hkl.size()),
      folder_changes_(platform::current_folder_changes()) {
  for_each_of(named::values(), [&](const auto& v) {
    v.way.keep(grv, value_in(grv, v.place), this->*v.kept);
  });
  if (last_slot(grv) <= 0 && platform::window_is_open(grv.main_window.window)) {
    picture_ = platform::display_list(grv.main_window.window);
    mouse_events_ = platform::mouse_mask(grv.main_window.window);
  }
  const pattern_counters_record& c = grv.pattern_counters;
  used_ = std::clamp(std::max(c.pattern_count + c.extra_curves, c.files_read), 0,
                     std::min(slots_, static_cast<int>(grv.nombre_de_points.size()) - 1));
  if (with_points_) {
    int most_points = 0;
    for (int j = 1; j <= used_; ++j) {
      const int n = std::clamp(grv.nombre_de_points[at(j)], 0, points_);
      most_points = std::max(most_points, n);
      columns_.push_back({0, j, 0, at(n)});
      columns_.push_back({1, j, 0, at(n)});
      // The raw column, where it has the points' dimensions (else it is made anew and brought
      // in step with them at the next conversion); in the data's own space it is the X column
      // itself, and is put back as such.
      if (grv.X_raw.points() == points_ && grv.X_raw.slots() == slots_)
        columns_.push_back(
            {3, j, 0, at(n), shows_raw_values(frame_of_slot(grv, j, c.x_space))});
    }
    // The first sig column is also the readers' work column, which any slot's sigmas pass
    // through.
    for (int j = 1; j <= std::min(used_, sigma_slots_); ++j) {
      const int n = j == 1 ? most_points : std::clamp(grv.nombre_de_points[at(j)], 0, points_);
      columns_.push_back({2, j, 0, at(std::min(n, sigma_points_))});
    }
    std::size_t total = 0, x_start = 0;
    for (kept_column& column : columns_) {
      if (column.table == 0) x_start = total;
      column.start = column.as_x ? x_start : total;
      if (!column.as_x) total += column.count;
    }
    values_.reserve(total);
    for (const kept_column& column : columns_) {
      if (column.as_x) continue;
      const std::span<const float> from = (grv.*kPointTables[column.table]).slot(column.slot);
      values_.insert(values_.end(), from.begin(),
                     from.begin() + static_cast<std::ptrdiff_t>(column.count));
    }
  }
  keep_prefixes(grv, kPerSlotTexts, used_, texts_.values, texts_.sizes);
  keep_prefixes(grv, kPerSlotIntegers, used_, integers_.values, integers_.sizes);
  keep_prefixes(grv, kPerSlotReals, used_, reals_.values, reals_.sizes);
  keep_whole(grv, kFixedTexts, fixed_texts_);
  keep_whole(grv, kFixedIntegers, fixed_integers_);
  keep_whole(grv, kFixedReals, fixed_reals_);
  keep_whole(grv, kLists, lists_);
  const int reflections = reflections_in_use(grv, used_);
  if (reflections > 0)
    for_each_of(named::reflections(), [&](const auto& array) {
      const auto& from = grv.*array.second;
      (this->*array.first).assign(from.begin(), from.begin() + reflections + 1);
    });
}

void kept_session::restore(grv_def& grv) const {
  // The dimensions first: a command may have made the arrays anew.
  if (grv.X.slots() != slots_) {
    grv.program_paths.Max_Refl = paths_.Max_Refl;
    grv.format_codes.sigma_arrays = codes_record_.sigma_arrays;
    redimension_arrays(grv, slots_, points_);
  }
  if (grv.X.points() != points_ || grv.X.slots() != slots_) {
    grv.X.allocate(points_, slots_);
    grv.Y.allocate(points_, slots_);
  }
  if (grv.X_raw.points() != points_ || grv.X_raw.slots() != slots_)
    grv.X_raw.allocate(points_, slots_);
  if (grv.sig.points() != sigma_points_ || grv.sig.slots() != sigma_slots_)
    grv.sig.allocate(sigma_points_, sigma_slots_);
  if (grv.hkl.size() != reflection_size_)
    for_each_of(named::reflections(),
                [&](const auto& array) { (grv.*array.second).resize(reflection_size_); });

  for (const kept_column& column : columns_)
    std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(column.start), column.count,
                (grv.*kPointTables[column.table]).slot(column.slot).begin());
  put_prefixes(grv, kPerSlotTexts, texts_.values, texts_.sizes);
  put_prefixes(grv, kPerSlotIntegers, integers_.values, integers_.sizes);
  put_prefixes(grv, kPerSlotReals, reals_.values, reals_.sizes);
  put_whole(grv, kFixedTexts, fixed_texts_);
  put_whole(grv, kFixedIntegers, fixed_integers_);
  put_whole(grv, kFixedReals, fixed_reals_);
  put_whole(grv, kLists, lists_);
  for_each_of(named::reflections(), [&](const auto& array) {
    const auto& kept = this->*array.first;
    std::copy(kept.begin(), kept.end(), (grv.*array.second).begin());
  });
  for_each_of(named::values(),
              [&](const auto& v) { v.way.put(this->*v.kept, value_in(grv, v.place)); });
  if (!same_current_folder(folder_changes_))
    if (const std::optional<std::string> folder = platform::current_folder_at(folder_changes_))
      platform::set_current_folder(*folder);

  // The menu, the toolbar and the status bar as they were.
  if (!platform::window_is_open(grv.main_window.window)) return;
  for (const platform::MenuItem& item : grv.menu_items)
    if (item.id != 0) platform::update_menu_item(grv.main_window.window, item.id, item.state);
  for (std::size_t k = 0; k < grv.toolbar_items.size(); ++k)
    platform::UPDATE_TOOLBAR_ITEM(grv.main_window.window, static_cast<int>(k) + 1,
                                  grv.toolbar_items[k].state);
  show_status_bar(grv, grv.status_items.status_item_count);
}

bool kept_session::operator==(const kept_session& o) const {
  const auto same_integers = [](const per_slot<int>& a, const per_slot<int>& b) {
    return a.values == b.values && a.sizes == b.sizes;
  };
  const auto same_reals = [](const per_slot<float>& a, const per_slot<float>& b) {
    return same_values(a.values, b.values) && a.sizes == b.sizes;
  };
  return with_points_ == o.with_points_ && points_ == o.points_ && slots_ == o.slots_ && sigma_points_ == o.sigma_points_ &&
         sigma_slots_ == o.sigma_slots_ && reflection_size_ == o.reflection_size_ &&
         used_ == o.used_ && columns_ == o.columns_ &&
         same_values(values_, o.values_) && texts_.values == o.texts_.values &&
         texts_.sizes == o.texts_.sizes && same_integers(integers_, o.integers_) &&
         same_reals(reals_, o.reals_) && fixed_integers_ == o.fixed_integers_ &&
         same_values(fixed_reals_, o.fixed_reals_) && fixed_texts_ == o.fixed_texts_ &&
         all_of(named::reflections(),
                [&](const auto& array) { return this->*array.first == o.*array.first; }) &&
         same_values(lists_, o.lists_) &&
         all_of(named::values(),
                [&](const auto& v) { return v.way.same(this->*v.kept, o.*v.kept); }) &&
         platform::current_folder_at(folder_changes_) ==
             platform::current_folder_at(o.folder_changes_) &&
         picture_ == o.picture_ &&
         mouse_events_ == o.mouse_events_;
}

bool kept_session::matches(const grv_def& grv) const {
  const pattern_counters_record& c = grv.pattern_counters;
  const int used = std::clamp(std::max(c.pattern_count + c.extra_curves, c.files_read), 0,
                              std::min(grv.X.slots(), static_cast<int>(grv.nombre_de_points.size()) - 1));
  if (grv.X.points() != points_ || grv.X.slots() != slots_ || grv.sig.points() != sigma_points_ ||
      grv.sig.slots() != sigma_slots_ || grv.hkl.size() != reflection_size_ || used != used_)
    return false;
  for (const kept_column& column : columns_) {
    // A raw column kept as its X column holds nothing of its own (it is brought in step with the
    // X column before it is read).
    if (column.as_x) continue;
    if (column.table != 2 &&
        at(std::clamp(grv.nombre_de_points[at(column.slot)], 0, points_)) != column.count)
      return false;
    const auto kept = values_.begin() + static_cast<std::ptrdiff_t>(column.start);
    const std::span<const float> now = (grv.*kPointTables[column.table]).slot(column.slot);
    if (!std::equal(kept, kept + static_cast<std::ptrdiff_t>(column.count), now.begin(),
                    same_value))
      return false;
  }
  const auto same_prefixes = [&](const auto& members, const auto& kept, auto equal) {
    for (std::size_t k = 0; k < std::size(members); ++k) {
      const auto& array = grv.*members[k];
      if (array.size() != kept.sizes[k] ||
          !std::equal(kept.values[k].begin(), kept.values[k].end(), array.begin(),
                      array.begin() + static_cast<std::ptrdiff_t>(kept.values[k].size()), equal))
        return false;
    }
    return true;
  };
  const auto equal_to = [](const auto& a, const auto& b) { return a == b; };
  if (!same_prefixes(kPerSlotTexts, texts_, equal_to) ||
      !same_prefixes(kPerSlotIntegers, integers_, equal_to) ||
      !same_prefixes(kPerSlotReals, reals_, same_value))
    return false;
  const auto same_whole = [&](const auto& members, const auto& kept, auto equal) {
    for (std::size_t k = 0; k < std::size(members); ++k)
      if (!std::equal(kept[k].begin(), kept[k].end(), (grv.*members[k]).begin(),
                      (grv.*members[k]).end(), equal))
        return false;
    return true;
  };
  if (!same_whole(kFixedTexts, fixed_texts_, equal_to) ||
      !same_whole(kFixedIntegers, fixed_integers_, equal_to) ||
      !same_whole(kFixedReals, fixed_reals_, same_value) ||
      !same_whole(kLists, lists_, same_value))
    return false;
  const int reflections = reflections_in_use(grv, used_);
  if (reflections != (codes_.empty() ? 0 : static_cast<int>(codes_.size()) - 1) ||
      !all_of(named::reflections(), [&](const auto& array) {
        const auto& kept = this->*array.first;
        const auto& now = grv.*array.second;
        return now.size() >= kept.size() && std::equal(kept.begin(), kept.end(), now.begin());
      }))
    return false;
  if (picture_ && (!platform::window_is_open(grv.main_window.window) ||
                   platform::display_list(grv.main_window.window) != *picture_ ||
                   platform::mouse_mask(grv.main_window.window) != mouse_events_))
    return false;
  return same_current_folder(folder_changes_) &&
         all_of(named::values(), [&](const auto& v) {
           return v.way.matches(this->*v.kept, value_in(grv, v.place));
         });
}

kept_command::kept_command(grv_def& grv, kept_session::scope what)
    : grv_(grv),
      before_(grv, what),
      first_set_aside_(grv.text_windows.set_aside.size()),
      folder_before_(grv.text_windows.folder_to_remember) {
  ++grv.text_windows.kept_commands;
}

kept_command::~kept_command() {
  if (!ended_) end(true);
}

void kept_command::end(bool finished) {
  if (ended_) return;
  ended_ = true;
  text_windows_record& text = grv_.text_windows;
  --text.kept_commands;
  const auto records = reset_windows(grv_);
  for (std::size_t k = first_set_aside_; k < text.set_aside.size(); ++k) {
    const text_windows_record::set_aside_window& aside = text.set_aside[k];
    platform::Window& record = *records[aside.record];
    if (!finished && !platform::window_is_open(record))
      record = aside.window;
    else if (platform::window_is_open(aside.window))
      platform::destroy_window(aside.window);
  }
  text.set_aside.resize(first_set_aside_);
  if (!finished) {
    text.folder_to_remember = folder_before_;
  } else if (text.kept_commands == 0 && text.folder_to_remember) {
    write_remembered_folder(grv_, *text.folder_to_remember);
    text.folder_to_remember.reset();
  }
}

}  // namespace plotter::shell

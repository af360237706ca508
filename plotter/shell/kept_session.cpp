#include "plotter/shell/kept_session.h"

#include <algorithm>
#include <cmath>

#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/start_up.h"

namespace plotter::shell {

namespace {

// The per-slot arrays (Max_Patterns entries each). A new per-slot array of grv_def is added here
// once, and the session keeps it.
constexpr std::vector<std::string> grv_def::*kPerSlotTexts[] = {&grv_def::Nom_fichier,
                                                               &grv_def::Titre_fichier};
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

// Entries 0..count of the array.
template <class T>
std::vector<T> first_entries(const std::vector<T>& array, int count) {
  return std::vector<T>(array.begin(), array.begin() + count + 1);
}

template <class T>
void put_entries(std::vector<T>& array, const std::vector<T>& kept) {
  std::copy(kept.begin(), kept.end(), array.begin());
}

template <class Item>
std::vector<int> states_of(const std::vector<Item>& items) {
  std::vector<int> states;
  states.reserve(items.size());
  for (const Item& item : items) states.push_back(item.state);
  return states;
}

template <class Item>
void put_states(std::vector<Item>& items, const std::vector<int>& states) {
  for (std::size_t k = 0; k < std::min(items.size(), states.size()); ++k) items[k].state = states[k];
}

// The records with what is not kept (window handles, the last answer, the log's failure) made
// neutral, for the comparison.
plot_options_record without_handles(plot_options_record o) {
  o.centroid_window = o.integration_window = o.fit_job_window = o.fit_cycle_window = 0;
  return o;
}
main_window_record without_handles(main_window_record w) {
  w.window = 0;
  w.plot_record = w.overlay_record = w.printer_record = 0;
  return w;
}
plot_frame_record without_message(plot_frame_record f) {
  f.message_text.clear();
  return f;
}
analysis_state_record without_answer(analysis_state_record a) {
  a.message_answer = 0;
  return a;
}
program_paths_record without_log_failure(program_paths_record p) {
  p.log_failed = 0;
  return p;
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

kept_session::kept_session(const grv_def& grv, scope what)
    : with_points_(what == scope::whole),
      points_(grv.X.points()),
      slots_(grv.X.slots()),
      sigma_points_(grv.sig.points()),
      sigma_slots_(grv.sig.slots()),
      reflection_size_(grv.hkl.size()),
      counters_(grv.pattern_counters),
      paths_(grv.program_paths),
      status_(grv.file_status),
      codes_record_(grv.format_codes),
      analysis_(grv.analysis_state),
      frame_(grv.plot_frame),
      colours_(grv.main_window),
      options_(grv.plot_options),
      legends_(grv.plot_legends),
      names_(grv.file_names),
      kind_(grv.reflection_state),
      status_items_(grv.status_items),
      edited_(grv.last_edited_files),
      control_(grv.fit_control),
      parameters_(grv.fit_parameters),
      format_dialog_(grv.dialog_memory.format_dialog),
      dialogs_(grv.dialog_memory.kept_dialogs),
      last_dos_command_(grv.dialog_memory.last_dos_command),
      x_multiplier_(grv.dialog_memory.x_multiplier),
      y_multiplier_(grv.dialog_memory.y_multiplier),
      smoothing_passes_(grv.dialog_memory.smoothing_passes),
      cobrante_(grv.dialog_memory.cobrante),
      dicvol_(grv.dialog_memory.dicvol),
      treor_(grv.dialog_memory.treor),
      program_arguments_(grv.dialog_memory.program_arguments),
      folder_changes_(platform::current_folder_changes()) {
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
      // in step with them at the next conversion).
      if (grv.X_raw.points() == points_ && grv.X_raw.slots() == slots_)
        columns_.push_back({3, j, 0, at(n)});
    }
    // The first sig column is also the readers' work column, which any slot's sigmas pass
    // through.
    for (int j = 1; j <= std::min(used_, sigma_slots_); ++j) {
      const int n = j == 1 ? most_points : std::clamp(grv.nombre_de_points[at(j)], 0, points_);
      columns_.push_back({2, j, 0, at(std::min(n, sigma_points_))});
    }
    std::size_t total = 0;
    for (kept_column& column : columns_) {
      column.start = total;
      total += column.count;
    }
    values_.reserve(total);
    for (const kept_column& column : columns_) {
      const std::span<const float> from = (grv.*kPointTables[column.table]).slot(column.slot);
      values_.insert(values_.end(), from.begin(),
                     from.begin() + static_cast<std::ptrdiff_t>(column.count));
    }
  }
  menu_states_ = states_of(grv.menu_items);
  toolbar_states_ = states_of(grv.toolbar_items);
  keep_prefixes(grv, kPerSlotTexts, used_, texts_.values, texts_.sizes);
  keep_prefixes(grv, kPerSlotIntegers, used_, integers_.values, integers_.sizes);
  keep_prefixes(grv, kPerSlotReals, used_, reals_.values, reals_.sizes);
  keep_whole(grv, kFixedTexts, fixed_texts_);
  keep_whole(grv, kFixedIntegers, fixed_integers_);
  keep_whole(grv, kFixedReals, fixed_reals_);
  keep_whole(grv, kLists, lists_);
  // The propagation-vector texts are those of the profile file shown; without one they mean
  // nothing.
  if (grv.reflection_state.prf_loaded != 0) vectors_ = grv.vecteur_k;
  const int reflections = reflections_in_use(grv, used_);
  if (reflections > 0) {
    codes_ = first_entries(grv.codage_reflexion, reflections);
    vk_ = first_entries(grv.indice_Vk, reflections);
    phases_ = first_entries(grv.num_phase, reflections);
    lamdas_ = first_entries(grv.num_lamda, reflections);
    hkl_ = first_entries(grv.hkl, reflections);
  }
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
  if (grv.hkl.size() != reflection_size_) {
    grv.codage_reflexion.resize(reflection_size_);
    grv.indice_Vk.resize(reflection_size_);
    grv.num_phase.resize(reflection_size_);
    grv.num_lamda.resize(reflection_size_);
    grv.hkl.resize(reflection_size_);
  }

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
  if (kind_.prf_loaded != 0) grv.vecteur_k = vectors_;
  put_entries(grv.codage_reflexion, codes_);
  put_entries(grv.indice_Vk, vk_);
  put_entries(grv.num_phase, phases_);
  put_entries(grv.num_lamda, lamdas_);
  put_entries(grv.hkl, hkl_);

  grv.pattern_counters = counters_;
  const int log_failed = grv.program_paths.log_failed;
  grv.program_paths = paths_;
  grv.program_paths.log_failed = log_failed;
  grv.file_status = status_;
  grv.format_codes = codes_record_;
  const int answer = grv.analysis_state.message_answer;
  grv.analysis_state = analysis_;
  grv.analysis_state.message_answer = answer;
  const std::string message_text = std::move(grv.plot_frame.message_text);
  grv.plot_frame = frame_;
  grv.plot_frame.message_text = message_text;
  main_window_record window = colours_;
  window.window = grv.main_window.window;
  window.plot_record = grv.main_window.plot_record;
  window.overlay_record = grv.main_window.overlay_record;
  window.printer_record = grv.main_window.printer_record;
  grv.main_window = window;
  plot_options_record options = options_;
  options.centroid_window = grv.plot_options.centroid_window;
  options.integration_window = grv.plot_options.integration_window;
  options.fit_job_window = grv.plot_options.fit_job_window;
  options.fit_cycle_window = grv.plot_options.fit_cycle_window;
  grv.plot_options = options;
  grv.plot_legends = legends_;
  grv.file_names = names_;
  grv.reflection_state = kind_;
  grv.status_items = status_items_;
  grv.last_edited_files = edited_;
  grv.fit_control = control_;
  grv.fit_parameters = parameters_;
  dialog_memory_record& dialogs = grv.dialog_memory;
  dialogs.format_dialog = format_dialog_;
  dialogs.kept_dialogs = dialogs_;
  dialogs.last_dos_command = last_dos_command_;
  dialogs.x_multiplier = x_multiplier_;
  dialogs.y_multiplier = y_multiplier_;
  dialogs.smoothing_passes = smoothing_passes_;
  dialogs.cobrante = cobrante_;
  dialogs.dicvol = dicvol_;
  dialogs.treor = treor_;
  dialogs.program_arguments = program_arguments_;
  if (!same_current_folder(folder_changes_))
    if (const std::optional<std::string> folder = platform::current_folder_at(folder_changes_))
      platform::set_current_folder(*folder);

  // The menu, the toolbar and the status bar as they were.
  put_states(grv.menu_items, menu_states_);
  put_states(grv.toolbar_items, toolbar_states_);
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
         vectors_ == o.vectors_ && codes_ == o.codes_ && vk_ == o.vk_ && phases_ == o.phases_ &&
         lamdas_ == o.lamdas_ && hkl_ == o.hkl_ && same_values(lists_, o.lists_) &&
         counters_ == o.counters_ &&
         without_log_failure(paths_) == without_log_failure(o.paths_) && status_ == o.status_ &&
         codes_record_ == o.codes_record_ &&
         without_answer(analysis_) == without_answer(o.analysis_) &&
         without_message(frame_) == without_message(o.frame_) &&
         without_handles(colours_) == without_handles(o.colours_) &&
         without_handles(options_) == without_handles(o.options_) && legends_ == o.legends_ &&
         names_ == o.names_ && kind_ == o.kind_ && menu_states_ == o.menu_states_ &&
         toolbar_states_ == o.toolbar_states_ &&
         status_items_ == o.status_items_ && edited_ == o.edited_ && control_ == o.control_ &&
         parameters_ == o.parameters_ && format_dialog_ == o.format_dialog_ &&
         dialogs_ == o.dialogs_ && last_dos_command_ == o.last_dos_command_ &&
         same_value(x_multiplier_, o.x_multiplier_) &&
         same_value(y_multiplier_, o.y_multiplier_) &&
         smoothing_passes_ == o.smoothing_passes_ && cobrante_ == o.cobrante_ &&
         dicvol_ == o.dicvol_ && treor_ == o.treor_ && program_arguments_ == o.program_arguments_ &&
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
      !same_whole(kLists, lists_, same_value) ||
      (kind_.prf_loaded != 0 && grv.vecteur_k != vectors_))
    return false;
  const auto same_entries = [](const auto& kept, const auto& array) {
    return std::equal(kept.begin(), kept.end(), array.begin(),
                      array.begin() + static_cast<std::ptrdiff_t>(kept.size()));
  };
  const int reflections = reflections_in_use(grv, used_);
  if (reflections != (codes_.empty() ? 0 : static_cast<int>(codes_.size()) - 1) ||
      !same_entries(codes_, grv.codage_reflexion) || !same_entries(vk_, grv.indice_Vk) ||
      !same_entries(phases_, grv.num_phase) || !same_entries(lamdas_, grv.num_lamda) ||
      !same_entries(hkl_, grv.hkl))
    return false;
  if (picture_ && (!platform::window_is_open(grv.main_window.window) ||
                   platform::display_list(grv.main_window.window) != *picture_ ||
                   platform::mouse_mask(grv.main_window.window) != mouse_events_))
    return false;
  const dialog_memory_record& d = grv.dialog_memory;
  return same_current_folder(folder_changes_) && counters_ == grv.pattern_counters &&
         without_log_failure(paths_) == without_log_failure(grv.program_paths) &&
         status_ == grv.file_status && codes_record_ == grv.format_codes &&
         without_answer(analysis_) == without_answer(grv.analysis_state) &&
         without_message(frame_) == without_message(grv.plot_frame) &&
         without_handles(colours_) == without_handles(grv.main_window) &&
         without_handles(options_) == without_handles(grv.plot_options) &&
         legends_ == grv.plot_legends && names_ == grv.file_names &&
         kind_ == grv.reflection_state && menu_states_ == states_of(grv.menu_items) &&
         toolbar_states_ == states_of(grv.toolbar_items) && status_items_ == grv.status_items &&
         edited_ == grv.last_edited_files && control_ == grv.fit_control &&
         parameters_ == grv.fit_parameters && format_dialog_ == d.format_dialog &&
         dialogs_ == d.kept_dialogs && last_dos_command_ == d.last_dos_command &&
         same_value(x_multiplier_, d.x_multiplier) && same_value(y_multiplier_, d.y_multiplier) &&
         smoothing_passes_ == d.smoothing_passes && cobrante_ == d.cobrante &&
         dicvol_ == d.dicvol && treor_ == d.treor && program_arguments_ == d.program_arguments;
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

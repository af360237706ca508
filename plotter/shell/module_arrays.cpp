/*
 * Sizes the shared state's module arrays from the capacities in program_paths and from fixed
 * counts, and frees them again. Every array gets one more element than its count, leaving room for
 * indices 1 to count. Each allocation catches bad_alloc and length_error and passes the array's
 * name to report_allocation_failure, which frees everything before stopping the program. The
 * reflection arrays have their own public entry, so they can be allocated again on their own.
 */
#include "plotter/shell/module_arrays.h"

#include <new>

#include "platform/fatal.h"

namespace plotter::shell {

namespace {

template <class T>
void allocate(grv_def& grv, std::vector<T>& array, int size, const char* name) {
  try {
    // assign replaces any old content with size + 1 copies of T{} (zero for numbers, empty for
    // strings); for example, a Max_Patterns of 10 gives 11 entries. A count too large for a vector
    // throws length_error, which is caught below like bad_alloc.
    array.assign(static_cast<std::size_t>(size) + 1, T{});
  } catch (const std::bad_alloc&) {
    report_allocation_failure(grv, name);
  } catch (const std::length_error&) {
    report_allocation_failure(grv, name);
  }
}

template <class T>
void allocate(grv_def& grv, point_table<T>& array, int points, int slots, const char* name) {
  try {
    // The point_table's own allocate decides the layout; here only its bad_alloc and length_error
    // are turned into a report.
    array.allocate(points, slots);
  } catch (const std::bad_alloc&) {
    report_allocation_failure(grv, name);
  } catch (const std::length_error&) {
    report_allocation_failure(grv, name);
  }
}

template <class T>
void release(std::vector<T>& array) {
  // Assigning a new empty vector frees the storage, whereas clear() would keep the capacity.
  array = std::vector<T>();
}

}  // namespace

void allocate_arrays(grv_def& grv) {
  // P and N are read once: the per-pattern arrays use P, and the point tables use N points over P
  // slots.
  const int P = grv.program_paths.Max_Patterns;
  const int N = grv.program_paths.Max_Points;
  allocate(grv, grv.Nom_fichier, P, "Nom_fichier");
  allocate(grv, grv.Titre_fichier, P, "Titre_fichier");
  // File_extension and File_type are sized by the fixed kFormatCount, not by P.
  allocate(grv, grv.File_extension, kFormatCount, "File_extension");
  allocate(grv, grv.File_type, kFormatCount, "File_type");
  allocate(grv, grv.Format_fichier, P, "Format_fichier");
  allocate(grv, grv.Instrm_fichier, P, "Instrm_fichier");
  allocate(grv, grv.nombre_de_points, P, "nombre_de_points");
  allocate(grv, grv.X, N, P, "X");
  allocate(grv, grv.X_raw, N, P, "X_raw");
  allocate(grv, grv.Y, N, P, "Y");
  // Asks for P slots when sigma_arrays is nonzero and for 1 slot otherwise, so with P 10 sig gets
  // 10 slots or 1.
  allocate(grv, grv.sig, N, grv.format_codes.sigma_arrays != 0 ? P : 1, "sig");
  allocate(grv, grv.sigma_pat, P, "sigma_pat");
  allocate(grv, grv.Xmin, P, "Xmin");
  allocate(grv, grv.Xmax, P, "Xmax");
  allocate(grv, grv.Ymin, P, "Ymin");
  allocate(grv, grv.Ymax, P, "Ymax");
  allocate(grv, grv.Diffractometer, P, "Diffractometer");
  allocate(grv, grv.Moniteur, P, "Moniteur");
  allocate(grv, grv.longueur_onde, P, "longueur_onde");
  allocate(grv, grv.p1, P, "p1");
  allocate(grv, grv.search_pattern, P, "search_pattern");
  allocate(grv, grv.slot_origin, P, "slot_origin");
  allocate(grv, grv.loaded_from, P, "loaded_from");
  allocate(grv, grv.pattern_color, P, "pattern_color");
  allocate(grv, grv.marker_type, P, "marker_type");
  allocate(grv, grv.marker_size, P, "marker_size");
  allocate(grv, grv.pattern_style, P, "pattern_style");
  allocate(grv, grv.pattern_pen_width, P, "pattern_pen_width");
  allocate(grv, grv.grv_pattern_color, P, "grv_pattern_color");
  allocate(grv, grv.grv_marker_type, P, "grv_marker_type");
  allocate(grv, grv.grv_marker_size, P, "grv_marker_size");
  allocate(grv, grv.grv_pattern_style, P, "grv_pattern_style");
  allocate(grv, grv.grv_pattern_pen_width, P, "grv_pattern_pen_width");
  // The PRF and TVX style arrays use the fixed kPrfCurves and kTvxCurves counts and do not grow
  // with P.
  allocate(grv, grv.PRF_pattern_color, kPrfCurves, "PRF_pattern_color");
  allocate(grv, grv.PRF_marker_type, kPrfCurves, "PRF_marker_type");
  allocate(grv, grv.PRF_marker_size, kPrfCurves, "PRF_marker_size");
  allocate(grv, grv.PRF_pattern_style, kPrfCurves, "PRF_pattern_style");
  allocate(grv, grv.PRF_pattern_pen_width, kPrfCurves, "PRF_pattern_pen_width");
  allocate(grv, grv.grv_PRF_pattern_color, kPrfCurves, "grv_PRF_pattern_color");
  allocate(grv, grv.grv_PRF_marker_type, kPrfCurves, "grv_PRF_marker_type");
  allocate(grv, grv.grv_PRF_marker_size, kPrfCurves, "grv_PRF_marker_size");
  allocate(grv, grv.grv_PRF_pattern_style, kPrfCurves, "grv_PRF_pattern_style");
  allocate(grv, grv.grv_PRF_pattern_pen_width, kPrfCurves, "grv_PRF_pattern_pen_width");
  allocate(grv, grv.TVX_pattern_color, kTvxCurves, "TVX_pattern_color");
  allocate(grv, grv.TVX_marker_type, kTvxCurves, "TVX_marker_type");
  allocate(grv, grv.TVX_marker_size, kTvxCurves, "TVX_marker_size");
  allocate(grv, grv.TVX_pattern_style, kTvxCurves, "TVX_pattern_style");
  allocate(grv, grv.TVX_pattern_pen_width, kTvxCurves, "TVX_pattern_pen_width");
  allocate(grv, grv.grv_TVX_pattern_color, kTvxCurves, "grv_TVX_pattern_color");
  allocate(grv, grv.grv_TVX_marker_type, kTvxCurves, "grv_TVX_marker_type");
  allocate(grv, grv.grv_TVX_marker_size, kTvxCurves, "grv_TVX_marker_size");
  allocate(grv, grv.grv_TVX_pattern_style, kTvxCurves, "grv_TVX_pattern_style");
  allocate(grv, grv.grv_TVX_pattern_pen_width, kTvxCurves, "grv_TVX_pattern_pen_width");
  allocate(grv, grv.trace_pattern, P, "trace_pattern");
  allocate(grv, grv.trace_section, kSectionCount, "trace_section");
  // The reflection arrays use Max_Refl instead of P or N, through the same entry that allocates
  // them on their own.
  allocate_reflection_arrays(grv);
  allocate(grv, grv.angle_min_zone_exclue, kMaxExcludedRegions, "angle_min_zone_exclue");
  allocate(grv, grv.angle_max_zone_exclue, kMaxExcludedRegions, "angle_max_zone_exclue");
  allocate(grv, grv.vecteur_k, kMaxVectorPhases, "vecteur_k");
  // Each of the kMaxVectorPhases + 1 phase entries, index 0 included, gets kMaxVectorsPerPhase + 1
  // strings; a failure here also reports the name vecteur_k.
  for (std::vector<std::string>& phase : grv.vecteur_k)
    allocate(grv, phase, kMaxVectorsPerPhase, "vecteur_k");
  allocate(grv, grv.version, kProgramSlots, "version");
  allocate(grv, grv.nb_dos_arg, kProgramSlots, "nb_dos_arg");
  allocate(grv, grv.veltrane_progr, kUserPrograms, "veltrane_progr");
  allocate(grv, grv.user_prog_name, kUserPrograms, "user_prog_name");
  allocate(grv, grv.user_progr, kUserPrograms, "user_progr");
  allocate(grv, grv.user_progr_help, kUserPrograms, "user_progr_help");
}

void allocate_reflection_arrays(grv_def& grv) {
  // Arrays that already hold reflections are replaced and their old entries lost; a Max_Refl of
  // 500 gives 501 entries in each.
  const int R = grv.program_paths.Max_Refl;
  allocate(grv, grv.codage_reflexion, R, "codage_reflexion");
  allocate(grv, grv.indice_Vk, R, "indice_Vk");
  allocate(grv, grv.num_phase, R, "num_phase");
  allocate(grv, grv.hkl, R, "hkl");
  allocate(grv, grv.num_lamda, R, "num_lamda");
}

void release_arrays(grv_def& grv) {
  release(grv.Nom_fichier);
  release(grv.Titre_fichier);
  release(grv.File_extension);
  release(grv.File_type);
  release(grv.Format_fichier);
  release(grv.Instrm_fichier);
  release(grv.nombre_de_points);
  // The three point tables are released through their own member, not through the vector helper.
  grv.X.release();
  grv.X_raw.release();
  grv.Y.release();
  grv.sig.release();
  release(grv.sigma_pat);
  release(grv.Xmin);
  release(grv.Xmax);
  release(grv.Ymin);
  release(grv.Ymax);
  release(grv.Diffractometer);
  release(grv.Moniteur);
  release(grv.longueur_onde);
  release(grv.p1);
  release(grv.search_pattern);
  release(grv.slot_origin);
  release(grv.loaded_from);
  release(grv.pattern_color);
  release(grv.marker_type);
  release(grv.marker_size);
  release(grv.pattern_style);
  release(grv.pattern_pen_width);
  release(grv.grv_pattern_color);
  release(grv.grv_marker_type);
  release(grv.grv_marker_size);
  release(grv.grv_pattern_style);
  release(grv.grv_pattern_pen_width);
  release(grv.PRF_pattern_color);
  release(grv.PRF_marker_type);
  release(grv.PRF_marker_size);
  release(grv.PRF_pattern_style);
  release(grv.PRF_pattern_pen_width);
  release(grv.grv_PRF_pattern_color);
  release(grv.grv_PRF_marker_type);
  release(grv.grv_PRF_marker_size);
  release(grv.grv_PRF_pattern_style);
  release(grv.grv_PRF_pattern_pen_width);
  release(grv.TVX_pattern_color);
  release(grv.TVX_marker_type);
  release(grv.TVX_marker_size);
  release(grv.TVX_pattern_style);
  release(grv.TVX_pattern_pen_width);
  release(grv.grv_TVX_pattern_color);
  release(grv.grv_TVX_marker_type);
  release(grv.grv_TVX_marker_size);
  release(grv.grv_TVX_pattern_style);
  release(grv.grv_TVX_pattern_pen_width);
  release(grv.trace_pattern);
  release(grv.trace_section);
  release(grv.codage_reflexion);
  release(grv.indice_Vk);
  release(grv.num_phase);
  release(grv.hkl);
  release(grv.num_lamda);
  release(grv.angle_min_zone_exclue);
  release(grv.angle_max_zone_exclue);
  release(grv.vecteur_k);
  release(grv.version);
  release(grv.nb_dos_arg);
  release(grv.veltrane_progr);
  release(grv.user_prog_name);
  release(grv.user_progr);
  release(grv.user_progr_help);
  // allocate_arrays does not create these six lists; releasing one that was never allocated leaves
  // an empty vector.
  release(grv.peak_position);
  release(grv.peak_intensity);
  release(grv.peak_background);
  release(grv.fit_peak_intensity);
  release(grv.fit_peak_fwhm);
  release(grv.fit_peak_eta);
}

void report_allocation_failure(grv_def& grv, const std::string& name) {
  // Everything is freed before the stop message; arrays not yet allocated are already empty and
  // stay so.
  release_arrays(grv);
  platform::fatal_stop("not enough memory for the array " + name);
}

void allocate_list(std::vector<float>& list, int n) {
  // Zero and negative n both release the list; an n of 5 gives six zeros, indices 0 to 5.
  if (n <= 0)
    list = std::vector<float>();
  else
    list.assign(static_cast<std::size_t>(n) + 1, 0.0f);
}

}  // namespace plotter::shell

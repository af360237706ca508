// The reflection table of a pattern (see reflection_table.h).
#include "refine/records/reflection_table.h"

namespace refine::records {

reflection_table::reflection_table()
    : reflection_code(IRS),
      reflection_peak(IRS),
      reflection_hwg(IRS),
      reflection_hwl(IRS),
      reflection_eta(IRS),
      reflection_f2(IRS),
      reflection_po_factor(IRS),
      reflection_kvector(IRS),
      reflection_multiplicity(IRS),
      reflection_instrumental_hg2(IRS),
      reflection_instrumental_hl(IRS),
      reflection_file_value(IRS),
      reflection_iobs(IRS),
      reflection_sigma(IRS),
      reflection_integrated_data(IRS),
      integrated_value(IRS),
      integrated_sigma(IRS),
      reflection_magnetic_f2(IRS) {}

int pack_reflection_code(int h, int k, int l, int phase, int wavelength) {
  const unsigned code = (static_cast<unsigned>(8 * phase + wavelength) << 24) |
                        (static_cast<unsigned>(h + 128) << 16) |
                        (static_cast<unsigned>(k + 128) << 8) | static_cast<unsigned>(l + 128);
  return static_cast<int>(code);
}

reflection_code_fields unpack_reflection_code(int code) {
  const unsigned bits = static_cast<unsigned>(code);
  reflection_code_fields f;
  f.l = static_cast<int>(bits & 0xffu) - 128;
  f.k = static_cast<int>((bits >> 8) & 0xffu) - 128;
  f.h = static_cast<int>((bits >> 16) & 0xffu) - 128;
  const int top = static_cast<int>(bits >> 24);
  f.phase = top / 8;
  f.wavelength = top % 8;
  return f;
}

int reflection_block_start(std::span<const int> reflection_count, int phase) {
  int start = 0;
  for (int q = 1; q < phase; ++q) start += reflection_count[q - 1];
  return start;
}

}  // namespace refine::records

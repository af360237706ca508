// The reflection table of a pattern (see reflection_table.h).
#include "refine/records/reflection_table.h"

namespace refine::records {

namespace {

// One block for all the columns of a table: 17 columns of 4 bytes and the peak column of 12.
std::shared_ptr<zeroed_block> table_block() {
  // Each of the 17 four-byte columns gets the room zeroed_block::room_for gives for IRS entries;
  // the peak column's IRS entries of three floats get their own room at the end.
  const std::size_t column = zeroed_block::room_for(IRS * 4);
  return std::make_shared<zeroed_block>(17 * column + zeroed_block::room_for(IRS * 12));
}

}  // namespace

reflection_table::reflection_table() {
  const std::shared_ptr<zeroed_block> block = table_block();
  // Every column is made over the same block, so the table makes one allocation for all 18
  // columns.
  reflection_code = make_zeroed_column<int>(IRS, block);
  reflection_peak = make_zeroed_column<std::array<float, 3>>(IRS, block);
  for (auto* column : {&reflection_hwg, &reflection_hwl, &reflection_eta, &reflection_f2,
                       &reflection_po_factor, &reflection_instrumental_hg2,
                       &reflection_instrumental_hl, &reflection_file_value, &reflection_iobs,
                       &reflection_sigma, &integrated_value, &integrated_sigma,
                       &reflection_magnetic_f2})
    *column = make_zeroed_column<float>(IRS, block);
  for (auto* column : {&reflection_kvector, &reflection_multiplicity, &reflection_integrated_data})
    *column = make_zeroed_column<int>(IRS, block);
}

int pack_reflection_code(int h, int k, int l, int phase, int wavelength) {
  // Example: h 1, k -2, l 0, phase 1, wavelength 1 gives bytes 0x09, 0x81, 0x7E, 0x80. A top byte
  // of 128 or more (phase 16 up) makes the int negative.
  const unsigned code = (static_cast<unsigned>(8 * phase + wavelength) << 24) |
                        (static_cast<unsigned>(h + 128) << 16) |
                        (static_cast<unsigned>(k + 128) << 8) | static_cast<unsigned>(l + 128);
  return static_cast<int>(code);
}

reflection_code_fields unpack_reflection_code(int code) {
  // Reading through unsigned keeps the shifts right for codes whose int is negative.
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
  // Example: counts {5, 7, 3} and phase 3 give 5 + 7 = 12; phase 1 gives 0 and reads no count.
  for (int q = 1; q < phase; ++q) start += reflection_count[q - 1];
  return start;
}

}  // namespace refine::records

// The derivative columns of the reflections that can reach the point being computed: reflection k
// keeps its column in slot (k mod NOV) + 1, overwritten NOV reflections later.
#pragma once

#include <array>
#include <vector>

#include "refine/job/capacities.h"

namespace refine {

struct overlap_slot {
  std::array<float, MSZ + 1> column{};  // by refined-parameter number, entry 0 unused
  float companion = 0.0f;               // tan(theta) or E0 of the reflection; unused for TOF
};

struct overlap_store_record {
  std::vector<overlap_slot> slots = std::vector<overlap_slot>(NOV + 1);  // slots 1..NOV

  overlap_slot& slot_of(int reflection) { return slots[reflection % NOV + 1]; }
  const overlap_slot& slot_of(int reflection) const { return slots[reflection % NOV + 1]; }
};

}  // namespace refine

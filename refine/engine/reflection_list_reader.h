// Reading a phase's reflection-list file (".hkl"): the record layout chosen by the phase's
// reflection option, propagation vectors and Sol flag. read_reflection_list itself is declared
// with generation in reflection_generation.h.
#pragma once

namespace refine::engine {

// Items of one reflection record after h, k, l: the propagation-vector index (when the phase
// has vectors), the multiplicity, then `reals` real values.
struct reflection_record_layout {
  bool has_kvector = false;
  int reals = 0;
};

// The layout for Irf 1 (with Sol 1 one real, else none), 2 (one real) and 3 (two reals); false
// for any other Irf, for which no layout is defined.
bool select_record_layout(int irf, int nvk, int sol, reflection_record_layout& layout);

}  // namespace refine::engine

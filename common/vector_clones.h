// Hot loops built for several instruction sets at once: the program picks the widest vector unit
// of the processor it runs on (AVX-512, AVX2, or the baseline SSE2) when it starts. The
// arithmetic of each clone is the same element by element (no reassociation, no contraction
// into fused multiply-adds), so every clone gives the same numbers.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define SUITE_VECTOR_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define SUITE_VECTOR_CLONES
#endif

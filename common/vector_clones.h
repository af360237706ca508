// Hot loops built for several instruction sets at once: the program picks the widest vector unit
// of the processor it runs on (AVX-512, AVX2, or the baseline SSE2) when it starts. The compiler
// does not reassociate, so in a file built with -ffp-contract=off (no fused multiply-adds) every
// clone gives the same numbers; elsewhere the clones with fused multiply-adds may differ from
// the baseline in the last bit.
#pragma once

// A ThreadSanitizer build takes the baseline: its run-time is not ready when the clones'
// resolvers run.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define SUITE_VECTOR_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
// Loops of single-precision entries that gain from AVX2 alone.
#define SUITE_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SUITE_VECTOR_CLONES
#define SUITE_AVX2_CLONES
#endif

// KelClones.h -- KEL_AVX2_CLONES compiles a hot loop twice, for AVX2 and for the baseline, and the
// loader picks the one the processor runs.  -ffp-contract=off keeps FMA out, so both clones do the
// same IEEE operations and give the same bits.  KEL_NO_TRAPPING_MATH lets one loop ignore the
// floating-point exception flags (no value depends on them).  GCC only: clang clones no function
// templates and ignores optimize attributes, so under clang (the fuzzer's build) both are empty and
// the baseline code is used.
#pragma once
#if defined(__GNUC__) && !defined(__clang__)
#define KEL_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#define KEL_NO_TRAPPING_MATH __attribute__((optimize("no-trapping-math")))
#else
#define KEL_AVX2_CLONES
#define KEL_NO_TRAPPING_MATH
#endif

// What the processor offers beyond the baseline the program is built for.
// The per-vertex loops have a wide form for processors with AVX2 and fused
// multiply-add instructions; every value they compute is bit for bit what the
// portable form computes, so the choice changes speed only.
#pragma once

// ThreadSanitizer instruments the functions that pick a copy, which run
// before its runtime is ready; under it only the baseline copy is built.
#if defined(__SANITIZE_THREAD__)
#define OMBIX_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OMBIX_NO_CLONES 1
#endif
#endif

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define OMBIX_X86_WIDE 1
// On a function of one file (static or in an unnamed namespace, since
// compilers differ in how copies are named across files): one copy that uses
// the processor's FMA instructions and one for the baseline, picked once when
// the program loads. std::fma then is one
// instruction where the processor has it and the library's exact routine
// where it has not: the same result either way.
#if defined(OMBIX_NO_CLONES)
#define OMBIX_FMA_CLONES
#else
#define OMBIX_FMA_CLONES __attribute__((target_clones("fma", "default")))
#endif
#else
#define OMBIX_X86_WIDE 0
#define OMBIX_FMA_CLONES
#endif

// The same with an AVX2 copy beside the baseline one.
#if OMBIX_X86_WIDE && !defined(OMBIX_NO_CLONES)
#define OMBIX_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define OMBIX_AVX2_CLONES
#endif

// True when the wide (AVX2 + FMA) loops may run on this processor.
inline bool cpu_has_avx2_fma() {
#if OMBIX_X86_WIDE
    static const bool present = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return present;
#else
    return false;
#endif
}

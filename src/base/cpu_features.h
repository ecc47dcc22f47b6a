// The one choice between the portable and the wide forms of the hot loops.
//
// The per-vertex loops, the backgrounds and the polygon passes have a wide
// form: on x86 one built for AVX2 and fused multiply-add instructions, taken
// when use_wide_paths() finds the processor has both (the only check of the
// processor in the program); in WebAssembly the whole build uses SIMD128
// unless it is built portable. Every value a wide form computes is bit for bit
// what the portable form computes, so the choice changes speed only.
//
// Built with OMBIX_PORTABLE defined (CMake: -DOMBIX_PORTABLE=ON, in the native
// and the web build), no wide form is compiled and the portable code runs
// everywhere.
#pragma once

#if defined(OMBIX_PORTABLE) && OMBIX_PORTABLE
#define OMBIX_X86_WIDE 0
#define OMBIX_WASM_WIDE 0
#elif (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define OMBIX_X86_WIDE 1
#define OMBIX_WASM_WIDE 0
#elif defined(__wasm_simd128__)
#define OMBIX_X86_WIDE 0
#define OMBIX_WASM_WIDE 1
#else
#define OMBIX_X86_WIDE 0
#define OMBIX_WASM_WIDE 0
#endif
// Whether the build has a wide form at all.
#define OMBIX_WIDE (OMBIX_X86_WIDE || OMBIX_WASM_WIDE)

// A function of a wide form: on x86 its body, and the inline functions it
// calls, compiled for AVX2 and FMA; in WebAssembly the whole build has SIMD.
#if OMBIX_X86_WIDE
#define OMBIX_WIDE_TARGET __attribute__((target("avx2,fma")))
#elif OMBIX_WASM_WIDE
#define OMBIX_WIDE_TARGET
#endif

// True when the wide forms run: the processor has AVX2 and FMA and the build
// has the wide forms. The answer is found once.
inline bool use_wide_paths() {
#if OMBIX_X86_WIDE
    static const bool present = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return present;
#else
    return OMBIX_WASM_WIDE;
#endif
}

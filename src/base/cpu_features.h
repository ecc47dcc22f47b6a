// The one choice between the portable and the wide forms of the hot loops.
//
// The per-vertex loops, the backgrounds and the polygon passes have a wide
// form: on x86 one built for AVX2 and fused multiply-add instructions, taken
// when the processor has both; in WebAssembly the whole build uses SIMD128
// unless it is built portable. On x86 the blur has also a widest form, built
// for AVX-512 with its byte instructions (AVX512BW, AVX512VBMI), taken when the
// processor has those as well. wide_level() finds the level once (the only
// check of the processor in the program). Every value a wide form computes is
// bit for bit what the portable form computes, so the choice changes speed
// only.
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

// The widest forms: the wide ones' instructions and AVX-512's byte
// instructions (and the masked loads and stores they bring).
#if OMBIX_X86_WIDE
#define OMBIX_WIDEST_TARGET __attribute__((target("avx2,fma,avx512f,avx512bw,avx512vbmi")))
#endif

// The forms that run, in the order each includes the one before: a loop with
// no form of a level runs its form of the level below.
enum class WideLevel { portable, wide, widest };

// The level the processor and the build allow, found once. The library's
// check of an AVX-512 feature also asks whether the system saves the AVX-512
// registers.
inline WideLevel wide_level() {
#if OMBIX_X86_WIDE
    static const WideLevel level = [] {
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return WideLevel::portable;
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vbmi"))
            return WideLevel::widest;
        return WideLevel::wide;
    }();
    return level;
#else
    return OMBIX_WASM_WIDE ? WideLevel::wide : WideLevel::portable;
#endif
}

// True when the wide forms run: the processor has AVX2 and FMA (or the build
// is WebAssembly SIMD) and the build has the wide forms.
inline bool use_wide_paths() { return wide_level() >= WideLevel::wide; }
// True when the widest forms run as well (x86 with AVX-512's byte instructions).
inline bool use_widest_paths() { return wide_level() == WideLevel::widest; }

// WebAssembly has no fused multiply-add instruction: the link (wasm-ld
// --wrap=fma, --wrap=fmaf) sends every call of the C library's fma and fmaf
// here. For doubles the C library's own exact emulation stays the fallback
// for the extreme operands; the float form is exact for every operand.
#include "fused_multiply_add.h"

extern "C" double __real_fma(double a, double b, double c);

// The fallback is a direct call: a call through a pointer would count, for
// Asyncify, as one that might suspend, and every caller of fma (the dots,
// the rotation) would be instrumented for it.
extern "C" double __wrap_fma(double a, double b, double c) {
    double result;
    return fused_multiply_add(a, b, c, result) ? result : __real_fma(a, b, c);
}

extern "C" float __wrap_fmaf(float a, float b, float c) { return fused_multiply_add(a, b, c); }

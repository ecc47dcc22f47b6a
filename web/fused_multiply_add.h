// A fused multiply-add for a machine without the instruction (WebAssembly):
// a * b + c rounded once, to the nearest double (ties to even), exactly as
// std::fma. The C library's own emulation works in integers and is slow; this
// one works with error-free transformations of doubles (Dekker's product,
// Knuth's sum) and one addition rounded to odd, which makes the final
// rounding the correct one (Boldo and Melquiond, "Emulation of FMA and
// correctly rounded sums: proved algorithms using rounding to odd", 2008).
// The build links it in place of fma (wasm-ld --wrap=fma), and the float
// form below in place of fmaf, whose library form in Emscripten (made for a
// machine where it can switch the rounding direction) rounds some half-way
// cases the wrong way.
#pragma once

// a * b + c rounded once, into result. False (result untouched) for
// operands whose intermediate results could overflow or fall below the
// normal range, and for infinities and NaNs: the caller then uses the C
// library's exact fma, which such operands reach rarely.
bool fused_multiply_add(double a, double b, double c, double& result);

// a * b + c for floats, rounded once to the nearest float (ties to even), for
// every operand: bit for bit std::fma on floats. Double arithmetic where it is
// exact, and a rounding to odd where the double sum sits half-way between two
// floats or below their normal range.
float fused_multiply_add(float a, float b, float c);

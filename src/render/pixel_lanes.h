// Pixels 32 at a time as generic vectors: on x86-64 the compiler makes SSE2
// (or, in the wide copy of a function, AVX2) instructions of them, elsewhere
// (WebAssembly) whatever the target offers, down to plain integer code. The
// lanes are split into even and odd bytes of 16-bit lanes, which assumes a
// little-endian machine.
#pragma once
#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the pixel lanes take the low byte of a 16-bit lane first");

namespace lanes {

constexpr int pixel_lanes = 32;
typedef uint8_t Bytes __attribute__((vector_size(pixel_lanes)));
typedef uint16_t Words __attribute__((vector_size(pixel_lanes)));

// Loads, stores and the step below, through references: vectors of this
// size are never passed by value, which would pass them differently with and
// without AVX.
inline void load(Bytes& v, const uint8_t* p) { std::memcpy(&v, p, sizeof v); }
inline void load(Words& v, const uint8_t* p) { std::memcpy(&v, p, sizeof v); }
inline void store(uint8_t* p, const Bytes& v) { std::memcpy(p, &v, sizeof v); }
inline void store(uint8_t* p, const Words& v) { std::memcpy(p, &v, sizeof v); }

// v - 1 where v is not 0, else 0: v | -v has its top bit set exactly where v
// is not 0. (Written with a comparison, v != 0, GCC works a vector wider than
// the target's registers out one lane at a time: 32 bytes with SSE2, which
// made the portable blur 30 times a memcpy.)
inline void less_one_to_zero(Bytes& v) { v -= (v | (Bytes{} - v)) >> 7; }
inline void less_one_to_zero(Words& v) { v -= (v | (Words{} - v)) >> 15; }

}  // namespace lanes


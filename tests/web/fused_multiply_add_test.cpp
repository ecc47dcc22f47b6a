// The page's fused multiply-add gives std::fma's result, bit for bit: the
// frames depend on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "fused_multiply_add.h"

namespace {

// As the page computes it: the emulation, or the exact fma where it declines.
int fallbacks = 0;
double page_fma(double a, double b, double c) {
    double result;
    if (fused_multiply_add(a, b, c, result)) return result;
    ++fallbacks;
    return std::fma(a, b, c);
}

uint64_t bits_of(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

double from_bits(uint64_t u) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Bitwise equality (NaNs only as NaNs).
::testing::AssertionResult same_as_fma(double a, double b, double c) {
    const double expected = std::fma(a, b, c);
    const double actual = page_fma(a, b, c);
    if (std::isnan(expected) ? std::isnan(actual) : bits_of(actual) == bits_of(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "fma(" << a << ", " << b << ", " << c << ") = " << expected
                                         << ", got " << actual;
}

// A double with a random significand and sign, exponent in [low, high].
double random_double(std::mt19937_64& random, int low, int high) {
    std::uniform_int_distribution<int> exponent(low, high);
    const uint64_t significand = random() & ((uint64_t{1} << 52) - 1);
    const uint64_t sign = random() & 1;
    return from_bits(sign << 63 | static_cast<uint64_t>(exponent(random) + 1023) << 52 | significand);
}

TEST(FusedMultiplyAdd, RandomOperandsOfEveryScale) {
    std::mt19937_64 random(20240613);
    fallbacks = 0;
    for (int i = 0; i < 2000000; ++i) {
        const double a = random_double(random, -60, 60);
        const double b = random_double(random, -60, 60);
        const double c = random_double(random, -130, 130);
        ASSERT_TRUE(same_as_fma(a, b, c));
    }
    EXPECT_EQ(fallbacks, 0) << "moderate operands take the fast way";
}

// Addends close to minus the product: heavy cancellation, the rounding
// decided far below the product's last bit.
TEST(FusedMultiplyAdd, CancellationAndTies) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000000; ++i) {
        const double a = random_double(random, -30, 30);
        const double b = random_double(random, -30, 30);
        const double p = a * b;
        const int64_t nudge = static_cast<int64_t>(random() % 9) - 4;
        const double near = from_bits(bits_of(p) + static_cast<uint64_t>(nudge));
        ASSERT_TRUE(same_as_fma(a, b, -near));
        // An addend one ulp of the product away, halved: sums at or beside
        // the half-way points between doubles.
        const double half_ulp = std::ldexp(1.0, std::ilogb(p) - 53);
        ASSERT_TRUE(same_as_fma(a, b, half_ulp));
        ASSERT_TRUE(same_as_fma(a, b, -half_ulp));
        ASSERT_TRUE(same_as_fma(a, b, std::ldexp(1.0, std::ilogb(p) - 80)));
        // Short significands: exact products, ties that only a single
        // rounding breaks the right way.
        const double s = std::ldexp(static_cast<double>(random() % (1u << 27) | 1), -27);
        const double t = std::ldexp(static_cast<double>(random() % (1u << 27) | 1), static_cast<int>(random() % 20));
        ASSERT_TRUE(same_as_fma(s, t, std::ldexp(1.0, std::ilogb(s * t) + 1)));
        ASSERT_TRUE(same_as_fma(s, t, -std::ldexp(1.0, std::ilogb(s * t) - 2)));
    }
}

// Factors a hair above or below a power of two (products with a tail far
// below their last bit) and an addend a few powers of two larger: sums that
// sit on a half-way point between doubles but for that tail, which only a
// single rounding keeps.
TEST(FusedMultiplyAdd, TailsBelowHalfWayPoints) {
    std::mt19937_64 random(5);
    for (int i = 0; i < 2000000; ++i) {
        const int ea = static_cast<int>(random() % 41) - 20;
        const int eb = static_cast<int>(random() % 41) - 20;
        const double a = std::ldexp(1.0 + std::ldexp(static_cast<double>(random() % 8 + 1), -52), ea);
        const double b = std::ldexp((random() & 1) ? 1.0 + std::ldexp(static_cast<double>(random() % 8 + 1), -52)
                                                   : 1.0 - std::ldexp(static_cast<double>(random() % 8 + 1), -53),
                                    eb);
        const double sign = (random() & 1) ? 1.0 : -1.0;
        const double c = sign * std::ldexp(static_cast<double>(random() % 15 + 1), ea + eb + static_cast<int>(random() % 6));
        ASSERT_TRUE(same_as_fma(a, b, c));
    }
}

// What the renderer does with it: a fraction of a step, and the step.
TEST(FusedMultiplyAdd, DotSteps) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 1000000; ++i) {
        const double step = static_cast<double>(random() % 70000000 + 1);
        const double fraction = static_cast<double>(random() % 100000) / 100000.0 - 0.5;
        ASSERT_TRUE(same_as_fma(-fraction, step, step));
        ASSERT_TRUE(same_as_fma(fraction * 1e-7, step, -step));
    }
}

TEST(FusedMultiplyAdd, ZerosInfinitiesNaNsAndTheEdgesOfTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double least = std::numeric_limits<double>::min();
    const double most = std::numeric_limits<double>::max();
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 3.0, 1e-300, -1e300, least, -least, tiny, -tiny,
                             most, -most, inf, -inf, nan, std::ldexp(1.0, 399), std::ldexp(1.0, -399),
                             std::ldexp(1.0, 400), std::ldexp(1.0, -400), 1.0 + std::ldexp(1.0, -52)};
    for (double a : values) {
        for (double b : values) {
            for (double c : values) ASSERT_TRUE(same_as_fma(a, b, c));
        }
    }
    // Products that overflow and underflow.
    EXPECT_TRUE(same_as_fma(1e200, 1e200, -1e300));
    EXPECT_TRUE(same_as_fma(1e-200, 1e-200, 1e-310));
    EXPECT_TRUE(same_as_fma(std::ldexp(1.0, -537), std::ldexp(1.0, -537), -std::ldexp(1.0, -1074)));
}

// The float form against std::fma on floats, bit for bit (NaNs as NaNs).
uint32_t float_bits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

::testing::AssertionResult float_same_as_fma(float a, float b, float c) {
    const float expected = std::fma(a, b, c);
    const float actual = fused_multiply_add(a, b, c);
    if (std::isnan(expected) ? std::isnan(actual) : float_bits(actual) == float_bits(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "fmaf(" << a << ", " << b << ", " << c
                                         << ") = " << expected << ", got " << actual;
}

float random_float(std::mt19937_64& random, int low, int high) {
    std::uniform_int_distribution<int> exponent(low, high);
    const uint32_t significand = static_cast<uint32_t>(random()) & ((1u << 23) - 1);
    const uint32_t sign = static_cast<uint32_t>(random() & 1);
    const uint32_t u = sign << 31 | static_cast<uint32_t>(exponent(random) + 127) << 23 | significand;
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

TEST(FusedMultiplyAddFloat, RandomOperandsOfEveryScale) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 2000000; ++i) {
        // Products and addends from far below the normal range to overflow.
        const float a = random_float(random, -126, 127);
        const float b = random_float(random, -126, 127);
        const float c = random_float(random, -126, 127);
        ASSERT_TRUE(float_same_as_fma(a, b, c));
        ASSERT_TRUE(float_same_as_fma(a, b, -a * b));
        const float d = random_float(random, -20, 20);
        const float e = random_float(random, -20, 20);
        ASSERT_TRUE(float_same_as_fma(d, e, random_float(random, -45, 45)));
    }
}

// Sums a hair beside a half-way point between two floats, whose double
// rounding lands on the half-way point itself: c plus (1 + k 2^-23)(1 - k 2^-23)
// times half of c's last place, just below the half; the library's fmaf in
// Emscripten rounds these up. Also subnormal results and their half-way points.
TEST(FusedMultiplyAddFloat, DoubleRoundingsOntoHalfWayPoints) {
    std::mt19937_64 random(9);
    for (int i = 0; i < 200000; ++i) {
        const float c = random_float(random, -100, 100);
        const int k = static_cast<int>(random() % 360) + 1;
        const int half_place = std::ilogb(c) - 24;
        const float scale_a = static_cast<float>(random() % 40) - 20.0f;
        const float a = std::ldexp(1.0f + static_cast<float>(k) * 0x1p-23f, static_cast<int>(scale_a));
        const float b = std::ldexp(1.0f - static_cast<float>(k) * 0x1p-23f, half_place - static_cast<int>(scale_a));
        for (float sign : {1.0f, -1.0f}) {
            ASSERT_TRUE(float_same_as_fma(a, sign * b, c));
            ASSERT_TRUE(float_same_as_fma(-a, sign * b, -c));
        }
    }
    for (int i = 0; i < 200000; ++i) {
        const float c = random_float(random, -149, -120);
        ASSERT_TRUE(float_same_as_fma(random_float(random, -80, -60), random_float(random, -80, -60), c));
        const float tiny = std::ldexp(static_cast<float>(random() % 64 + 1), -149);
        ASSERT_TRUE(float_same_as_fma(std::ldexp(1.0f + static_cast<float>(random() % 300) * 0x1p-23f, -75),
                                      std::ldexp(1.0f - static_cast<float>(random() % 300) * 0x1p-23f, -75), tiny));
    }
}

TEST(FusedMultiplyAddFloat, ZerosInfinitiesNaNsAndTheEdgesOfTheRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 3.0f, 1e-30f, -1e30f,
                            std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(), inf, -inf, nan, 1.0f + 0x1p-23f, 0x1p-75f};
    for (float a : values) {
        for (float b : values) {
            for (float c : values) ASSERT_TRUE(float_same_as_fma(a, b, c));
        }
    }
    // Overflow by rounding: the largest float plus a little over half its last place.
    EXPECT_TRUE(float_same_as_fma(std::numeric_limits<float>::max(), 1.0f, 0x1p103f));
    EXPECT_TRUE(float_same_as_fma(std::numeric_limits<float>::max(), 1.0f, 0x1.000002p103f));
    EXPECT_TRUE(float_same_as_fma(std::numeric_limits<float>::max(), 1.0f, 0x1.fffffep102f));
}

}  // namespace

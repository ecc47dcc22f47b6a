#include "fused_multiply_add.h"

#include <cstdint>
#include <cstring>

namespace {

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

// True for a nonzero finite x between 2^-400 and 2^400: products, their
// errors and every sum below then stay far from overflow and underflow.
bool moderate(double x) {
    const int biased = static_cast<int>(bits_of(x) >> 52 & 0x7FF);
    return biased > 1023 - 400 && biased < 1023 + 400;
}

// x + y = sum + error exactly (Knuth's TwoSum).
void two_sum(double x, double y, double& sum, double& error) {
    sum = x + y;
    const double y_part = sum - x;
    const double x_part = sum - y_part;
    error = (x - x_part) + (y - y_part);
}

// x = high + low, each with at most 26 significant bits (Veltkamp).
void split(double x, double& high, double& low) {
    const double t = 134217729.0 * x;  // 2^27 + 1
    high = t - (t - x);
    low = x - high;
}

// a * b = product + error exactly (Dekker).
void two_product(double a, double b, double& product, double& error) {
    product = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    error = ((ah * bh - product) + ah * bl + al * bh) + al * bl;
}

// x + y rounded to odd: the nearest double when the sum is exact, else of
// the two doubles around it the one whose last significand bit is 1.
double add_rounded_to_odd(double x, double y) {
    double sum, error;
    two_sum(x, y, sum, error);
    if (error != 0.0 && (bits_of(sum) & 1) == 0) {
        // The rounded sum is even: step one unit toward the exact sum. sum is
        // not zero here (a sum that rounds to zero is exact).
        const bool away_from_zero = (error > 0.0) == (sum > 0.0);
        sum = from_bits(away_from_zero ? bits_of(sum) + 1 : bits_of(sum) - 1);
    }
    return sum;
}

}  // namespace

bool fused_multiply_add(double a, double b, double c, double& result) {
    // A zero factor makes the product exactly a signed zero; a zero addend
    // leaves the rounded product (it is neither zero nor subnormal here).
    if ((a == 0.0 && moderate(b)) || (b == 0.0 && moderate(a))) {
        result = a * b + c;
        return true;
    }
    if (!moderate(a) || !moderate(b)) return false;
    if (c == 0.0) {
        result = a * b;
        return true;
    }
    if (!moderate(c)) return false;
    double product_high, product_low, sum_high, sum_low;
    two_product(a, b, product_high, product_low);
    two_sum(c, product_high, sum_high, sum_low);
    result = sum_high + add_rounded_to_odd(sum_low, product_low);
    return true;
}

float fused_multiply_add(float a, float b, float c) {
    // The product of two floats is exact in a double (48 significant bits),
    // and the sum rounded to a double is off by less than half a unit of its
    // last place, 2^-29 of a float's. Rounding that sum to a float gives the
    // exact result's rounding unless the sum lies exactly half-way between
    // two floats (then the exact result may lie on either side): a sum whose
    // low 29 significand bits are 1 followed by zeros. Below the floats'
    // normal range the half-way points lie elsewhere; infinities and NaNs
    // round as they are.
    const double product = static_cast<double>(a) * static_cast<double>(b);
    double sum = product + static_cast<double>(c);
    const uint64_t bits = bits_of(sum);
    const uint64_t magnitude = bits & ~(uint64_t{1} << 63);
    constexpr uint64_t least_normal_float = uint64_t{1023 - 126} << 52;
    constexpr uint64_t infinity = uint64_t{0x7FF} << 52;
    const bool half_way = (bits & 0x1FFFFFFF) == 0x10000000;
    if ((!half_way && magnitude >= least_normal_float) || magnitude >= infinity) return static_cast<float>(sum);
    // The sum rounded to odd instead, from its exact error (the sum is never
    // below the doubles' normal range unless it is zero, and then exact):
    // rounding to a float from there is the exact result's rounding.
    double rounded, error;
    two_sum(product, static_cast<double>(c), rounded, error);
    if (error != 0.0 && (bits & 1) == 0) {
        const bool away_from_zero = (error > 0.0) == (sum > 0.0);
        sum = from_bits(away_from_zero ? bits + 1 : bits - 1);
    }
    return static_cast<float>(sum);
}

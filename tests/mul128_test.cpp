#include "calc/mul128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace tva::detail {
namespace {

struct ProductCase {
  const char* name;
  std::uint64_t a, b;
  std::uint64_t high, low;
};

// Products worked out with exact integers; they carry across every 32-bit
// boundary of the portable path.
const ProductCase kProducts[] = {
    {"zero", 0, 0xFFFFFFFFFFFFFFFF, 0, 0},
    {"largest", 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFE, 1},
    {"halves", 0x100000000, 0x100000000, 1, 0},
    {"low_halves", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFE00000001},
    {"middle_carries", 0xFFFFFFFF00000001, 0x1FFFFFFFF, 0x1FFFFFFFD, 0x2FFFFFFFF},
    {"mixed", 0x123456789ABCDEF0, 0x0FEDCBA987654321, 0x0121FA00AD77D742, 0x2236D88FE5618CF0},
    {"pow10_mantissas", 0xDE0B6B3A76400000, 0xA7C5AC471B478423, 0x9184E729FFFFFFFF, 0xF24959B72AC00000},
};

TEST(Mul128, GivesTheExactProduct) {
  for (const ProductCase& c : kProducts) {
    SCOPED_TRACE(c.name);
    for (const Product128 p : {Mul128(c.a, c.b), Mul128(c.b, c.a), MulPortable(c.a, c.b)}) {
      EXPECT_EQ(p.high, c.high);
      EXPECT_EQ(p.low, c.low);
    }
  }
}

// Random factors, biased towards all-ones and all-zeros halves where the
// carries are.
std::uint64_t RandomFactor(std::mt19937_64& random) {
  const std::uint64_t halves[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  switch (random() % 3) {
    case 0: return random();
    case 1: return (halves[random() % 6] << 32) | halves[random() % 6];
    default: return random() >> (random() % 64);
  }
}

// Whether high x 2^64 + low is a x b, checked without a 128-bit product: the
// lower half is the wrapping 64-bit product, and the whole agrees with a x b
// modulo three primes below 2^32. Their product exceeds 2^64, so no wrong
// upper half can agree with all three once the lower half is right.
::testing::AssertionResult IsProduct(std::uint64_t a, std::uint64_t b, Product128 p) {
  if (p.low != a * b) return ::testing::AssertionFailure() << a << " x " << b << ": lower half";
  for (const std::uint64_t prime : {4294967291u, 4294967279u, 4294967231u}) {
    const std::uint64_t two64 = (~std::uint64_t{0} % prime + 1) % prime;  // 2^64 mod prime
    const std::uint64_t whole = (p.high % prime * two64 % prime + p.low % prime) % prime;
    if (whole != a % prime * (b % prime) % prime) {
      return ::testing::AssertionFailure() << a << " x " << b << ": upper half, modulo " << prime;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Mul128, RandomProductsHoldModuloPrimes) {
  std::mt19937_64 random(128);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t a = RandomFactor(random), b = RandomFactor(random);
    ASSERT_TRUE(IsProduct(a, b, MulPortable(a, b)));
    ASSERT_TRUE(IsProduct(a, b, Mul128(a, b)));
  }
}

TEST(MulHigh64RoundHalfUp, RoundsTheLowerHalfUpFromOneHalf) {
  EXPECT_EQ(MulHigh64RoundHalfUp(0x8000000000000000, 1), 1u);  // exactly one half
  EXPECT_EQ(MulHigh64RoundHalfUp(0x7FFFFFFFFFFFFFFF, 1), 0u);  // just below
  EXPECT_EQ(MulHigh64RoundHalfUp(0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF), 0xFFFFFFFFFFFFFFFEu);
  EXPECT_EQ(MulHigh64RoundHalfUp(0xDE0B6B3A76400000, 0xA7C5AC471B478423), 0x9184E72A00000000u);
}

}  // namespace
}  // namespace tva::detail

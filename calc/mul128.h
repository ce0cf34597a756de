// The 64 x 64 -> 128-bit product that both amount conversions rest on, and
// the one place that knows how each compiler spells it: unsigned __int128
// where the compiler has it (GCC, Clang), the intrinsics on MSVC (x64 and
// ARM64), and 32-bit pieces everywhere else. All paths give the same bits;
// TVA_PORTABLE_MUL128 forces the last one so that it can be tested here.
#pragma once

#include <cstdint>

#if !defined(TVA_PORTABLE_MUL128) && !defined(__SIZEOF_INT128__) && defined(_MSC_VER) && \
    (defined(_M_X64) || defined(_M_ARM64))
#include <intrin.h>
#endif

namespace tva::detail {

struct Product128 {
  std::uint64_t high;
  std::uint64_t low;
};

// Returns a x b, computed from four 32 x 32 -> 64-bit products. The middle
// sum cannot overflow: it is at most 2 x (2^32 - 1) + (2^32 - 1)^2 = 2^64 - 1.
constexpr Product128 MulPortable(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kLow32 = 0xFFFFFFFF;
  const std::uint64_t a_low = a & kLow32, a_high = a >> 32;
  const std::uint64_t b_low = b & kLow32, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_high = a_high * b_high;
  const std::uint64_t middle = (low_low >> 32) + (high_low & kLow32) + low_high;
  return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & kLow32)};
}

// Returns a x b with the fastest multiply the compiler offers.
inline Product128 Mul128(std::uint64_t a, std::uint64_t b) {
#if defined(TVA_PORTABLE_MUL128)
  return MulPortable(a, b);
#elif defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Uint128;
  const Uint128 product = static_cast<Uint128>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#elif defined(_MSC_VER) && defined(_M_X64)
  std::uint64_t high;
  const std::uint64_t low = _umul128(a, b, &high);
  return {high, low};
#elif defined(_MSC_VER) && defined(_M_ARM64)
  return {__umulh(a, b), a * b};
#else
  return MulPortable(a, b);
#endif
}

// Returns the upper 64 bits of a x b rounded half up (2^63 added before the
// lower 64 bits are dropped); never overflows, since the upper half of the
// largest product, (2^64 - 1)^2, is 2^64 - 2.
inline std::uint64_t MulHigh64RoundHalfUp(std::uint64_t a, std::uint64_t b) {
  const Product128 product = Mul128(a, b);
  return product.high + (product.low >> 63);
}

}  // namespace tva::detail

// Powers of ten with 64-bit mantissas, shared by ReadAmount and FormatAmount.
#pragma once

#include <cassert>
#include <cstdint>

namespace tva::detail {

// M x 2^E, with 2^63 <= M < 2^64.
struct Pow10 {
  std::uint64_t m;
  int e;
};

#include "calc/pow10_table.inc"

inline constexpr int kCoarseMinExponent = -450;
inline constexpr int kCoarseStep = 18;
inline constexpr int kCoarseMaxExponent = 432;

// Returns the index j of the smallest coarse exponent -450 + 18j that is not
// below `exponent`; requires -450 <= exponent <= 432.
constexpr int CoarseIndexAtOrAbove(int exponent) {
  assert(exponent >= kCoarseMinExponent && exponent <= kCoarseMaxExponent);
  return (exponent - kCoarseMinExponent + kCoarseStep - 1) / kCoarseStep;
}

// Returns 10^K for K = -450 + 18j; requires 0 <= j < 50.
constexpr Pow10 CoarsePow10(int j) {
  assert(j >= 0 && j < 50);
  return kCoarsePow10[j];
}

// Returns 10^-d; requires 0 <= d <= 17.
constexpr Pow10 FinePow10(int d) {
  assert(d >= 0 && d <= 17);
  return kFinePow10[d];
}

}  // namespace tva::detail

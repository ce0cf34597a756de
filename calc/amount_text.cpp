#include "calc/amount_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "calc/mul128.h"
#include "calc/pow10.h"

namespace tva {
namespace {

using detail::CoarseIndexAtOrAbove;
using detail::CoarsePow10;
using detail::FinePow10;
using detail::Mul128;
using detail::MulHigh64RoundHalfUp;
using detail::Pow10;

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kEachByte = 0x0101010101010101;  // times a byte: that byte in every lane

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ',' || c == '.'; }

// Returns a x b as a normalised M x 2^E: the rounded upper half of the
// product of the mantissas, shifted left once (bringing in a 0) when its top
// bit is clear; requires both mantissas normalised, so one shift suffices.
Pow10 MulNormalised(Pow10 a, Pow10 b) {
  assert((a.m & kTopBit) && (b.m & kTopBit));
  std::uint64_t m = MulHigh64RoundHalfUp(a.m, b.m);
  int e = a.e + b.e + 64;
  if (!(m & kTopBit)) {
    m <<= 1;
    --e;
  }
  return {m, e};
}

// Returns m x 2^e as a double; requires 2^52 <= m <= 2^53 and the result a
// normal double, so the scaling is exact (texts of at most 255 bytes read as
// 10^-254 to 10^255). m is added to the exponent field, hidden bit
// included, so m = 2^53 carries into the exponent as it should.
double ComposeDouble(std::uint64_t m, int e) {
  assert(m >= (std::uint64_t{1} << 52) && m <= (std::uint64_t{1} << 53));
  const int biased = e + 52 + 1023;
  assert(biased >= 1 && biased <= 2046);
  return std::bit_cast<double>((static_cast<std::uint64_t>(biased - 1) << 52) + m);
}

// 10^n for n = 0 to 19, every power of ten below 2^64.
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t p = 1;
  for (auto& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// Returns 10^n; requires 0 <= n <= 19.
std::uint64_t PowerOfTen(int n) {
  assert(n >= 0 && n <= 19);
  return kPowersOfTen[static_cast<std::size_t>(n)];
}

// Returns the number of decimal digits of v, 1 to 20; requires v > 0.
// bit_width x 1233 / 4096 is log10(2^bit_width) rounded down, at most one
// below the count.
int CountDigits(std::uint64_t v) {
  assert(v > 0);
  const int guess = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
  return guess + (v >= PowerOfTen(guess) ? 1 : 0);
}

// Division by 10^c (c = 1 to 17) of numbers below 2^57 (every D is below
// 10^17), done as a multiply: q = floor(n x m / 2^(63 + l)) with l the bit
// width of 10^c and m = ceil(2^(63 + l) / 10^c), which is below 2^64. m x
// 10^c exceeds 2^(63 + l) by less than 10^c < 2^l, and n < 2^57 keeps that
// excess times n below 2^(63 + l), too little to reach the next quotient.
// A hardware division by a divisor known only at run time costs several
// times as much as the multiply on the processors we run on.
struct Reciprocal {
  std::uint64_t m;
  int shift;  // l - 1: applied to the upper 64 bits of the product
};

constexpr std::array<Reciprocal, 18> kReciprocals = [] {
  std::array<Reciprocal, 18> table{};
  std::uint64_t p = 1;
  for (std::size_t c = 1; c < table.size(); ++c) {
    p *= 10;
    const int l = static_cast<int>(std::bit_width(p));
    // ceil(2^(63 + l) / p) by long division, one bit at a time.
    std::uint64_t q = 0, rest = 0;
    for (int bit = 63 + l; bit >= 0; --bit) {
      rest = 2 * rest + (bit == 63 + l ? 1 : 0);
      q = 2 * q + (rest >= p ? 1 : 0);
      if (rest >= p) rest -= p;
    }
    table[c] = {q + (rest != 0 ? 1 : 0), l - 1};
  }
  return table;
}();

// The table checked where a wrong entry would show first: at the multiples
// of 10^c and just below them, up to the largest n allowed.
constexpr bool ReciprocalsHold() {
  std::uint64_t p = 1;
  for (std::size_t c = 1; c < kReciprocals.size(); ++c) {
    p *= 10;
    constexpr std::uint64_t kLimit = (std::uint64_t{1} << 57) - 1;
    const std::uint64_t top = kLimit / p * p;
    for (const std::uint64_t n : {p - 1, p, top - 1, top, kLimit}) {
      if ((detail::MulPortable(n, kReciprocals[c].m).high >> kReciprocals[c].shift) != n / p) return false;
    }
  }
  return true;
}
static_assert(ReciprocalsHold());

// Returns n / 10^c; requires 1 <= c <= 17 and n < 2^57.
std::uint64_t DivPow10(std::uint64_t n, int c) {
  assert(c >= 1 && c <= 17 && n < (std::uint64_t{1} << 57));
  const Reciprocal r = kReciprocals[static_cast<std::size_t>(c)];
  return Mul128(n, r.m).high >> r.shift;
}

// The significant digits of a value and the place of its decimal point:
// the value is 0.D x 10^point, D held as an integer of exactly len digits
// (len is 0 to 17; D = 0 exactly when len is 0). len is the length the
// digit-by-digit algorithm gives D, trailing zeros included where it keeps
// them: the decimal rounding looks at D's last digits.
struct Digits {
  std::uint64_t d = 0;
  int len = 0;
  int point = 1;
};

// Sets D to d + 1, d being D cut to its first `keep` digits, for the decimal
// rounding: D keeps the zeros the carry leaves at its end (D then has `keep`
// digits, or is 1 with the point one place further right after a carry out
// of the first digit). Those zeros change neither the text laid out nor
// anything read from D later: the exponent form, the only later rounding,
// comes with an integer part too long for this rounding to have cut
// anything. Requires d < 10^keep and 0 <= keep <= 17; with keep = 0 the
// result is D = 1.
void RoundUpKeepingZeros(Digits& digits, std::uint64_t d, int keep) {
  assert(keep >= 0 && keep <= 17 && d < PowerOfTen(keep));
  ++d;
  if (d == PowerOfTen(keep)) {
    digits.d = 1;
    digits.len = 1;
    ++digits.point;
    return;
  }
  digits.d = d;
  digits.len = keep;
}

// As RoundUpKeepingZeros, but the digits that carried over to 0 are dropped.
// D is never 0 after it, so at least one digit stays.
void RoundUpTo(Digits& digits, std::uint64_t d, int keep) {
  RoundUpKeepingZeros(digits, d, keep);
  while (digits.d % 10 == 0) {
    digits.d /= 10;
    --digits.len;
  }
}

// Rounds D to its first r digits (r >= 0) as the decimal rounding does:
// half up on the digit at r, and also up on a 4 followed by 9s up to the
// third-to-last digit when the second-to-last is an 8 or a 9. Those 9s are
// what the cut to 17 digits leaves of a decimal 5 that the binary value fell
// just short of, as in 1.0005 = 1.000499999999999989... On the t digits cut
// (t >= 4) that second rule is the tail from 4 9...9 80 to 4 9...9 99, that
// is from 5 x 10^(t-1) - 20 up to the half. Rounding up keeps the zeros
// the carry leaves (see RoundUpKeepingZeros).
void RoundToLength(Digits& digits, int r) {
  assert(r >= 0);
  if (r >= digits.len) return;
  const int cut = digits.len - r;  // 1 to 17
  const std::uint64_t kept = DivPow10(digits.d, cut);
  const std::uint64_t tail = digits.d - kept * PowerOfTen(cut);
  const std::uint64_t half = 5 * PowerOfTen(cut - 1);
  // Up or down is as likely as a coin toss: added rather than branched on,
  // so that only the rare carry out of the first digit takes a branch.
  // The sign bit of threshold - tail - 1 (all below 2^57) is that bit:
  // compilers keep it arithmetic where a comparison becomes a jump.
  const std::uint64_t threshold = half - (cut >= 4 ? 20 : 0);
  const std::uint64_t up = (threshold - tail - 1) >> 63;
  if (kept + up == PowerOfTen(r)) {
    RoundUpKeepingZeros(digits, kept, r);
  } else {
    digits.d = kept + up;
    digits.len = r;
  }
}

// Step 2 of FormatAmount: the significant digits of a finite, nonzero
// magnitude |value| = f x 2^e.
Digits SignificantDigits(std::uint64_t f, int e) {
  assert(f & kTopBit);
  // w = q x 2^s, with w scaled by 10^K into roughly [4, 10^19).
  std::uint64_t q = f;
  int s = e;
  int k_exponent = 0;
  if (e < -61 || e > 0) {
    // Step 2d: the smallest K that brings w to at least 4, from an estimate
    // of log10 in double arithmetic; e ranges over -1137 to 960, so k stays
    // within -289 to 324 and the clamps below never apply in practice.
    const double product = static_cast<double>(-61 - e) * 0x1.34413509f79ffp-2;  // log10(2)
    int k = static_cast<int>(product);
    if (product > 0 && product != static_cast<double>(k)) ++k;
    const int j = k <= detail::kCoarseMinExponent   ? 0
                  : k > detail::kCoarseMaxExponent ? 49
                                                    : CoarseIndexAtOrAbove(k);
    const Pow10 scale = CoarsePow10(j);
    k_exponent = detail::kCoarseMinExponent + detail::kCoarseStep * j;
    q = MulHigh64RoundHalfUp(f, scale.m);  // not normalised: its top bit may be clear
    s = e + scale.e + 64;
  }

  // Step 2e: the integer part of w in full, then fraction digits while fewer
  // than 18 digits have been produced. w is below 2^64 and at least about 4,
  // so its integer part has 1 to 20 digits and s is 0 or below. The first
  // 18 digits are gathered as one integer, the fraction digits among them
  // by a single multiply of the 64-bit binary fraction by a power of ten.
  assert(s <= 0 && s > -64);
  const int fraction_bits = -s;
  const std::uint64_t integer = q >> fraction_bits;
  const std::uint64_t fraction = fraction_bits == 0 ? 0 : q << (64 - fraction_bits);
  assert(integer != 0);
  const int integer_digits = CountDigits(integer);
  Digits digits;
  digits.point = integer_digits - k_exponent;
  std::uint64_t first18;  // the first 18 digits produced, or all of them when fewer
  int produced;           // how many digits the algorithm produces, up to 20
  bool rest_nonzero;      // whether anything nonzero follows the 18th digit
  if (integer_digits <= 17) {
    const int fraction_digits = 18 - integer_digits;
    const auto product = Mul128(fraction, PowerOfTen(fraction_digits));
    first18 = integer * PowerOfTen(fraction_digits) + product.high;
    produced = 18;
    rest_nonzero = product.low != 0;
    // The fraction ran out before the 18th digit: the digits stop at its
    // last nonzero one (the digit that uses it up is never 0).
    if (!rest_nonzero) {
      while (produced > integer_digits && first18 % 10 == 0) {
        first18 /= 10;
        --produced;
      }
    }
  } else {
    const std::uint64_t unit = PowerOfTen(integer_digits - 18);
    first18 = integer / unit;
    produced = integer_digits;
    rest_nonzero = integer % unit != 0 || fraction != 0;
  }

  // Steps 2f and 2g: at most 17 digits, ties to even.
  if (produced <= 17) {
    digits.d = first18;
    digits.len = produced;
    return digits;
  }
  const std::uint64_t next = first18 % 10;
  const std::uint64_t first17 = first18 / 10;
  // As in RoundToLength, up or down is added rather than branched on; only
  // a carry, which leaves zeros to drop, takes the slow way.
  // Up when next > 5, or next = 5 with an odd last digit or more behind:
  // when 2 x next + (1 for either) is above 10, the sign of their difference.
  const std::uint64_t more = (first17 & 1) | (rest_nonzero ? 1 : 0);
  const std::uint64_t up = (10 - (2 * next + more)) >> 63;
  const std::uint64_t ends_in_9 = (first17 % 10 + 1) / 10;
  if ((up & ends_in_9) != 0) {
    RoundUpTo(digits, first17, 17);
  } else {
    digits.d = first17 + up;
    digits.len = 17;
  }
  return digits;
}

// Returns the 8 digits of v, leading zeros included, as characters with the
// first one in the lowest byte; requires v < 10^8. Both halves, then the
// pairs, then the digits are split in every lane at once (the quotients by
// multiplying: 10486 / 2^20 divides by 100 exactly below 10^4, 103 / 2^10
// by 10 below 100).
std::uint64_t EightDigitChars(std::uint64_t v) {
  assert(v < 100000000);
  std::uint64_t lanes = (v / 10000) | ((v % 10000) << 32);  // two of 4 digits
  const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007F;
  lanes = (lanes << 16) - hundreds * ((100 << 16) - 1);  // four of 2 digits
  const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000F;
  lanes = (lanes << 8) - tens * ((10 << 8) - 1);  // eight of 1 digit
  return lanes | (0x30 * kEachByte);
}

// Stores 8 characters held first one lowest, on any machine.
void StoreEight(char* p, std::uint64_t chars) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &chars, sizeof chars);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(chars >> (8 * i));
  }
}

// Writes D as 17 characters, with leading zeros, at out.
void WriteDigits(char* out, const Digits& digits) {
  assert(digits.d < PowerOfTen(17));
  const std::uint64_t low16 = digits.d % PowerOfTen(16);
  out[0] = static_cast<char>('0' + digits.d / PowerOfTen(16));
  StoreEight(out + 1, EightDigitChars(low16 / PowerOfTen(8)));
  StoreEight(out + 9, EightDigitChars(low16 % PowerOfTen(8)));
}

// Step 4 of FormatAmount for the usual texts: D not empty, the point after
// its first digit, and the whole text from the integer part on within 24
// characters. The text is D's digits up to the point, ".", the rest of D
// and "0"s: built in three 8-byte words from D's digits and the same
// digits one place further, so that nothing is stored twice or read back.
// Returns the end of the text.
char* LayOutShort(char* out, const Digits& digits, int decimals) {
  assert(digits.len >= 1 && digits.point >= 1 && digits.point + 1 + decimals <= 24);
  // D followed by "0"s, 24 characters in three words, first one lowest.
  const std::uint64_t aligned = digits.d * PowerOfTen(17 - digits.len);
  const std::uint64_t low16 = aligned % PowerOfTen(16);
  const std::uint64_t high8 = EightDigitChars(low16 / PowerOfTen(8));
  const std::uint64_t low8 = EightDigitChars(low16 % PowerOfTen(8));
  const std::uint64_t word[3] = {('0' + aligned / PowerOfTen(16)) | (high8 << 8), (high8 >> 56) | (low8 << 8),
                                 (low8 >> 56) | ((0x30 * kEachByte) << 8)};
  const std::uint64_t moved[3] = {word[0] << 8, (word[1] << 8) | (word[0] >> 56), (word[2] << 8) | (word[1] >> 56)};
  for (int i = 0; i < 3; ++i) {
    // Characters before the point come from D as is, the point goes at its
    // place, the ones after from D one place further on.
    const int at = digits.point - 8 * i;  // the point's place in this word
    const std::uint64_t before = at >= 8 ? ~std::uint64_t{0} : at <= 0 ? 0 : (std::uint64_t{1} << (8 * at)) - 1;
    const std::uint64_t point = at >= 0 && at < 8 ? std::uint64_t{0xFF} << (8 * at) : 0;
    const std::uint64_t chars = (word[i] & before) | (('.' * kEachByte) & point) | (moved[i] & ~(before | point));
    StoreEight(out + 8 * i, chars);
  }
  return out + digits.point + 1 + decimals;
}

// Step 4 for the commonest texts: D not empty, the point after its first
// digit and at most 8 digits in all (point + decimals <= 8, decimals >= 1),
// which holds every amount below 100000 written with 3 decimals. After the
// decimal rounding D has at most point + decimals digits, so the text is the
// digits of D followed by "0"s up to that count, with "." after the first
// `point`: one conversion of 8 digits and one word, plus the 9th character.
// Returns the end of the text.
char* LayOutEight(char* out, const Digits& digits, int decimals) {
  const int n = digits.point + decimals;  // 2 to 8
  assert(digits.len >= 1 && digits.point >= 1 && decimals >= 1 && n <= 8 && digits.len <= n);
  // The n digits, first one lowest, the bytes above them 0.
  const std::uint64_t chars = EightDigitChars(digits.d * PowerOfTen(n - digits.len)) >> (8 * (8 - n));
  const int at = 8 * digits.point;  // 8 to 56
  const std::uint64_t before = (std::uint64_t{1} << at) - 1;
  // The digits after the point move one place on; the 8th digit, if any,
  // moves out of the word into the 9th character.
  const std::uint64_t text = (chars & before) | (std::uint64_t{'.'} << at) | ((chars & ~before) << 8);
  StoreEight(out, text);
  out[8] = static_cast<char>(chars >> 56);
  return out + n + 1;
}

// Steps 3 to 6 of ReadAmount: m rounded by the 20th significant digit and
// scaled by 10^X.
double ScaleToDouble(std::uint64_t m, int x, int round_digit, bool later_nonzero) {
  // Step 3: the 20th digit rounds m, ties to even; m stays below 2^64.
  if (round_digit > 5 || (round_digit == 5 && (later_nonzero || (m & 1) != 0))) ++m;

  // Step 4: no scaling needed.
  if (m == 0) return 0.0;
  if (x == 0) return static_cast<double>(m);  // round to nearest, ties to even

  // Step 5: scale by 10^K x 10^-d, where d = K - X is always 0 to 17. Typed
  // amounts have X from -1 to -17, where K = 0 and the scale is 10^-d alone.
  Pow10 scale;
  if (x < 0 && x >= -17) {
    scale = FinePow10(-x);
  } else {
    const int j = CoarseIndexAtOrAbove(x);
    const int k = detail::kCoarseMinExponent + detail::kCoarseStep * j;
    const int d = k - x;
    scale = d == 0 ? CoarsePow10(j) : k == 0 ? FinePow10(d) : MulNormalised(CoarsePow10(j), FinePow10(d));
  }
  const int shift = std::countl_zero(m);
  const Pow10 product = MulNormalised({m << shift, -shift}, scale);

  // Step 6: round the 64 bits to 53, ties to even; a carry into a 54th bit
  // moves the exponent up inside ComposeDouble.
  const std::uint64_t kept = product.m >> 11;
  const std::uint64_t dropped = product.m & 0x7FF;
  constexpr std::uint64_t kHalf = 0x400;
  const std::uint64_t up = (dropped & kHalf) != 0 && (dropped != kHalf || (kept & 1) != 0) ? 1 : 0;
  return ComposeDouble(kept + up, product.e + 11);
}

// A text read by ReadPrefix, and whether its first 255 bytes are an amount
// text.
struct PrefixRead {
  double value;
  bool amount;
};

// Returns whether the 8 bytes in `chunk` are all ASCII digits.
bool AllDigits(std::uint64_t chunk) {
  return ((chunk & 0xF0F0F0F0F0F0F0F0) | (((chunk + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
         0x3333333333333333;
}

// Returns the value of 8 ASCII digits held first byte lowest; requires
// AllDigits(chunk). Pairs, then fours, then the eight are combined in place.
std::uint64_t EightDigits(std::uint64_t chunk) {
  assert(AllDigits(chunk));
  chunk -= 0x3030303030303030;
  chunk = chunk * 10 + (chunk >> 8);  // each even byte: a two-digit pair
  const std::uint64_t pairs_low = chunk & 0x000000FF000000FF;
  const std::uint64_t pairs_high = (chunk >> 16) & 0x000000FF000000FF;
  return (pairs_low * (100 + (std::uint64_t{1000000} << 32)) + pairs_high * (1 + (std::uint64_t{10000} << 32))) >> 32;
}

// Returns the n bytes at p (1 to 8), first byte lowest on any machine, the
// bytes above them 0. Two overlapping loads: nothing past the text is read.
std::uint64_t LoadUpToEight(const char* p, std::size_t n) {
  assert(n >= 1 && n <= 8);
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
  if constexpr (std::endian::native != std::endian::little) {
    std::uint64_t chunk = 0;
    for (std::size_t i = 0; i < n; ++i) chunk |= byte(i);
    return chunk;
  } else if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&last, p + n - 4, sizeof last);
    return first | (std::uint64_t{last} << (8 * (n - 4)));
  } else {
    return byte(0) | byte(n / 2) | byte(n - 1);
  }
}

std::uint64_t LoadEight(const char* p) { return LoadUpToEight(p, 8); }

// Steps 1 and 2 of ReadAmount for a text of 1 to 8 bytes, with the check
// that it is an amount text, on all its bytes at once: at most 8 digits, so
// m is exact and every fraction digit counts in X. Each byte test below is
// exact (no carry crosses a byte). Typed amounts are this short.
PrefixRead ReadShort(const char* p, std::size_t n) {
  const std::uint64_t chunk = LoadUpToEight(p, n);
  const std::uint64_t in_text = (0x80 * kEachByte) & (~std::uint64_t{0} >> (8 * (8 - n)));
  // A byte's top bit set: not a digit, a separator.
  const std::uint64_t t = chunk ^ (0x30 * kEachByte);  // digits become 0 to 9
  const std::uint64_t not_digit = ((((t & (0x7F * kEachByte)) + 0x76 * kEachByte) | t)) & in_text;
  const std::uint64_t y = (chunk & (0xFD * kEachByte)) ^ (0x2C * kEachByte);  // "," and "." become 0
  const std::uint64_t separator = ~(((y & (0x7F * kEachByte)) + 0x7F * kEachByte) | y) & in_text;
  if ((not_digit & ~separator) != 0 || (separator & (separator - 1)) != 0) return {0.0, false};
  const int digits = static_cast<int>(n) - (separator != 0 ? 1 : 0);
  if (digits == 0) return {0.0, true};  // a lone separator
  // Close the gap of the separator, then put the digits last behind "0"s.
  const std::uint64_t before = (separator >> 7) - 1;  // the bytes before it; all when there is none
  const std::uint64_t packed = (chunk & before) | ((chunk >> 8) & ~before);
  const int gap = 8 * (8 - digits);
  const std::uint64_t padded = (packed << gap) | ((0x30 * kEachByte) & ~(~std::uint64_t{0} << gap));
  const int fraction_digits = separator != 0 ? digits - std::countr_zero(separator) / 8 : 0;
  return {ScaleToDouble(EightDigits(padded), -fraction_digits, 0, false), true};
}

// A run of digits read into m, and where it stopped.
struct DigitRun {
  const char* end;
  std::uint64_t m;
};

// Appends the digits from p on to m while they are digits and p is before
// `limit`. Eight at a time while eight remain.
DigitRun AppendDigits(const char* p, const char* limit, std::uint64_t m) {
  while (limit - p >= 8) {
    const std::uint64_t chunk = LoadEight(p);
    if (!AllDigits(chunk)) break;
    m = m * 100000000 + EightDigits(chunk);
    p += 8;
  }
  for (; p != limit && IsDigit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
  return {p, m};
}

// ReadAmount on the first 255 bytes of `text`, taking "," as the point too,
// and checking on the way that those bytes are an amount text: the field
// reading rule then needs neither a normalised copy nor a second pass.
PrefixRead ReadPrefix(std::string_view text) {
  constexpr PrefixRead kNotAnAmount{0.0, false};
  // Step 1: only the first 255 bytes count.
  const char* p = text.data();
  if (text.size() - 1 < 8) return ReadShort(p, text.size());  // 1 to 8 bytes (0 wraps round)
  const char* const end = p + std::min(text.size(), kMaxAmountBytes);

  // Step 2: the first 19 significant digits into m, the decimal exponent X.
  // With at most 255 bytes, X stays within -254 to 236. The integer digits,
  // then the fraction digits, each run read up to the 19th significant digit.
  int x = 0;
  int round_digit = 0;         // the 20th significant digit, 0 when there is none
  bool later_nonzero = false;  // any nonzero digit after the 20th
  while (p != end && *p == '0') ++p;  // leading zeros
  DigitRun run = AppendDigits(p, p + std::min<std::ptrdiff_t>(end - p, 19), 0);
  int significant = static_cast<int>(run.end - p);
  p = run.end;
  if (p != end) {
    bool after_point = false;
    if (IsSeparator(*p)) {
      after_point = true;
      ++p;
      if (significant == 0) {
        for (; p != end && *p == '0'; ++p) --x;  // zeros between the point and the first significant digit
      }
      run = AppendDigits(p, p + std::min<std::ptrdiff_t>(end - p, 19 - significant), run.m);
      x -= static_cast<int>(run.end - p);
      significant += static_cast<int>(run.end - p);
      p = run.end;
    }
    // Past the 19th significant digit, or at a byte that ends the amount.
    for (; p != end; ++p) {
      if (IsDigit(*p)) {
        assert(significant >= 19);  // the runs above stop early only on other bytes
        if (!after_point) ++x;
        if (significant++ == 19) {
          round_digit = *p - '0';
        } else {
          later_nonzero = later_nonzero || *p != '0';
        }
      } else if (IsSeparator(*p) && !after_point) {
        after_point = true;
      } else {
        return kNotAnAmount;
      }
    }
  }
  return {ScaleToDouble(run.m, x, round_digit, later_nonzero), true};
}

}  // namespace

bool IsAmountText(std::string_view text) noexcept {
  int separators = 0;
  for (const char c : text) {
    if (IsSeparator(c)) {
      if (++separators > 1) return false;
    } else if (!IsDigit(c)) {
      return false;
    }
  }
  return true;
}

std::string NormaliseSeparator(std::string_view text) {
  std::string copy(text);
  std::replace(copy.begin(), copy.end(), ',', '.');
  return copy;
}

double ReadAmount(std::string_view normalised) noexcept { return ReadPrefix(normalised).value; }

double ReadFieldValue(std::string_view text) noexcept {
  // Reading a "," as the point is reading the normalised text.
  const PrefixRead prefix = ReadPrefix(text);
  // The bytes past the 255th are not read, but they decide whether the whole
  // text is an amount text.
  if (!prefix.amount || (text.size() > kMaxAmountBytes && !IsAmountText(text))) return 0.0;
  return prefix.value;
}

std::size_t FormatAmountTo(char* const buffer, double value, int decimals) noexcept {
  assert(decimals >= 0 && decimals <= kMaxDecimals);
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  char* out = buffer;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;

  // No formula hands on an infinity or a NaN; they are written plainly
  // rather than pushed through the digit algorithm.
  if (!std::isfinite(value)) {
    const std::string_view text = std::isnan(value) ? "Nan" : negative ? "-Inf" : "Inf";
    return static_cast<std::size_t>(std::copy(text.begin(), text.end(), out) - buffer);
  }

  // Step 2: the significant digits D and the point position P.
  Digits digits;
  const std::uint64_t fraction_bits = bits & ((std::uint64_t{1} << 52) - 1);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 && fraction_bits == 0) {
    digits.len = 0;  // Step 2a: zero
    digits.point = 1;
  } else if (biased == 0) {
    const int shift = std::countl_zero(fraction_bits);  // subnormal, 12 to 63
    digits = SignificantDigits(fraction_bits << shift, -1074 - shift);
  } else {
    digits = SignificantDigits(((std::uint64_t{1} << 52) | fraction_bits) << 11, biased - 1075 - 11);
  }

  // Step 3: round to the requested number of decimals.
  const int r = digits.point + decimals;
  if (r < 0) {
    digits.d = 0;
    digits.len = 0;
  } else {
    RoundToLength(digits, r);
  }

  // Step 5: a text over 255 characters is written in exponent form instead.
  const int integer_len = digits.point <= 0 || digits.len == 0 ? 1 : digits.point;
  const int full_len = (negative ? 1 : 0) + integer_len + (decimals > 0 ? 1 + decimals : 0);
  if (full_len > static_cast<int>(kMaxAmountBytes)) {
    RoundToLength(digits, 2);
    const std::uint64_t two = digits.len == 2 ? digits.d : digits.d * 10;  // first digit, second (0 when none)
    *out++ = negative ? '-' : ' ';
    *out++ = static_cast<char>('0' + two / 10);
    *out++ = '.';
    *out++ = static_cast<char>('0' + two % 10);
    *out++ = 'E';
    const int exponent = digits.point - 1;
    *out++ = exponent >= 0 ? '+' : '-';
    const int magnitude = exponent >= 0 ? exponent : -exponent;
    *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return static_cast<std::size_t>(out - buffer);
  }

  // Step 4: sign, integer part, point, decimals padded with zeros. D's
  // digits are copied 24 bytes at a time, "0"s behind them, and the
  // decimals laid on 40 "0"s: wherever D has digits after the point the
  // integer part is short, so these copies stay within the 256 bytes of the
  // buffer; what they write past the text is not part of it.
  static_assert(kFormatBufferBytes >= 1 + 17 + 1 + kMaxDecimals + 24 && kMaxDecimals <= 40);
  if (negative) *out++ = '-';
  if (digits.len > 0 && digits.point >= 1 && digits.point + decimals <= 8 && decimals > 0) {
    return static_cast<std::size_t>(LayOutEight(out, digits, decimals) - buffer);
  }
  if (digits.len > 0 && digits.point >= 1 && digits.point + 1 + decimals <= 24 && decimals > 0) {
    return static_cast<std::size_t>(LayOutShort(out, digits, decimals) - buffer);
  }
  char d[17 + 24 + 24];  // D right-aligned in the first 17, then "0"s
  WriteDigits(d, digits);
  std::memset(d + 17, '0', sizeof d - 17);
  const char* const first = d + 17 - digits.len;
  int used = 0;  // digits of D written so far
  if (digits.point <= 0 || digits.len == 0) {
    *out++ = '0';
  } else if (digits.point <= 24) {
    used = std::min(digits.point, digits.len);
    std::memcpy(out, first, 24);  // D's first digits, then "0"s up to the point
    out += digits.point;
  } else {
    used = digits.len;
    out = std::copy(first, first + used, out);
    out = std::fill_n(out, digits.point - used, '0');
  }
  if (decimals > 0) {
    *out++ = '.';
    if (out + 40 <= buffer + kFormatBufferBytes) {
      static constexpr char kZeros[41] = "0000000000000000000000000000000000000000";
      std::memcpy(out, kZeros, 40);
      if (used < digits.len) std::memcpy(out + std::max(-digits.point, 0), first + used, 24);
      out += decimals;
    } else {
      // A long integer part: D is used up, only "0"s follow.
      out = std::fill_n(out, decimals, '0');
    }
  }
  return static_cast<std::size_t>(out - buffer);
}

std::string FormatAmount(double value, int decimals) {
  std::array<char, kFormatBufferBytes> buffer;
  return {buffer.data(), FormatAmountTo(buffer.data(), value, decimals)};
}

}  // namespace tva

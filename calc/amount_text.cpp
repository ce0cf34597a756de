#include "calc/amount_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "calc/eight_digits.h"
#include "calc/mul128.h"
#include "calc/pow10.h"

// Makes inline a helper that has two callers, where compilers keep it out of
// line and the call costs: measured on the amount benchmark, ScaleToDouble
// and AppendDigits cost reading a long text a tenth of its instructions
// that way, and RoundToLength writing an amount a tenth of its time.
#if defined(__GNUC__)
#define TVA_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define TVA_ALWAYS_INLINE __forceinline
#else
#define TVA_ALWAYS_INLINE inline
#endif

namespace tva {
namespace {

using detail::CoarseIndexAtOrAbove;
using detail::CoarsePow10;
using detail::CountLeadingDigits;
using detail::FinePow10;
using detail::FormatEightDigits;
using detail::IsEightDigits;
using detail::LoadEight;
using detail::LoadUpToEight;
using detail::Mul128;
using detail::MulHigh64RoundHalfUp;
using detail::NonDigitBytes;
using detail::ParseEightDigits;
using detail::ParseLeadingDigits;
using detail::Pow10;
using detail::SeparatorBytes;
using detail::StoreEight;

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ',' || c == '.'; }

// Returns a x b as a normalised M x 2^E: the rounded upper half of the
// product of the mantissas, shifted left once (bringing in a 0) when its top
// bit is clear; requires both mantissas normalised, so one shift suffices.
// Branched on: tried as arithmetic (the shift taken from the top bit), it
// measured slower on the amount benchmark, where the branch is predicted.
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
// Measured on the amount benchmark: a hardware division by a divisor known
// only at run time cost more than the whole rest of the decimal rounding,
// several times the multiply.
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

// As RoundUpKeepingZeros, but the digits that carried over to 0 are dropped,
// as the cut to 17 digits does: D then ends with the digit that took the
// carry. D is never 0 after it, so at least one digit stays.
void RoundUpDroppingZeros(Digits& digits, std::uint64_t d, int keep) {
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
TVA_ALWAYS_INLINE void RoundToLength(Digits& digits, int r) {
  assert(r >= 0);
  if (r >= digits.len) return;
  const int cut = digits.len - r;  // 1 to 17
  const std::uint64_t kept = DivPow10(digits.d, cut);
  const std::uint64_t tail = digits.d - kept * PowerOfTen(cut);
  const std::uint64_t half = 5 * PowerOfTen(cut - 1);
  // Up or down is as likely as a coin toss: added rather than branched on,
  // so that only the rare carry out of the first digit takes a branch.
  // Measured as a branch, the processor guessed it wrong about every other
  // call, here and in the cut to 17 digits.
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
    RoundUpDroppingZeros(digits, first17, 17);
  } else {
    digits.d = first17 + up;
    digits.len = 17;
  }
  return digits;
}

// Writes D as 17 characters, with leading zeros, at out.
void WriteDigits(char* out, const Digits& digits) {
  assert(digits.d < PowerOfTen(17));
  const std::uint64_t low16 = digits.d % PowerOfTen(16);
  out[0] = static_cast<char>('0' + digits.d / PowerOfTen(16));
  StoreEight(out + 1, FormatEightDigits(static_cast<std::uint32_t>(low16 / PowerOfTen(8))));
  StoreEight(out + 9, FormatEightDigits(static_cast<std::uint32_t>(low16 % PowerOfTen(8))));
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
  const auto padded = static_cast<std::uint32_t>(digits.d * PowerOfTen(n - digits.len));
  const std::uint64_t chars = FormatEightDigits(padded) >> (8 * (8 - n));
  const int at = 8 * digits.point;  // 8 to 56
  const std::uint64_t before = (std::uint64_t{1} << at) - 1;
  // The digits after the point move one place on; the 8th digit, if any,
  // moves out of the word into the 9th character.
  const std::uint64_t text = (chars & before) | (std::uint64_t{'.'} << at) | ((chars & ~before) << 8);
  StoreEight(out, text);
  out[8] = static_cast<char>(chars >> 56);
  return out + n + 1;
}

// Step 4 of FormatAmount after the sign: the integer part ("0" when P <= 0
// or D is empty, else D's first P digits, "0"s for those D lacks), then
// when there are decimals ".", min(-P, decimals) "0"s when P < 0, the rest
// of D and "0"s up to exactly `decimals` digits. Returns the end of the
// text. LayOutEight writes the same text for most amounts, faster.
char* LayOut(char* out, const Digits& digits, int decimals) {
  if (digits.len > 0 && digits.point >= 1 && decimals >= 1 && digits.point + decimals <= 8) {
    return LayOutEight(out, digits, decimals);
  }
  char d[17];
  WriteDigits(d, digits);
  const char* const first = d + 17 - digits.len;  // D's digits, len of them
  int used = 0;                                     // how many of them are written
  if (digits.point <= 0 || digits.len == 0) {
    *out++ = '0';
  } else {
    used = std::min(digits.point, digits.len);
    out = std::copy(first, first + used, out);
    out = std::fill_n(out, digits.point - used, '0');
  }
  if (decimals > 0) {
    *out++ = '.';
    const int zeros = std::min(std::max(-digits.point, 0), decimals);
    const int rest = std::min(digits.len - used, decimals - zeros);
    out = std::fill_n(out, zeros, '0');
    out = std::copy(first + used, first + used + rest, out);
    out = std::fill_n(out, decimals - zeros - rest, '0');
  }
  return out;
}

// Steps 3 to 6 of ReadAmount: m rounded by the 20th significant digit and
// scaled by 10^X.
TVA_ALWAYS_INLINE double ScaleToDouble(std::uint64_t m, int x, int round_digit, bool later_nonzero) {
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
  // moves the exponent up inside ComposeDouble. Unlike the roundings of
  // FormatAmount this one may branch: the arithmetic version measured
  // slower on the amount benchmark, where the branch is predicted.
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

constexpr PrefixRead kNotAnAmount{0.0, false};

// Steps 1 and 2 of ReadAmount for a text of 1 to 8 bytes, which is how long
// typed amounts are, with the check that it is an amount text: all its
// bytes tested in one word, the separator taken out, the digits read at
// once, with no branch on where the separator is. With at most 8 digits m
// is exact and every fraction digit counts in X.
PrefixRead ReadShort(const char* p, std::size_t n) {
  assert(n >= 1 && n <= 8);
  const std::uint64_t chars = LoadUpToEight(p, n);
  const std::uint64_t in_text = ~std::uint64_t{0} >> (8 * (8 - n));
  const std::uint64_t separator = SeparatorBytes(chars);
  const std::uint64_t other = NonDigitBytes(chars) & in_text & ~separator;
  if (other != 0 || (separator & (separator - 1)) != 0) return kNotAnAmount;  // at most one separator
  const std::uint64_t before = (separator >> 7) - 1;  // the bytes before it; all when there is none
  const std::uint64_t packed = (chars & before) | ((chars >> 8) & ~before);
  const int digits = static_cast<int>(n) - (separator != 0 ? 1 : 0);
  const int integer_digits = std::countr_zero(separator) / 8;  // 8 when there is no separator
  const int fraction_digits = separator != 0 ? digits - integer_digits : 0;
  return {ScaleToDouble(ParseLeadingDigits(packed, digits), -fraction_digits, 0, false), true};
}

// A run of digits read into m, and where it stopped.
struct DigitRun {
  const char* end;
  std::uint64_t m;
};

// Appends the digits from p on to m (m = m x 10 + digit) while they are
// digits and p is before `limit`: eight at a time while eight are digits,
// then the up to 7 left in one go, so that how many there are costs no
// branch (a loop over them mispredicts its exit on nearly every text).
TVA_ALWAYS_INLINE DigitRun AppendDigits(const char* p, const char* limit, std::uint64_t m) {
  while (limit - p >= 8) {
    const std::uint64_t chars = LoadEight(p);
    if (!IsEightDigits(chars)) break;
    m = m * 100000000 + ParseEightDigits(chars);
    p += 8;
  }
  // The bytes after the last one loaded are 0, not digits: the count stops
  // at `limit` by itself.
  const std::uint64_t chars = LoadUpToEight(p, static_cast<std::size_t>(std::min<std::ptrdiff_t>(limit - p, 8)));
  const int count = CountLeadingDigits(chars);
  m = m * PowerOfTen(count) + ParseLeadingDigits(chars, count);
  return {p + count, m};
}

// ReadAmount on the first 255 bytes of `text`, taking "," as the point too,
// and checking on the way that those bytes are an amount text: the field
// reading rule then needs neither a normalised copy nor a second pass.
PrefixRead ReadPrefix(std::string_view text) {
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

  // Step 1: the sign, from the sign bit alone.
  const bool negative = (bits >> 63) != 0;
  if (negative) *out++ = '-';

  // No formula hands on an infinity or a NaN; they are written plainly
  // rather than pushed through the digit algorithm.
  if (!std::isfinite(value)) {
    const std::string_view text = std::isnan(value) ? "Nan" : "Inf";
    return static_cast<std::size_t>(std::copy(text.begin(), text.end(), out) - buffer);
  }

  // Step 2: the significant digits D and the point position P.
  Digits digits;
  const std::uint64_t fraction_bits = bits & ((std::uint64_t{1} << 52) - 1);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 && fraction_bits == 0) {
    digits.len = 0;  // Step 2a: zero
    digits.point = 1;
  } else {
    // Step 2b: |value| = f x 2^e with the top bit of f set, subnormals too.
    std::uint64_t f = ((std::uint64_t{1} << 52) | fraction_bits) << 11;
    int e = biased - 1075 - 11;
    if (biased == 0) {
      const int shift = std::countl_zero(fraction_bits);  // 12 to 63
      f = fraction_bits << shift;
      e = -1074 - shift;
    }
    digits = SignificantDigits(f, e);
  }

  // Step 3: round to the requested number of decimals.
  const int r = digits.point + decimals;
  if (r < 0) {
    digits.d = 0;
    digits.len = 0;
  } else {
    RoundToLength(digits, r);
  }

  // Step 4: the integer part, the point and the decimals, unless that text
  // would be longer than kMaxFormattedBytes.
  const int integer_len = digits.point <= 0 || digits.len == 0 ? 1 : digits.point;
  const int full_len = (negative ? 1 : 0) + integer_len + (decimals > 0 ? 1 + decimals : 0);
  static_assert(kFormatBufferBytes >= kMaxFormattedBytes);
  if (full_len <= static_cast<int>(kMaxFormattedBytes)) {
    return static_cast<std::size_t>(LayOut(out, digits, decimals) - buffer);
  }

  // Step 5: the exponent form, a blank in place of a missing sign.
  if (!negative) *out++ = ' ';
  RoundToLength(digits, 2);
  const std::uint64_t two = digits.len == 2 ? digits.d : digits.d * 10;  // first digit, second (0 when none)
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

std::string FormatAmount(double value, int decimals) {
  // Copied by its length. Tried: a fixed 15-byte copy into the string's short
  // buffer, cut to length, which spares memcpy its guess on the length; it
  // reads back bytes just stored in pieces, which the processor cannot
  // forward, and measured side by side it was slower.
  std::array<char, kFormatBufferBytes> buffer;
  return {buffer.data(), FormatAmountTo(buffer.data(), value, decimals)};
}

}  // namespace tva

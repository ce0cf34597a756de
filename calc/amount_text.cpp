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

// The significant digits of a value and the place of its decimal point:
// the value is 0.D x 10^point. Up to 21 digits are produced before the cut
// to 17.
struct Digits {
  std::array<char, 24> d;  // digit values 0 to 9, not characters; len of them set
  int len = 0;
  int point = 1;
};

// Adds 1 to the last of the first `keep` digits and carries to the left;
// digits that carried over to 0 are dropped, and a carry out of the first
// digit leaves D = 1 with the point one place further right. Requires
// 0 <= keep <= len; with keep = 0 the result is D = 1 as well.
void RoundUpAt(Digits& digits, int keep) {
  assert(keep >= 0 && keep <= digits.len);
  int i = keep - 1;
  while (i >= 0 && digits.d[static_cast<std::size_t>(i)] == 9) --i;
  if (i < 0) {
    digits.d[0] = 1;
    digits.len = 1;
    ++digits.point;
    return;
  }
  ++digits.d[static_cast<std::size_t>(i)];
  digits.len = i + 1;
}

// Rounds D to its first r digits (r >= 0) as the decimal rounding does:
// half up on the digit at r, and also up on a 4 followed by 9s up to the
// third-to-last digit when the second-to-last is an 8 or a 9. Those 9s are
// what the cut to 17 digits leaves of a decimal 5 that the binary value fell
// just short of, as in 1.0005 = 1.000499999999999989...
void RoundToLength(Digits& digits, int r) {
  assert(r >= 0);
  if (r >= digits.len) return;
  const auto at = [&](int i) { return digits.d[static_cast<std::size_t>(i)]; };
  bool up = at(r) >= 5;
  if (!up && at(r) == 4 && digits.len >= r + 4 && at(digits.len - 2) >= 8) {
    up = true;
    for (int i = r + 1; i <= digits.len - 3; ++i) {
      if (at(i) != 9) {
        up = false;
        break;
      }
    }
  }
  if (up) {
    RoundUpAt(digits, r);
  } else {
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
  // so its integer part has 1 to 20 digits and s is 0 or below.
  assert(s <= 0 && s > -128);
  const int fraction_bits = -s;
  const std::uint64_t integer = fraction_bits >= 64 ? 0 : q >> fraction_bits;
  assert(integer != 0);
  // Produced digits go straight into D.
  Digits digits;
  auto& produced = digits.d;
  int n = 0;
  for (std::uint64_t v = integer; v != 0; v /= 10) produced[static_cast<std::size_t>(n++)] = static_cast<char>(v % 10);
  std::reverse(produced.begin(), produced.begin() + n);
  digits.point = n - k_exponent;
  // The fraction digits, four at a time from the fraction held as a 64-bit
  // binary fraction. A group can overshoot the literal digit-by-digit loop
  // by up to three digits: past the 18th, they only tell whether the
  // fraction goes on; past the end of the fraction, they are 0s, and so are
  // stripped (the digit that uses the fraction up is never 0).
  assert(fraction_bits < 64);
  std::uint64_t fraction = fraction_bits == 0 ? 0 : q << (64 - fraction_bits);
  const int integer_digits = n;
  bool fraction_left = fraction != 0;
  if (n < 18 && fraction != 0) {
    while (n < 18 && fraction != 0) {
      const auto product = Mul128(fraction, 10000);
      const auto group = static_cast<unsigned>(product.high);
      fraction = product.low;
      const unsigned high = group / 100;
      const unsigned low = group % 100;
      produced[static_cast<std::size_t>(n++)] = static_cast<char>(high / 10);
      produced[static_cast<std::size_t>(n++)] = static_cast<char>(high % 10);
      produced[static_cast<std::size_t>(n++)] = static_cast<char>(low / 10);
      produced[static_cast<std::size_t>(n++)] = static_cast<char>(low % 10);
    }
    fraction_left = fraction != 0;
    if (n > 18) {
      for (int i = 18; i < n; ++i) fraction_left = fraction_left || produced[static_cast<std::size_t>(i)] != 0;
      n = 18;
    } else if (!fraction_left) {
      while (n > integer_digits && produced[static_cast<std::size_t>(n - 1)] == 0) --n;
    }
  }

  // Steps 2f and 2g: at most 17 digits, ties to even.
  digits.len = std::min(n, 17);
  if (n > 17) {
    const char next = produced[17];
    bool rest_nonzero = fraction_left;
    for (int i = 18; i < n; ++i) rest_nonzero = rest_nonzero || produced[static_cast<std::size_t>(i)] != 0;
    const bool odd = (produced[16] & 1) != 0;
    if (next > 5 || (next == 5 && (odd || rest_nonzero))) RoundUpAt(digits, 17);
  }
  return digits;
}

void PutDigits(char*& out, const Digits& digits, int from, int to) {
  for (int i = from; i < to; ++i) *out++ = static_cast<char>('0' + digits.d[static_cast<std::size_t>(i)]);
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

constexpr std::uint64_t kEachByte = 0x0101010101010101;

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
  if (text.size() - 1 < 8) return ReadShort(p, text.size());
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
    digits.len = 0;
  } else {
    RoundToLength(digits, r);
  }

  // Step 5: a text over 255 characters is written in exponent form instead.
  const int integer_len = digits.point <= 0 || digits.len == 0 ? 1 : digits.point;
  const int full_len = (negative ? 1 : 0) + integer_len + (decimals > 0 ? 1 + decimals : 0);
  if (full_len > static_cast<int>(kMaxAmountBytes)) {
    RoundToLength(digits, 2);
    *out++ = negative ? '-' : ' ';
    *out++ = static_cast<char>('0' + (digits.len >= 1 ? digits.d[0] : 0));
    *out++ = '.';
    *out++ = static_cast<char>('0' + (digits.len >= 2 ? digits.d[1] : 0));
    *out++ = 'E';
    const int exponent = digits.point - 1;
    *out++ = exponent >= 0 ? '+' : '-';
    const int magnitude = exponent >= 0 ? exponent : -exponent;
    *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return static_cast<std::size_t>(out - buffer);
  }

  // Step 4: sign, integer part, point, decimals padded with zeros.
  if (negative) *out++ = '-';
  int used = 0;  // digits of D written so far
  if (digits.point <= 0 || digits.len == 0) {
    *out++ = '0';
  } else {
    used = std::min(digits.point, digits.len);
    PutDigits(out, digits, 0, used);
    out = std::fill_n(out, digits.point - used, '0');
  }
  if (decimals > 0) {
    *out++ = '.';
    char* const first_decimal = out;
    if (digits.point < 0) out = std::fill_n(out, std::min(-digits.point, decimals), '0');
    PutDigits(out, digits, used, digits.len);
    out = std::fill_n(out, decimals - static_cast<int>(out - first_decimal), '0');
  }
  return static_cast<std::size_t>(out - buffer);
}

std::string FormatAmount(double value, int decimals) {
  std::array<char, kFormatBufferBytes> buffer;
  return {buffer.data(), FormatAmountTo(buffer.data(), value, decimals)};
}

}  // namespace tva

// Eight decimal digits at a time in one 64-bit word: loading and storing
// text bytes, checking, reading and writing digits. Internal to the amount
// conversions.
//
// A word holds up to 8 characters with the first one in its lowest byte, on
// any machine, so that a text's order is the word's order from low to high.
// Every test below is exact in each byte on its own: no carry or borrow
// crosses from one byte into the next.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tva::detail {

// A byte times this: that byte in every one of the 8.
inline constexpr std::uint64_t kEachByte = 0x0101010101010101;
inline constexpr std::uint64_t kZeroChars = 0x30 * kEachByte;  // "00000000"

// Returns the n bytes at p (n = 0 to 8) as a word, the bytes above them 0.
// Nothing past p + n is read: from 4 bytes on, two loads of 4 that overlap.
inline std::uint64_t LoadUpToEight(const char* p, std::size_t n) {
  assert(n <= 8);
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
  if constexpr (std::endian::native != std::endian::little) {
    std::uint64_t chars = 0;
    for (std::size_t i = 0; i < n; ++i) chars |= byte(i);
    return chars;
  } else if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&last, p + n - 4, sizeof last);
    return first | (std::uint64_t{last} << (8 * (n - 4)));
  } else if (n > 0) {
    return byte(0) | byte(n / 2) | byte(n - 1);
  } else {
    return 0;
  }
}

// Returns the 8 bytes at p as a word.
inline std::uint64_t LoadEight(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t chars;
    std::memcpy(&chars, p, sizeof chars);
    return chars;
  } else {
    return LoadUpToEight(p, 8);
  }
}

// Stores the 8 characters of a word at p.
inline void StoreEight(char* p, std::uint64_t chars) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &chars, sizeof chars);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(chars >> (8 * i));
  }
}

// Returns a word with 0x80 in each byte of `chars` that is not an ASCII
// digit and 0 in each byte that is one. XOR with "0" turns the digits, and
// only them, into 0 to 9; in the low 7 bits, adding 0x76 reaches the top bit
// from 10 up, and it cannot carry out of the byte.
inline std::uint64_t NonDigitBytes(std::uint64_t chars) {
  const std::uint64_t t = chars ^ kZeroChars;
  return (((t & (0x7F * kEachByte)) + 0x76 * kEachByte) | t) & (0x80 * kEachByte);
}

// Returns a word with 0x80 in each byte of `chars` that is "," or "." and 0
// in every other byte. Clearing bit 1 turns "." into ",", and only "." and
// "," into it; XOR with "," then leaves 0 exactly there, and a byte is 0
// when adding 0x7F to its low 7 bits does not reach the top bit.
inline std::uint64_t SeparatorBytes(std::uint64_t chars) {
  const std::uint64_t t = (chars & (0xFD * kEachByte)) ^ (',' * kEachByte);
  return ~(((t & (0x7F * kEachByte)) + 0x7F * kEachByte) | t) & (0x80 * kEachByte);
}

// Returns whether all 8 bytes of `chars` are ASCII digits.
inline bool IsEightDigits(std::uint64_t chars) { return NonDigitBytes(chars) == 0; }

// Returns how many bytes of `chars`, from the first, are ASCII digits before
// the first byte that is not one: 0 to 8.
inline int CountLeadingDigits(std::uint64_t chars) { return std::countr_zero(NonDigitBytes(chars)) / 8; }

// Returns the value of the 8 digits in `chars`, the first one the most
// significant; requires IsEightDigits(chars). Neighbouring digits are
// combined into pairs, pairs into fours, fours into the eight, each step in
// every lane at once.
inline std::uint32_t ParseEightDigits(std::uint64_t chars) {
  assert(IsEightDigits(chars));
  chars -= kZeroChars;
  chars = chars * 10 + (chars >> 8);  // each even byte: a two-digit pair
  const std::uint64_t pairs_low = chars & 0x000000FF000000FF;
  const std::uint64_t pairs_high = (chars >> 16) & 0x000000FF000000FF;
  return static_cast<std::uint32_t>(
      (pairs_low * (100 + (std::uint64_t{1000000} << 32)) + pairs_high * (1 + (std::uint64_t{10000} << 32))) >> 32);
}

// Returns the value of the first `count` bytes of `chars` (0 to 8), which
// must be digits; the bytes after them are ignored. The digits are moved to
// the top of the word behind "0"s and read as eight.
inline std::uint32_t ParseLeadingDigits(std::uint64_t chars, int count) {
  assert(count >= 0 && count <= 8);
  if (count == 0) return 0;
  const int gap = 8 * (8 - count);  // 0 to 56
  return ParseEightDigits((chars << gap) | (kZeroChars & ((std::uint64_t{1} << gap) - 1)));
}

// Returns the 8 decimal digits of v, leading zeros included, as characters;
// requires v < 10^8. The inverse of ParseEightDigits. The two halves of 4
// digits, then the pairs, then the digits are split in every lane at once,
// the quotients by multiplying: x 10486 / 2^20 divides by 100 exactly below
// 10^4, x 103 / 2^10 by 10 below 100.
inline std::uint64_t FormatEightDigits(std::uint32_t v) {
  assert(v < 100000000);
  std::uint64_t lanes = (v / 10000) | (std::uint64_t{v % 10000} << 32);  // two of 4 digits
  const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007F;
  lanes = (lanes << 16) - hundreds * ((100 << 16) - 1);  // four of 2 digits
  const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000F;
  lanes = (lanes << 8) - tens * ((10 << 8) - 1);  // eight of 1 digit
  return lanes | kZeroChars;
}

}  // namespace tva::detail

/*
 * Checks the helpers that handle eight characters of text as one 64-bit word, the first character
 * in the lowest byte. Word builds such a word with shifts alone, so it gives the same value on any
 * host byte order and serves as the reference or the input for the other checks. The two mask
 * tests try each byte value at each place, while the formatter is compared with snprintf and its
 * output parsed back. The tests share no state and can run in any order.
 */
#include "calc/eight_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace tva::detail {
namespace {

// The word a text of up to 8 bytes is, built byte by byte: first byte lowest.
std::uint64_t Word(std::string_view text) {
  std::uint64_t chars = 0;
  // The cast to unsigned char keeps a byte such as 0xFF from spreading ones over the bytes above
  // it. "12" gives 0x31 | 0x32 << 8 = 0x3231, and places past the end stay zero. A ninth byte
  // would shift by 64, which is undefined.
  for (std::size_t i = 0; i < text.size(); ++i) chars |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return chars;
}

TEST(LoadUpToEight, TakesTheFirstNBytesFirstLowestAndZerosAbove) {
  const char text[] = "12345678";
  for (std::size_t n = 0; n <= 8; ++n) {
    EXPECT_EQ(LoadUpToEight(text, n), Word(std::string_view(text, n))) << n;
  }
  EXPECT_EQ(LoadEight(text), Word("12345678"));
  // Bytes with the top bit set stay as they are (no sign extension).
  EXPECT_EQ(LoadUpToEight("\xFF\x80\xFE", 3), 0xFE80FFu);
  EXPECT_EQ(LoadUpToEight("\xFF\x80\xFE\x81\x82", 5), 0x8281FE80FFu);
}

TEST(StoreEight, WritesTheWordBackInTextOrder) {
  // The ninth byte stays zero and ends the string for EXPECT_STREQ.
  char out[9] = {};
  StoreEight(out, Word("a1b2c3d4"));
  EXPECT_STREQ(out, "a1b2c3d4");
}

// Every byte value in every place, the other seven digits: the mask marks
// exactly the bytes outside "0" to "9", whatever their neighbours.
TEST(NonDigitBytes, MarksExactlyTheBytesThatAreNotDigits) {
  for (int place = 0; place < 8; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      // Both ends of the digit range, so that a carry or borrow leaking out of the tested byte
      // would show in its neighbours.
      for (const char neighbour : {'0', '9'}) {
        std::string text(8, neighbour);
        text[static_cast<std::size_t>(place)] = static_cast<char>(byte);
        const bool digit = byte >= '0' && byte <= '9';
        // A marked byte has only its top bit set: "/" at place 2 gives 0x80 << 16 = 0x800000.
        const std::uint64_t expected = digit ? 0 : std::uint64_t{0x80} << (8 * place);
        ASSERT_EQ(NonDigitBytes(Word(text)), expected) << "byte " << byte << " at " << place;
        ASSERT_EQ(IsEightDigits(Word(text)), digit) << "byte " << byte << " at " << place;
      }
    }
  }
}

TEST(SeparatorBytes, MarksExactlyTheCommasAndPoints) {
  for (int place = 0; place < 8; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      for (const char neighbour : {',', '.', '0'}) {
        std::string text(8, neighbour);
        text[static_cast<std::size_t>(place)] = static_cast<char>(byte);
        std::uint64_t expected = 0;
        // Neighbours may be separators themselves, so all eight places count: "0" at place 0 among
        // commas gives 0x8080808080808000.
        for (std::size_t i = 0; i < 8; ++i) {
          if (text[i] == ',' || text[i] == '.') expected |= std::uint64_t{0x80} << (8 * i);
        }
        ASSERT_EQ(SeparatorBytes(Word(text)), expected) << "byte " << byte << " at " << place;
      }
    }
  }
}

TEST(CountLeadingDigits, StopsAtTheFirstOtherByte) {
  struct Case {
    const char* text;
    int count;
  };
  // "/" and ":" are the characters just below "0" and just above "9". Shorter texts end in zero
  // bytes, which must stop the count too.
  for (const Case c : {Case{"12345678", 8}, Case{"1234567.", 7}, Case{".2345678", 0}, Case{"12,45678", 2},
                       Case{"123", 3}, Case{"", 0}, Case{"9/", 1}, Case{"9:", 1}}) {
    EXPECT_EQ(CountLeadingDigits(Word(c.text)), c.count) << c.text;
  }
}

TEST(ParseEightDigits, ReadsTheFirstDigitAsTheMostSignificant) {
  EXPECT_EQ(ParseEightDigits(Word("00000000")), 0u);
  EXPECT_EQ(ParseEightDigits(Word("00000001")), 1u);
  EXPECT_EQ(ParseEightDigits(Word("10000000")), 10000000u);
  EXPECT_EQ(ParseEightDigits(Word("12345678")), 12345678u);
  EXPECT_EQ(ParseEightDigits(Word("99999999")), 99999999u);
}

TEST(ParseLeadingDigits, ReadsTheFirstCountDigitsAndIgnoresTheRest) {
  EXPECT_EQ(ParseLeadingDigits(Word("12345678"), 0), 0u);
  EXPECT_EQ(ParseLeadingDigits(Word("1.3"), 1), 1u);
  EXPECT_EQ(ParseLeadingDigits(Word("907,x"), 3), 907u);
  EXPECT_EQ(ParseLeadingDigits(Word("0012345"), 7), 12345u);
  EXPECT_EQ(ParseLeadingDigits(Word("98765432"), 8), 98765432u);
}

// Both directions against the C library: every four-digit value in both
// halves at once, then random values, so that every lane is met.
TEST(FormatEightDigits, WritesEightCharactersThatParseBack) {
  std::mt19937 random(8);
  char expected[16];
  for (int i = 0; i < 200000; ++i) {
    // Multiplying by 10001 repeats the value in both halves: 1234 gives 12341234, and 9999 gives
    // 99999999, still eight digits.
    const std::uint32_t v =
        i < 10000 ? static_cast<std::uint32_t>(i) * 10001 : static_cast<std::uint32_t>(random() % 100000000);
    std::snprintf(expected, sizeof expected, "%08u", static_cast<unsigned>(v));
    char out[9] = {};
    StoreEight(out, FormatEightDigits(v));
    ASSERT_STREQ(out, expected);
    ASSERT_EQ(ParseEightDigits(LoadEight(expected)), v) << expected;
  }
  // The edges of the two four-digit halves, each at 0 or 9999, and the step from 9999 to 10000
  // between them.
  for (const std::uint32_t v : {0u, 9999u, 10000u, 99990000u, 99999999u}) {
    std::snprintf(expected, sizeof expected, "%08u", static_cast<unsigned>(v));
    EXPECT_EQ(FormatEightDigits(v), Word(expected)) << v;
    EXPECT_EQ(ParseEightDigits(FormatEightDigits(v)), v);
  }
}

}  // namespace
}  // namespace tva::detail

#include "calc/amount_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "calc/calc_modes.h"

namespace tva {
namespace {

// The nearest double, as the C library reads a decimal text.
double Nearest(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Compares bit patterns, so that -0 and 0 or neighbouring doubles differ.
::testing::AssertionResult SameBits(double expected, double actual) {
  if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual)) {
    return ::testing::AssertionSuccess();
  }
  char text[128];
  std::snprintf(text, sizeof text, "expected %.17g, got %.17g", expected, actual);
  return ::testing::AssertionFailure() << text;
}

struct TextCase {
  const char* name;
  std::string text;
  bool amount;
  double value;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class FieldReading : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldReading, RecognisesAndReads) {
  const TextCase& c = GetParam();
  EXPECT_EQ(IsAmountText(c.text), c.amount);
  EXPECT_TRUE(SameBits(c.value, ReadFieldValue(c.text)));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FieldReading,
    ::testing::Values(
        TextCase{"comma", "12,5", true, 12.5}, TextCase{"point", "12.5", true, 12.5},
        TextCase{"empty", "", true, 0.0}, TextCase{"lone_comma", ",", true, 0.0},
        TextCase{"lone_point", ".", true, 0.0}, TextCase{"leading_zeros", "007", true, 7.0},
        TextCase{"trailing_point", "5.", true, 5.0}, TextCase{"leading_comma", ",5", true, 0.5},
        TextCase{"zero_fraction", "0.000", true, 0.0},
        TextCase{"neighbour_of_nearest", "6.63327", true, 6.6332699999999996},
        // m = 2^60 + 128, halfway between two doubles: the 20th digit 5 with
        // a later nonzero digit, even one followed by a zero, rounds m up and
        // the value with it; with only zeros after it, m is even and stays.
        TextCase{"twentieth_digit_five_later_nonzero", "1152921504606847104.510", true, 1152921504606847232.0},
        TextCase{"twentieth_digit_five_then_zeros", "1152921504606847104.500", true, 1152921504606846976.0},
        TextCase{"two_points", "1.2.3", false, 0.0}, TextCase{"comma_and_point", "1,2.3", false, 0.0},
        TextCase{"two_commas", "1,,2", false, 0.0}, TextCase{"minus", "-5", false, 0.0},
        TextCase{"plus", "+5", false, 0.0}, TextCase{"leading_blank", " 5", false, 0.0},
        TextCase{"inner_blank", "1 000", false, 0.0}, TextCase{"trailing_blank", "5 ", false, 0.0},
        TextCase{"exponent", "1e3", false, 0.0}, TextCase{"euro_sign", "5\xE2\x82\xAC", false, 0.0},
        TextCase{"letter", "12a", false, 0.0}, TextCase{"colon_after_nine", "12:5", false, 0.0},
        TextCase{"slash_before_zero_long", "123456789/12", false, 0.0}, TextCase{"nul_byte", std::string("1\0" "2", 3), false, 0.0},
        TextCase{"invalid_utf8", "1\xFF", false, 0.0},
        TextCase{"arabic_indic_digit", "\xD9\xA3", false, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NormaliseSeparator, ReplacesEveryCommaAndLeavesTheTextAlone) {
  const std::string text = "1,2,3";
  EXPECT_EQ(NormaliseSeparator(text), "1.2.3");
  EXPECT_EQ(text, "1,2,3");
  EXPECT_EQ(NormaliseSeparator(""), "");
}

TEST(ReadAmount, ReadsOnlyTheFirst255Bytes) {
  const std::string first255(255, '7');
  EXPECT_TRUE(SameBits(ReadAmount(first255), ReadAmount(first255 + std::string(45, '9'))));
  EXPECT_TRUE(SameBits(Nearest(first255), ReadFieldValue(first255 + "123")));
  // A separator past byte 255 is never seen.
  EXPECT_TRUE(SameBits(ReadAmount(first255), ReadFieldValue(first255 + ",5")));
  // The smallest and largest values a 255-byte text can hold stay normal.
  std::string smallest = ".";  // built by appending: GCC 12 warns falsely on "." + std::string
  smallest.append(253, '0').append("1");
  EXPECT_GT(ReadAmount(smallest), 0.0);
  EXPECT_TRUE(std::isfinite(ReadAmount(std::string(255, '9'))));
}

TEST(ReadAmount, HugeTextsReadInOnePassWithoutChangingTheValue) {
  const std::string megabyte(1 << 20, '5');
  EXPECT_TRUE(SameBits(ReadAmount(megabyte.substr(0, 255)), ReadFieldValue(megabyte)));
  std::string garbage = megabyte;
  garbage[garbage.size() - 1] = 'x';
  EXPECT_EQ(ReadFieldValue(garbage), 0.0);
}

TEST(ReadAmount, IntegersOfUpTo19DigitsReadAsTheNearestDouble) {
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 19);
    std::uint64_t limit = 1;
    for (int d = 0; d < digits; ++d) limit *= 10;
    const std::string text = std::to_string(random() % limit);
    ASSERT_TRUE(SameBits(Nearest(text), ReadAmount(text))) << text;
  }
  for (const char* text : {"9007199254740993", "9007199254740995", "9999999999999999999", "18446744073709551",
                           "0000000000000000000000009007199254740993"}) {
    EXPECT_TRUE(SameBits(Nearest(text), ReadAmount(text))) << text;
  }
}

TEST(ReadAmount, EveryTwoAndThreeDecimalTextReadsAsTheNearestDouble) {
  char text[32];
  for (int cents = 0; cents <= 999999; ++cents) {
    std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
    ASSERT_TRUE(SameBits(Nearest(text), ReadAmount(text))) << text;
  }
  for (int mils = 0; mils <= 999999; ++mils) {
    std::snprintf(text, sizeof text, "%d.%03d", mils / 1000, mils % 1000);
    ASSERT_TRUE(SameBits(Nearest(text), ReadAmount(text))) << text;
  }
}

struct FormatCase {
  const char* name;
  double value;
  const char* text;
  friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

class Formatting : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formatting, WritesThreeDecimals) { EXPECT_EQ(FormatAmount(GetParam().value, 3), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Values, Formatting,
    ::testing::Values(
        FormatCase{"zero", 0.0, "0.000"}, FormatCase{"minus_zero", -0.0, "-0.000"},
        FormatCase{"negative_rounding_to_zero", -0.0004, "-0.000"}, FormatCase{"negative_half", -0.0005, "-0.001"},
        FormatCase{"half_of_last_decimal", 0.0005, "0.001"}, FormatCase{"below_half", 0.00049, "0.000"},
        FormatCase{"exact_binary_tie", 0.0625, "0.063"}, FormatCase{"exact_binary_tie_above_one", 1.0625, "1.063"},
        FormatCase{"decimal_tie_stored_below", 1.0005, "1.001"}, FormatCase{"carry_into_new_digit", 99.9995, "100.000"},
        FormatCase{"tie_after_zeros", 0.0045, "0.005"}, FormatCase{"tie_four_decimals", 1.1115, "1.112"},
        FormatCase{"third_of_250", 83.33333333333334, "83.333"}, FormatCase{"no_rounding_needed", 2.675, "2.675"},
        FormatCase{"tie_above_thousand", 1234.5675, "1234.568"},
        FormatCase{"two_to_the_64", 18446744073709551616.0, "18446744073709552000.000"},
        FormatCase{"ten_to_the_20", 1e20, "100000000000000000000.000"},
        FormatCase{"ten_to_the_251", 1e251, " 1.0E+251"},
        FormatCase{"largest_double", std::numeric_limits<double>::max(), " 1.8E+308"},
        FormatCase{"negative_ten_to_the_251", -1e251, "-1.0E+251"},
        FormatCase{"smallest_subnormal", std::numeric_limits<double>::denorm_min(), "0.000"},
        FormatCase{"negative_tiny", -1e-300, "-0.000"}, FormatCase{"plain", 123456.789, "123456.789"},
        FormatCase{"below_four", 3.14159, "3.142"}, FormatCase{"cut_not_rounded", 0.1234, "0.123"},
        FormatCase{"four_without_nines", 1.00049, "1.000"},
        // The 4-then-9s rule (D = 12345678901234982: 4, 9, 8 after the cut of
        // 4 digits, the shortest it applies to) and its reach: a tail from
        // 20 below the half up (D = 1.0004999999999984, 16 below), not 21.
        FormatCase{"four_nine_eight_on_a_cut_of_four", 1234567890.1234982, "1234567890.124"},
        FormatCase{"four_then_nines_16_below_half", 1.0004999999999984, "1.001"},
        FormatCase{"four_then_nines_21_below_half", 1.000499999999998, "1.000"},
        // The 17-digit cut carries 1.0004984999999999|9... up to D = 10004985:
        // the zeros it leaves are dropped, so D ends in 8 5 and the rule applies.
        FormatCase{"carry_at_17_digits_drops_zeros", 1.0004985, "1.001"},
        // Exact ties at the 18th digit, 12345678901234.4375 and .5625: the
        // odd 17th digit rounds up, the even one stays.
        FormatCase{"tie_at_18th_digit_odd_rounds_up", 12345678901234.4375, "12345678901234.438"},
        FormatCase{"tie_at_18th_digit_even_stays", 12345678901234.5625, "12345678901234.562"},
        // Eight digits in all: the last one is the text's 9th character.
        FormatCase{"eight_digits", 98765.432, "98765.432"}, FormatCase{"eight_digits_minus", -10000.001, "-10000.001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatAmount, InfinitiesAndNansTakeTheSignLikeEveryText) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(FormatAmount(infinity, 3), "Inf");
  EXPECT_EQ(FormatAmount(-infinity, 3), "-Inf");
  EXPECT_EQ(FormatAmount(std::copysign(nan, 1.0), 3), "Nan");
  EXPECT_EQ(FormatAmount(std::copysign(nan, -1.0), 3), "-Nan");
}

TEST(FormatAmount, OtherNumbersOfDecimals) {
  EXPECT_EQ(FormatAmount(2.5, 0), "3");
  EXPECT_EQ(FormatAmount(0.4, 0), "0");
  EXPECT_EQ(FormatAmount(-0.0, 0), "-0");
  EXPECT_EQ(FormatAmount(1.005, 2), "1.01");
  EXPECT_EQ(FormatAmount(0.001, 1), "0.0");
  EXPECT_EQ(FormatAmount(5.0, 6), "5.000000");
}

TEST(FormatAmount, SwitchesToExponentFormPast255Characters) {
  // 1e250 as a double lies just below 10^250: 250 digits, written in full
  // with the output decimals even with a minus sign (255 characters);
  // -1e251's 256 characters are not.
  constexpr int n = kOutputDecimals;
  static_assert(1 + 250 + 1 + n == 255);
  const std::string negative = FormatAmount(-1e250, n);
  EXPECT_EQ(negative.size(), 255u);
  EXPECT_EQ(negative.substr(0, 18), "-99999999999999992");
  EXPECT_EQ(FormatAmount(9.99e250, n).size(), 255u);
  EXPECT_EQ(FormatAmount(-9.96e250, n), "-1.0E+251");
  EXPECT_EQ(FormatAmount(1.26e300, 3), " 1.3E+300");
  EXPECT_EQ(FormatAmount(1.249e300, 3), " 1.2E+300");
  // The 4-then-9s rule applies to the two exponent digits too.
  EXPECT_EQ(FormatAmount(1.2499999999999999e300, 3), " 1.3E+300");
}

// Up to 99999.999, so every length of the eight-digit layout is met, every
// last digit in every place included.
TEST(FormatAmount, EveryCanonicalThreeDecimalTextComesBackUnchanged) {
  char text[16] = "0.000";
  std::size_t length = 5;
  char out[kFormatBufferBytes];
  for (int mils = 0; mils <= 99999999; ++mils) {
    const std::string_view canonical(text, length);
    const std::size_t written = FormatAmountTo(out, ReadAmount(canonical), 3);
    ASSERT_EQ(std::string_view(out, written), canonical);
    // The next text: add one mil, carrying over the point; a carry out of
    // the first digit makes the text one longer.
    std::size_t i = length;
    while (i-- > 0 && (text[i] == '.' || text[i] == '9')) {
      if (text[i] == '9') text[i] = '0';
    }
    if (i == static_cast<std::size_t>(-1)) {
      std::memmove(text + 1, text, length++);
      text[0] = '1';
    } else {
      ++text[i];
    }
  }
  EXPECT_EQ(std::string_view(text, length), "100000.000");
}

}  // namespace
}  // namespace tva

/*
 * Runs Recompute over four text fields and compares the texts it leaves with worked results, then
 * calls the formulas and RolesOf directly. Two in-memory stores stand in for the window: one
 * stores and records each write, the other starts a nested Recompute from inside SetText. The
 * table cases go through both stores and must end with the same four texts, so a result may not
 * depend on whether writes re-enter. Field texts are compared as strings and formula results as
 * exact doubles, so a change in rounding or in the order of operations shows up here.
 */
#include "calc/calc_modes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tva {
namespace {

using A = AmountField;

// A plain in-memory store that records every write.
class MemoryFields : public FieldAccess {
 public:
  MemoryFields() = default;
  // The arguments fill slots 0 to 3, so their order has to match the numeric values of AmountField
  // that Index uses.
  MemoryFields(std::string ttc, std::string tva, std::string ht, std::string part)
      : texts_{std::move(ttc), std::move(tva), std::move(ht), std::move(part)} {}

  std::string GetText(AmountField field) const override { return texts_[Index(field)]; }
  void SetText(AmountField field, std::string_view text) override {
    // Recorded without comparing texts, so writing "" over "" still counts; the test with all
    // fields empty depends on that.
    writes.push_back(field);
    texts_[Index(field)] = text;
  }
  const std::string& operator[](AmountField field) const { return texts_[Index(field)]; }

  std::vector<AmountField> writes;

 protected:
  static std::size_t Index(AmountField field) { return static_cast<std::size_t>(field); }
  std::array<std::string, 4> texts_;
};

// Behaves as the window's edits do: a different text runs the change handler,
// and so Recompute, before SetText returns; an equal text does nothing.
class ReentrantFields : public MemoryFields {
 public:
  using MemoryFields::MemoryFields;
  CalcMode mode = CalcMode::None;
  int depth = 0;
  int deepest = 0;
  // Counts only writes that altered a text, those of nested runs included.
  int changes = 0;

  // Replaces the recording version without calling it, so `writes` stays empty in this class; use
  // `changes` instead.
  void SetText(AmountField field, std::string_view text) override {
    // This ends the recursion: once a nested run produces the texts already held, no further run
    // starts.
    if (texts_[Index(field)] == text) return;
    // Stored before Recompute runs, so that the nested run reads the new text and finds it equal
    // when it writes the same output again.
    texts_[Index(field)] = text;
    ++changes;
    ++depth;
    deepest = std::max(deepest, depth);
    Recompute(mode, *this);
    --depth;
  }
};

// Both arrays are indexed by the numeric value of AmountField, and `name` becomes part of the
// test's name, so it must be unique and made of letters, digits and underscores.
struct ModeCase {
  const char* name;
  CalcMode mode;
  std::array<const char*, 4> before;  // TTC, TVA %, HT, Part TVA
  std::array<const char*, 4> after;
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class Recomputing : public ::testing::TestWithParam<ModeCase> {};

TEST_P(Recomputing, WritesTheOutputsAndLeavesTheInputs) {
  const ModeCase& c = GetParam();
  MemoryFields plain(c.before[0], c.before[1], c.before[2], c.before[3]);
  Recompute(c.mode, plain);
  ReentrantFields nested(c.before[0], c.before[1], c.before[2], c.before[3]);
  nested.mode = c.mode;
  // With TVA 20 and part TVA 20, the outer run writes HT "100.000" (depth 1); the run inside finds
  // HT equal and writes TTC "120.000" (depth 2); the innermost finds both equal. Back in the outer
  // run, the TTC write changes nothing.
  Recompute(c.mode, nested);
  for (int i = 0; i < 4; ++i) {
    const auto field = static_cast<AmountField>(i);
    EXPECT_EQ(plain[field], c.after[static_cast<std::size_t>(i)]) << "field " << i;
    EXPECT_EQ(nested[field], plain[field]) << "field " << i;
  }
  // The nested runs settle: at most two are ever open inside the outer one.
  EXPECT_LE(nested.deepest, 2);
}

// In ttc_ht_unrounded_rate the rate is 1 / 3000 x 100 = 0.0333..., shown as "0.033"; working from
// that text would give a part TVA of 0.990 instead of 1.000. In ttc_part_equal_divides_by_zero, HT
// is 100 - 100 = 0 and is written as "0.000"; the rate then divides by it, has no result, and its
// stale text is emptied.
INSTANTIATE_TEST_SUITE_P(
    Modes, Recomputing,
    ::testing::Values(
        ModeCase{"ttc_tva", CalcMode::TtcTva, {"120", "20", "", ""}, {"120", "20", "100.000", "20.000"}},
        ModeCase{"ttc_tva_thirds", CalcMode::TtcTva, {"100", "20", "", ""}, {"100", "20", "83.333", "16.667"}},
        ModeCase{"ttc_tva_comma_rate", CalcMode::TtcTva, {"100", "5,5", "", ""}, {"100", "5,5", "94.787", "5.213"}},
        ModeCase{"tva_ht", CalcMode::TvaHt, {"", "20", "100", ""}, {"120.000", "20", "100", "20.000"}},
        ModeCase{"ttc_ht", CalcMode::TtcHt, {"120", "", "100", ""}, {"120", "20.000", "100", "20.000"}},
        ModeCase{"ttc_part", CalcMode::TtcPartTva, {"120", "", "", "20"}, {"120", "20.000", "100.000", "20"}},
        ModeCase{"ttc_part_negative", CalcMode::TtcPartTva, {"100", "", "", "150"},
                 {"100", "-300.000", "-50.000", "150"}},
        ModeCase{"tva_part", CalcMode::TvaPartTva, {"", "20", "", "20"}, {"120.000", "20", "100.000", "20"}},
        ModeCase{"ht_part", CalcMode::HtPartTva, {"", "", "100", "20"}, {"120.000", "20.000", "100", "20"}},
        ModeCase{"ht_part_rounded_inputs", CalcMode::HtPartTva, {"", "", "83.333", "16.667"},
                 {"100.000", "20.000", "83.333", "16.667"}},
        // Each operation rounded on its own: a fused multiply-add in the TTC
        // formula would give 9991.856.
        ModeCase{"tva_ht_no_fused_multiply_add", CalcMode::TvaHt, {"", "69,5", "5894,90", ""},
                 {"9991.855", "69,5", "5894,90", "4096.956"}},
        // The second output comes from the unrounded first, not from its text.
        ModeCase{"ttc_ht_unrounded_rate", CalcMode::TtcHt, {"3001", "", "3000", ""},
                 {"3001", "0.033", "3000", "1.000"}},
        ModeCase{"ht_part_unrounded_rate", CalcMode::HtPartTva, {"", "", "3000", "1"},
                 {"3001.000", "0.033", "3000", "1"}},
        // Inputs keep their own spelling.
        ModeCase{"inputs_untouched", CalcMode::TtcHt, {"0120", "", "0100,0", ""},
                 {"0120", "20.000", "0100,0", "20.000"}},
        // A missing input writes nothing: outputs keep what they had.
        ModeCase{"second_input_empty", CalcMode::TtcTva, {"100", "", "old", "old"}, {"100", "", "old", "old"}},
        ModeCase{"input_not_an_amount", CalcMode::TtcTva, {"1.2.3", "20", "5", "6"}, {"1.2.3", "20", "5", "6"}},
        ModeCase{"input_zero", CalcMode::TvaHt, {"7", "0", "100", "8"}, {"7", "0", "100", "8"}},
        ModeCase{"input_lone_comma", CalcMode::TvaHt, {"7", ",", "100", "8"}, {"7", ",", "100", "8"}},
        ModeCase{"mode_none", CalcMode::None, {"120", "20", "", ""}, {"120", "20", "", ""}},
        ModeCase{"mode_out_of_range", static_cast<CalcMode>(7), {"120", "20", "", ""}, {"120", "20", "", ""}},
        // No result from a formula: earlier outputs written, the rest emptied.
        ModeCase{"ttc_part_equal_divides_by_zero", CalcMode::TtcPartTva, {"100", "stale", "stale", "100"},
                 {"100", "", "0.000", "100"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks at the calls rather than the texts, since an output emptied by mistake would look the same
// here. Mode 7 is outside the valid modes.
TEST(Recompute, WritesNothingWhenAllFieldsAreEmpty) {
  for (int mode = 0; mode <= 7; ++mode) {
    MemoryFields fields;
    Recompute(static_cast<CalcMode>(mode), fields);
    EXPECT_TRUE(fields.writes.empty()) << "mode " << mode;
  }
}

TEST(Recompute, WritesFirstOutputThenSecondAndNeverAnInput) {
  MemoryFields fields("", "20", "", "20");
  Recompute(CalcMode::TvaPartTva, fields);
  // HT comes first because TTC is built on it: 20 / 20 x 100 = 100, then 120. Comparing the whole
  // vector also rules out a repeated write.
  EXPECT_EQ(fields.writes, (std::vector<AmountField>{A::Ht, A::Ttc}));
}

TEST(Recompute, TypingTheSecondInputCompletesTheMode) {
  ReentrantFields fields("100", "", "", "");
  fields.mode = CalcMode::TtcTva;
  Recompute(fields.mode, fields);
  EXPECT_EQ(fields.changes, 0);
  // No explicit Recompute follows: the change itself triggers it, giving 100 / 1.02 = 98.039 and
  // the remaining 1.961.
  fields.SetText(A::Tva, "2");
  EXPECT_EQ(fields[A::Ht], "98.039");
  EXPECT_EQ(fields[A::PartTva], "1.961");
}

TEST(Recompute, OverflowEmptiesTheOutputsInsteadOfShowingInfinity) {
  const std::string huge = "9" + std::string(200, '0');  // 9e200
  MemoryFields fields("", huge, huge, "");
  // Both outputs start non-empty, so that emptied can be told from left alone. The product, near
  // 8.1e399 even after the division by 100, is far beyond the largest double, about 1.8e308.
  fields.SetText(A::Ttc, "12");
  fields.SetText(A::PartTva, "34");
  Recompute(CalcMode::TvaHt, fields);
  EXPECT_EQ(fields[A::Ttc], "");
  EXPECT_EQ(fields[A::PartTva], "");

  // The first output fits, the second overflows (1e250 x 1e59 in HT x rate):
  // only the second goes.
  MemoryFields second("", "1" + std::string(250, '0'), "1" + std::string(59, '0'), "stale");
  // The TTC formula divides the rate by 100 first, so it stays at 1e248 x 1e59 = 1e307, within
  // range.
  Recompute(CalcMode::TvaHt, second);
  EXPECT_EQ(second[A::Ttc], " 1.0E+307");
  EXPECT_EQ(second[A::PartTva], "");
}

TEST(Formulas, FollowTheWrittenOrderOfOperations) {
  // Worked out one rounded operation at a time: ((20 / 100) x 0.1) + 0.1,
  // where 0.1 x 1.2 gives 0x1.eb851eb851eb8p-4; and ((69.5 / 100) x
  // 5894.9) + 5894.9, where a fused multiply-add gives 0x1.383ed810624ddp+13.
  EXPECT_EQ(*TtcFromTvaHt(20, 0.1), 0x1.eb851eb851eb9p-4);
  // The exact sum is 9991.8555, a tie at three decimals, so this one unit in the last place
  // decides between "9991.855" and "9991.856" in the table case with the same inputs.
  EXPECT_EQ(*TtcFromTvaHt(69.5, 5894.9), 0x1.383ed810624dcp+13);
  EXPECT_EQ(*TvaFromTtcHt(120, 100), 20.0);
  EXPECT_EQ(*TvaFromHtPartTva(100, 20), 20.0);
  EXPECT_EQ(*HtFromTtcTva(120, 20), 100.0);
  EXPECT_EQ(*HtFromTvaPartTva(20, 20), 100.0);
  EXPECT_EQ(*HtFromTtcPartTva(120, 20), 100.0);
  EXPECT_EQ(*PartTvaFromHtTva(100, 20), 20.0);
}

TEST(Formulas, FailuresHaveNoResultAndUnderflowIsZero) {
  const double max = std::numeric_limits<double>::max();
  EXPECT_FALSE(TvaFromTtcHt(100, 0).has_value());   // division by zero
  // 0 / 0 gives a NaN, not an infinity, so a check for infinity alone would let it through.
  EXPECT_FALSE(TvaFromTtcHt(0, 0).has_value());     // invalid: 0 / 0
  EXPECT_FALSE(TvaFromHtPartTva(0, 1).has_value());
  EXPECT_FALSE(HtFromTvaPartTva(0, 1).has_value());
  EXPECT_FALSE(PartTvaFromHtTva(max, 200).has_value());  // overflow
  EXPECT_FALSE(TtcFromTvaHt(max, max).has_value());
  EXPECT_FALSE(HtFromTtcPartTva(-max, max).has_value());
  // 1e-300 / 1e300 is too small for a double and becomes 0, which counts as a result, unlike an
  // overflow.
  EXPECT_EQ(*TvaFromHtPartTva(1e300, 1e-300), 0.0);
}

TEST(RolesOf, NamesInputsAndOutputsOfEveryMode) {
  const auto roles = RolesOf(CalcMode::TtcPartTva);
  ASSERT_TRUE(roles.has_value());
  EXPECT_EQ(roles->firstInput, A::Ttc);
  EXPECT_EQ(roles->secondInput, A::PartTva);
  EXPECT_EQ(roles->firstOutput, A::Ht);
  EXPECT_EQ(roles->secondOutput, A::Tva);
  EXPECT_FALSE(RolesOf(CalcMode::None).has_value());
  // A value outside the enumerators must yield no roles rather than index past a table.
  EXPECT_FALSE(RolesOf(static_cast<CalcMode>(200)).has_value());
}

}  // namespace
}  // namespace tva

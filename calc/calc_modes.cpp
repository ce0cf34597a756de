#include "calc/calc_modes.h"

#include <array>
#include <cmath>

#include "calc/amount_text.h"

namespace tva {
namespace {

using A = AmountField;

// An infinity or a NaN means an operation on the way divided by zero,
// overflowed or was invalid: every intermediate here either feeds the result
// or is a divisor at least 1, so a failure always shows in the result.
std::optional<double> Result(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

constexpr std::size_t Index(AmountField field) { return static_cast<std::size_t>(field); }

// A mode's second output, from its inputs and its unrounded first output.
using SecondFormula = std::optional<double> (*)(const std::array<double, kAmountFieldCount>& values, double first);

struct ModeRow {
  ModeRoles roles;
  std::optional<double> (*first)(double, double);  // of the two inputs, in the order tested
  SecondFormula second;
};

// The modes 1 to 6, in order.
const std::array<ModeRow, 6> kModeRows{{
    // 1 TtcTva: HT from TTC and rate, then Part TVA from HT and rate.
    {{A::Ttc, A::Tva, A::Ht, A::PartTva},
     HtFromTtcTva,
     [](const auto& v, double ht) { return PartTvaFromHtTva(ht, v[Index(A::Tva)]); }},
    // 2 TvaHt: TTC from rate and HT, then Part TVA from HT and rate.
    {{A::Tva, A::Ht, A::Ttc, A::PartTva},
     TtcFromTvaHt,
     [](const auto& v, double) { return PartTvaFromHtTva(v[Index(A::Ht)], v[Index(A::Tva)]); }},
    // 3 TtcHt: rate from TTC and HT, then Part TVA from HT and the rate.
    {{A::Ttc, A::Ht, A::Tva, A::PartTva},
     TvaFromTtcHt,
     [](const auto& v, double rate) { return PartTvaFromHtTva(v[Index(A::Ht)], rate); }},
    // 4 TtcPartTva: HT from TTC and Part TVA, then the rate from TTC and HT.
    {{A::Ttc, A::PartTva, A::Ht, A::Tva},
     HtFromTtcPartTva,
     [](const auto& v, double ht) { return TvaFromTtcHt(v[Index(A::Ttc)], ht); }},
    // 5 TvaPartTva: HT from rate and Part TVA, then TTC from rate and HT.
    {{A::Tva, A::PartTva, A::Ht, A::Ttc},
     HtFromTvaPartTva,
     [](const auto& v, double ht) { return TtcFromTvaHt(v[Index(A::Tva)], ht); }},
    // 6 HtPartTva: rate from HT and Part TVA, then TTC from the rate and HT.
    {{A::Ht, A::PartTva, A::Tva, A::Ttc},
     TvaFromHtPartTva,
     [](const auto& v, double rate) { return TtcFromTvaHt(rate, v[Index(A::Ht)]); }},
}};

const ModeRow* RowOf(CalcMode mode) {
  const auto n = static_cast<std::size_t>(mode);
  return n >= 1 && n <= kModeRows.size() ? &kModeRows[n - 1] : nullptr;
}

}  // namespace

std::optional<ModeRoles> RolesOf(CalcMode mode) noexcept {
  const ModeRow* row = RowOf(mode);
  if (row == nullptr) return std::nullopt;
  return row->roles;
}

std::optional<double> TtcFromTvaHt(double rate, double ht) noexcept { return Result(((rate / 100.0) * ht) + ht); }
std::optional<double> TvaFromTtcHt(double ttc, double ht) noexcept { return Result(((ttc - ht) / ht) * 100.0); }
std::optional<double> TvaFromHtPartTva(double ht, double part) noexcept { return Result((part * 100.0) / ht); }
std::optional<double> HtFromTtcTva(double ttc, double rate) noexcept { return Result(ttc / ((rate / 100.0) + 1.0)); }
std::optional<double> HtFromTvaPartTva(double rate, double part) noexcept { return Result((part * 100.0) / rate); }
std::optional<double> HtFromTtcPartTva(double ttc, double part) noexcept { return Result(ttc - part); }
std::optional<double> PartTvaFromHtTva(double ht, double rate) noexcept { return Result((ht * rate) / 100.0); }

void Recompute(CalcMode mode, FieldAccess& fields) {
  // Step 1: all four values before anything is written; a nested run from
  // inside SetText below reads the fields afresh and settles on its own.
  std::array<double, kAmountFieldCount> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = ReadFieldValue(fields.GetText(static_cast<AmountField>(i)));
  }

  // Steps 2 and 3: a known mode whose inputs are both greater than 0
  // (a NaN is not).
  const ModeRow* row = RowOf(mode);
  if (row == nullptr) return;
  const double first_input = values[Index(row->roles.firstInput)];
  if (!(first_input > 0)) return;
  const double second_input = values[Index(row->roles.secondInput)];
  if (!(second_input > 0)) return;

  // Steps 4 and 5: the second output from the unrounded first. A formula
  // without a result empties its output and every output after it.
  const std::optional<double> first = row->first(first_input, second_input);
  if (!first) {
    fields.SetText(row->roles.firstOutput, "");
    fields.SetText(row->roles.secondOutput, "");
    return;
  }
  fields.SetText(row->roles.firstOutput, FormatAmount(*first, kOutputDecimals));
  const std::optional<double> second = row->second(values, *first);
  fields.SetText(row->roles.secondOutput, second ? FormatAmount(*second, kOutputDecimals) : std::string());
}

}  // namespace tva

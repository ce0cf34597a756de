// The six calculation modes, the formulas that relate the four amounts, and
// Recompute, which turns a mode's two input fields into its two outputs.
//
// Everything here is pure but Recompute, which reaches the fields only through
// FieldAccess. All arithmetic is IEEE double, one rounded operation at a time
// in the written order (this library is built with -ffp-contract=off).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tva {

// The four amounts, one per field of the window.
enum class AmountField : std::uint8_t {
  Ttc,      // amount including tax (Edit1, "TTC")
  Tva,      // tax rate in percent, 20 meaning 20 % (Edit2, "TVA %")
  Ht,       // amount excluding tax (Edit3, "HT")
  PartTva,  // tax amount (Edit4, "Part TVA")
};

inline constexpr int kAmountFieldCount = 4;

// The calculation mode, one byte. None (0) only before the window is first
// shown; any byte outside 1 to 6 makes Recompute do nothing.
enum class CalcMode : std::uint8_t {
  None = 0,
  TtcTva = 1,
  TvaHt = 2,
  TtcHt = 3,
  TtcPartTva = 4,
  TvaPartTva = 5,
  HtPartTva = 6,
};

// A mode's two inputs, in the order they are tested, and its two outputs, in
// the order they are computed and written.
struct ModeRoles {
  AmountField firstInput;
  AmountField secondInput;
  AmountField firstOutput;
  AmountField secondOutput;
};

// The roles of modes 1 to 6; nullopt for any other byte.
std::optional<ModeRoles> RolesOf(CalcMode mode) noexcept;

// The seven formulas. Each returns nullopt instead of an infinity or a NaN:
// a division by zero, an overflow or an invalid operation is "no result".
// Results too small to represent come out as 0, which is a result.
std::optional<double> TtcFromTvaHt(double rate, double ht) noexcept;       // ((rate / 100) x ht) + ht
std::optional<double> TvaFromTtcHt(double ttc, double ht) noexcept;       // ((ttc - ht) / ht) x 100
std::optional<double> TvaFromHtPartTva(double ht, double part) noexcept;  // (part x 100) / ht
std::optional<double> HtFromTtcTva(double ttc, double rate) noexcept;     // ttc / ((rate / 100) + 1)
std::optional<double> HtFromTvaPartTva(double rate, double part) noexcept;  // (part x 100) / rate
std::optional<double> HtFromTtcPartTva(double ttc, double part) noexcept;   // ttc - part
std::optional<double> PartTvaFromHtTva(double ht, double rate) noexcept;    // (ht x rate) / 100

// How Recompute sees the fields. The window implements it over its edits; a
// SetText with a different text there runs that field's change handler, and
// so Recompute again, before it returns. An equal text must do nothing.
class FieldAccess {
 public:
  virtual std::string GetText(AmountField field) const = 0;
  virtual void SetText(AmountField field, std::string_view text) = 0;

 protected:
  ~FieldAccess() = default;
};

// The number of decimals of every computed field.
inline constexpr int kOutputDecimals = 3;

// Reads all four fields, and when both inputs of `mode` are greater than 0
// writes its two outputs with kOutputDecimals decimals, the second computed from the
// unrounded first. Never writes an input. When an input is missing (empty,
// not an amount, zero or negative) it writes nothing. When a formula has no
// result, the outputs before it are written and that output and the ones
// after it are emptied, so that no stale number stays beside a fresh one.
//
// Keeps no state: safe to re-enter from inside SetText, where the nested run
// finds the same inputs, writes the same texts and so settles.
void Recompute(CalcMode mode, FieldAccess& fields);

}  // namespace tva

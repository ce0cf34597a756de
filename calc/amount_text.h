// Amount texts: which field texts are amounts, how they are read into doubles
// and how computed doubles are written back as texts.
//
// Texts are UTF-8 byte strings and every rule below works on bytes. Nothing
// here depends on the user's locale, allocates on the reading path for texts
// under 256 bytes, or throws. Both conversions are fixed, deterministic
// algorithms: they give the same bits for every input on every machine, and on
// purpose they are not correctly rounded everywhere (see ReadAmount and
// FormatAmount).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tva {

// Longest prefix of a text that ReadAmount looks at; the rest is ignored.
inline constexpr std::size_t kMaxAmountBytes = 255;

// Whether `text` is an amount text: only ASCII digits, with at most one
// separator ("," or "."). The empty text and a lone separator are amount
// texts; a sign, a blank, an exponent or any non-ASCII byte make it not one.
// There is no length limit. Linear in the length of the text.
bool IsAmountText(std::string_view text) noexcept;

// A copy of `text` with every "," replaced by ".".
std::string NormaliseSeparator(std::string_view text);

// Reads a normalised amount text (ASCII digits and at most one "."); other
// bytes are a precondition violation. Only the first 255 bytes are read; the
// empty text and "." read as 0.
//
// The first 19 significant digits are kept in a 64-bit integer, the 20th
// rounds it (ties to even), and the scaling by a power of ten is done with
// 64-bit mantissas. The result is the nearest double for every integer text
// of up to 19 digits and for every text from 0.00 to 9999.99 with two
// decimals or from 0.000 to 999.999 with three; elsewhere it can be the
// neighbour of the nearest double (6.63327 reads as 6.6332699999999996, and
// a few integers with trailing zeros past the 19th digit are one off too).
double ReadAmount(std::string_view normalised) noexcept;

// The value of a field: ReadAmount of the normalised text when `text` is an
// amount text, 0 otherwise. The text itself is never changed. Allocation
// free; linear in the length of the text.
double ReadFieldValue(std::string_view text) noexcept;

// Writes `value` with exactly `decimals` digits after a "." (none and no point
// when `decimals` is 0), without grouping, with "-" exactly when the sign bit
// is set (so -0 and negatives that round to zero show "-0.000").
//
// At most 17 significant digits are taken from the value; the last decimal is
// rounded half up on those digits, and a "4" followed by a run of 9s that the
// 17-digit cut left behind also rounds up, so 1.0005 gives 1.001 and 0.0625
// gives 0.063 where the exact binary value would give 1.000 and 0.062.
//
// When that text would be longer than kMaxFormattedBytes (255) characters the
// value is written in exponent form instead: a blank or "-", two significant
// digits and a signed exponent of at least three digits (" 1.0E+251").
std::string FormatAmount(double value, int decimals);

// Longest text FormatAmount writes with all its digits. The same 255 as
// kMaxAmountBytes, but a limit of its own: what is written, not what is read.
inline constexpr std::size_t kMaxFormattedBytes = 255;

// An infinity or a NaN, which no formula hands on, is written as "Inf" or
// "Nan" after the same sign: "-Inf", "-Nan" when the sign bit is set.
//
// The same text written into a caller's buffer of at least
// kFormatBufferBytes bytes; returns the number of bytes written (no NUL).
// Both take `decimals` from 0 to kMaxDecimals.
inline constexpr int kMaxDecimals = 40;
inline constexpr std::size_t kFormatBufferBytes = 256;
std::size_t FormatAmountTo(char* out, double value, int decimals) noexcept;

}  // namespace tva

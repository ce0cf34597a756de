// FormatAmount over arbitrary bit patterns and numbers of decimals.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/amount_text.h"
#include "fuzz/amount_shape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const double value = std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
  const int decimals = input.ConsumeIntegralInRange(0, tva::kMaxDecimals);
  if (!std::isfinite(value)) return 0;  // no formula hands these on

  const std::string text = tva::FormatAmount(value, decimals);
  if (text.size() > tva::kMaxFormattedBytes) std::abort();
  if (!tva::fuzz::HasFormatShape(text, decimals)) std::abort();
  if ((text[0] == '-') != std::signbit(value)) std::abort();

  // Written in full, the text is the value to within its last decimal's
  // half, plus the little that the rounding of a 4 followed by 9s adds
  // (at most 0.002 of a unit, from 0.4980), the cut to 17 digits and the
  // spacing of doubles near the value.
  if (text.find('E') == std::string::npos) {
    const double shown = std::strtod(text.c_str(), nullptr);
    const double tolerance = 0.502 * std::pow(10.0, -decimals) + std::fabs(value) * 5e-16;
    if (std::fabs(shown - value) > tolerance) std::abort();
  }
  return 0;
}

// The field reading rule over arbitrary bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/amount_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = tva::ReadFieldValue(text);

  // Only amount texts have a value, and it is finite and not negative.
  if (!tva::IsAmountText(text) && value != 0.0) std::abort();
  if (!std::isfinite(value) || value < 0.0) std::abort();

  // Reading the separator in place is reading the normalised copy.
  if (tva::IsAmountText(text) && value != tva::ReadAmount(tva::NormaliseSeparator(text))) std::abort();

  // Bytes past the 255th never change the value of an amount text.
  if (tva::IsAmountText(text) && size > tva::kMaxAmountBytes &&
      value != tva::ReadFieldValue(text.substr(0, tva::kMaxAmountBytes))) {
    std::abort();
  }
  return 0;
}

// Recompute over four arbitrary texts and a mode, through fields that
// recompute when their text changes, as the window's do.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/amount_text.h"
#include "calc/calc_modes.h"
#include "fuzz/amount_shape.h"

namespace {

class ReentrantFields : public tva::FieldAccess {
 public:
  std::array<std::string, 4> texts;
  tva::CalcMode mode = tva::CalcMode::None;
  int depth = 0;

  std::string GetText(tva::AmountField field) const override { return texts[static_cast<std::size_t>(field)]; }
  void SetText(tva::AmountField field, std::string_view text) override {
    std::string& current = texts[static_cast<std::size_t>(field)];
    if (current == text) return;
    current = text;
    if (++depth > 2) std::abort();  // the nested runs must settle
    tva::Recompute(mode, *this);
    --depth;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  ReentrantFields fields;
  fields.mode = static_cast<tva::CalcMode>(input.ConsumeIntegralInRange(0, 7));
  for (std::string& text : fields.texts) text = input.ConsumeRandomLengthString(300);
  const auto before = fields.texts;

  tva::Recompute(fields.mode, fields);

  const auto roles = tva::RolesOf(fields.mode);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto field = static_cast<tva::AmountField>(i);
    const std::string& text = fields.texts[i];
    if (text == before[i]) continue;
    // Only outputs change, into an empty text or one FormatAmount writes.
    if (!roles || (field != roles->firstOutput && field != roles->secondOutput)) std::abort();
    if (text.size() > tva::kMaxFormattedBytes) std::abort();
    if (!text.empty() && !tva::fuzz::HasFormatShape(text, tva::kOutputDecimals)) std::abort();
  }
  return 0;
}

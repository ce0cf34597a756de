// Reading and writing amounts against the standard library's conversions, on
// the same texts and values: the field reading rule against std::from_chars,
// and FormatAmount(x, 3) against std::to_chars(x, fixed, 3). Reading is timed
// on two sets of texts: what people type, and long texts of 10 to 19
// significant digits, so that a gain on the first is not a loss on the second.
//
// Run with bench/compare_amounts.sh for medians and ratios.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "calc/amount_text.h"
#include "calc/calc_modes.h"

namespace {

// What people type: prices and rates with 0 to 3 decimals, a few long ones.
std::vector<std::string> TypedTexts() {
  std::mt19937_64 random(17);
  std::vector<std::string> texts;
  char text[64];
  for (int i = 0; i < 4096; ++i) {
    const int decimals = static_cast<int>(random() % 4);
    const unsigned long long whole = random() % (i % 8 == 0 ? 1000000 : 10000);
    const unsigned long long part = random() % 1000;
    if (decimals == 0) {
      std::snprintf(text, sizeof text, "%llu", whole);
    } else {
      std::snprintf(text, sizeof text, "%llu.%0*llu", whole, decimals, part % (decimals == 1 ? 10 : decimals == 2 ? 100 : 1000));
    }
    texts.emplace_back(text);
  }
  return texts;
}

// Long texts: 10 to 19 significant digits, the point anywhere among them or
// before them (with up to 3 zeros between the point and the first digit).
std::vector<std::string> LongTexts() {
  std::mt19937_64 random(29);
  std::vector<std::string> texts;
  for (int i = 0; i < 4096; ++i) {
    const int significant = 10 + static_cast<int>(random() % 10);
    std::string digits(1, static_cast<char>('1' + random() % 9));
    while (static_cast<int>(digits.size()) < significant) digits += static_cast<char>('0' + random() % 10);
    // 1 to `significant` integer digits, or none: "0." and up to 3 zeros.
    const auto integer_digits = static_cast<std::size_t>(random() % static_cast<unsigned>(significant + 1));
    if (integer_digits == 0) {
      texts.push_back("0." + std::string(random() % 4, '0') + digits);
    } else if (integer_digits == digits.size()) {
      texts.push_back(digits);
    } else {
      texts.push_back(digits.substr(0, integer_digits) + "." + digits.substr(integer_digits));
    }
  }
  return texts;
}

// What the formulas write: results of the six modes on typed amounts.
std::vector<double> ComputedValues(const std::vector<std::string>& texts) {
  std::vector<double> values;
  const double rates[] = {20.0, 10.0, 5.5, 2.1, 8.5, 19.6};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const double amount = tva::ReadFieldValue(texts[i]);
    const double rate = rates[i % 6];
    const auto ht = tva::HtFromTtcTva(amount, rate);
    if (ht) values.push_back(i % 2 == 0 ? *ht : *tva::PartTvaFromHtTva(*ht, rate));
  }
  return values;
}

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = TypedTexts();
  return texts;
}

const std::vector<std::string>& Long() {
  static const std::vector<std::string> texts = LongTexts();
  return texts;
}

const std::vector<double>& Values() {
  static const std::vector<double> values = ComputedValues(Texts());
  return values;
}

// Both sides must agree on the inputs before their times mean anything.
void CheckAgreement() {
  for (const std::string& text : Texts()) {
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    if (expected != tva::ReadFieldValue(text)) {
      std::fprintf(stderr, "reading disagrees on %s\n", text.c_str());
      std::exit(1);
    }
  }
  // Past 19 digits, or with a fraction, a long text can read as the
  // neighbour of the nearest double: a few may differ, by one unit.
  int long_differ = 0;
  for (const std::string& text : Long()) {
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const double got = tva::ReadFieldValue(text);
    if (got != expected && got != std::nextafter(expected, 0.0) && got != std::nextafter(expected, 1e300)) {
      std::fprintf(stderr, "reading disagrees by more than one unit on %s\n", text.c_str());
      std::exit(1);
    }
    if (got != expected) ++long_differ;
  }
  if (long_differ * 100 > static_cast<int>(Long().size())) {
    std::fprintf(stderr, "reading disagrees on %d of %zu long texts\n", long_differ, Long().size());
    std::exit(1);
  }
  int differ = 0;
  for (const double value : Values()) {
    std::array<char, 400> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                   tva::kOutputDecimals).ptr;
    if (std::string(buffer.data(), end) != tva::FormatAmount(value, tva::kOutputDecimals)) ++differ;
  }
  // FormatAmount rounds decimal ties that the binary value falls just short
  // of upwards, where to_chars rounds them down: those few may differ.
  if (differ * 100 > static_cast<int>(Values().size())) {
    std::fprintf(stderr, "writing disagrees on %d of %zu values\n", differ, Values().size());
    std::exit(1);
  }
}

void ReadFieldOn(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tva::ReadFieldValue(texts[i]));
    i = (i + 1) % texts.size();
  }
}

void FromCharsOn(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    double value;
    const std::string& text = texts[i];
    benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
    benchmark::DoNotOptimize(value);
    i = (i + 1) % texts.size();
  }
}

void FormatAmount3(benchmark::State& state) {
  const auto& values = Values();
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = tva::FormatAmount(values[i], tva::kOutputDecimals);
    benchmark::DoNotOptimize(text);
    i = (i + 1) % values.size();
  }
}

void ToCharsFixed3(benchmark::State& state) {
  const auto& values = Values();
  std::size_t i = 0;
  for (auto _ : state) {
    std::array<char, 400> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), values[i], std::chars_format::fixed,
                                   tva::kOutputDecimals).ptr;
    std::string text(buffer.data(), end);
    benchmark::DoNotOptimize(text);
    i = (i + 1) % values.size();
  }
}

void ReadField(benchmark::State& state) { ReadFieldOn(state, Texts()); }
void FromChars(benchmark::State& state) { FromCharsOn(state, Texts()); }
void ReadFieldLong(benchmark::State& state) { ReadFieldOn(state, Long()); }
void FromCharsLong(benchmark::State& state) { FromCharsOn(state, Long()); }

BENCHMARK(ReadField);
BENCHMARK(FromChars);
BENCHMARK(ReadFieldLong);
BENCHMARK(FromCharsLong);
BENCHMARK(FormatAmount3);
BENCHMARK(ToCharsFixed3);

}  // namespace

int main(int argc, char** argv) {
  CheckAgreement();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

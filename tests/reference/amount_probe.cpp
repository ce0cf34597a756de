// amount_probe: a line-oriented front end to the amount text conversions, so
// that an independent implementation (amount_reference.py, driven by
// compare.py) can check them input by input.
//
// Reads commands from stdin, one per line, and writes exactly one answer line
// per command to stdout:
//
//   R <text>            ReadAmount(text); <text> is the rest of the line after
//                       "R " (digits and at most one "."; may be empty).
//                       Answer: the 16 hex digits of the result's bit pattern.
//   V <hex>             ReadFieldValue(bytes); <hex> spells the field's bytes
//                       two hex digits per byte, so that any byte (newline,
//                       NUL, non-ASCII) can be sent. Empty <hex> is the empty
//                       text. Answer: 16 hex digits as for R.
//   F <16 hex> <n>      FormatAmount(double with that bit pattern, n).
//                       Answer: the text as is (it may start with a blank).
//   P                   The powers-of-ten tables: 68 lines "n M E", first the
//                       coarse powers 10^n for n = -450 + 18j (j = 0 to 49),
//                       then the fine powers 10^-d (d = 0 to 17); M in hex.
//
// A malformed command is answered with a line starting "ERROR" so that the
// answers stay in step with the commands.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "calc/amount_text.h"
#include "calc/pow10.h"

namespace {

std::optional<int> HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

std::optional<std::string> DecodeHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const auto hi = HexValue(hex[i]);
    const auto lo = HexValue(hex[i + 1]);
    if (!hi || !lo) return std::nullopt;
    bytes.push_back(static_cast<char>((*hi << 4) | *lo));
  }
  return bytes;
}

std::optional<std::uint64_t> ParseBits(std::string_view hex) {
  if (hex.size() != 16) return std::nullopt;
  std::uint64_t bits = 0;
  for (char c : hex) {
    const auto v = HexValue(c);
    if (!v) return std::nullopt;
    bits = (bits << 4) | static_cast<std::uint64_t>(*v);
  }
  return bits;
}

std::string Hex64(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string BitsOf(double value) { return Hex64(std::bit_cast<std::uint64_t>(value)); }

// The rest of the line after the command letter and one blank ("" if none).
std::string_view Argument(std::string_view line) {
  return line.size() >= 2 ? line.substr(2) : std::string_view{};
}

std::string Answer(std::string_view line) {
  if (line.empty()) return "ERROR empty command";
  if (line.size() >= 2 && line[1] != ' ') return "ERROR expected a blank after the command";
  const std::string_view arg = Argument(line);
  switch (line[0]) {
    case 'R': {
      for (char c : arg) {
        if (!((c >= '0' && c <= '9') || c == '.')) return "ERROR R takes digits and '.'";
      }
      return BitsOf(tva::ReadAmount(arg));
    }
    case 'V': {
      const auto bytes = DecodeHex(arg);
      if (!bytes) return "ERROR bad hex";
      return BitsOf(tva::ReadFieldValue(*bytes));
    }
    case 'F': {
      const std::size_t blank = arg.find(' ');
      if (blank == std::string_view::npos) return "ERROR F takes bits and decimals";
      const auto bits = ParseBits(arg.substr(0, blank));
      const std::string_view n_text = arg.substr(blank + 1);
      if (!bits || n_text.empty() || n_text.size() > 2) return "ERROR bad F arguments";
      int decimals = 0;
      for (char c : n_text) {
        if (c < '0' || c > '9') return "ERROR bad decimals";
        decimals = decimals * 10 + (c - '0');
      }
      if (decimals > tva::kMaxDecimals) return "ERROR too many decimals";
      return tva::FormatAmount(std::bit_cast<double>(*bits), decimals);
    }
    case 'P': {
      std::string out;
      for (int j = 0; j < 50; ++j) {
        const tva::detail::Pow10 p = tva::detail::kCoarsePow10[j];
        out += std::to_string(-450 + 18 * j) + ' ' + Hex64(p.m) + ' ' + std::to_string(p.e) + '\n';
      }
      for (int d = 0; d < 18; ++d) {
        const tva::detail::Pow10 p = tva::detail::kFinePow10[d];
        out += std::to_string(-d) + ' ' + Hex64(p.m) + ' ' + std::to_string(p.e);
        if (d != 17) out += '\n';
      }
      return out;
    }
    default:
      return "ERROR unknown command";
  }
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += Answer(line);
    out += '\n';
    if (out.size() > (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return 0;
}

// PlainNumberText writes whole numbers exactly and other values to 15
// significant digits, in plain digits that NumericValue reads back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/number_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string Printed(const char* format, double value) {
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, format, value);
  FUZZ_CHECK(n > 0 && static_cast<std::size_t>(n) < sizeof buf, "snprintf gave %d", n);
  return std::string(buf, static_cast<std::size_t>(n));
}

void CheckText(double value) {
  const std::string text = PlainNumberText(value);
  if (std::isnan(value)) {
    FUZZ_CHECK(text == "nan", "NaN gave \"%s\"", text.c_str());
    return;
  }
  if (std::isinf(value)) {
    FUZZ_CHECK(text == (value > 0 ? "inf" : "-inf"), "%g gave \"%s\"", value, text.c_str());
    return;
  }

  // Only digits, a leading minus exactly for negative values, at most one point.
  FUZZ_CHECK(!text.empty(), "%.17g gave an empty text", value);
  FUZZ_CHECK((text[0] == '-') == (value < 0), "%.17g gave \"%s\"", value, text.c_str());
  const std::size_t start = text[0] == '-' ? 1 : 0;
  FUZZ_CHECK(text.size() > start, "%.17g gave \"%s\"", value, text.c_str());
  std::size_t points = 0;
  std::size_t digits = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    FUZZ_CHECK((text[i] >= '0' && text[i] <= '9') || text[i] == '.', "%.17g gave \"%s\"", value, text.c_str());
    if (text[i] == '.') ++points;
    else ++digits;
  }
  FUZZ_CHECK(points <= 1 && digits >= 1, "%.17g gave \"%s\"", value, text.c_str());

  const double readBack = NumericValue(text);
  if (value == std::trunc(value)) {
    // Whole numbers: every digit of the exact value, as printf writes it.
    std::string exact = Printed("%.0f", value);
    if (exact == "-0") exact = "0";
    FUZZ_CHECK(text == exact, "%.17g gave \"%s\", exact \"%s\"", value, text.c_str(), exact.c_str());
    FUZZ_CHECK(readBack == value, "\"%s\" reads back as %.17g, not %.17g", text.c_str(), readBack, value);
    return;
  }

  if (points == 1) {
    // No 0 before the point, no zeros or bare point at the end.
    FUZZ_CHECK(text[start] != '0' || text[start + 1] != '.', "%.17g gave \"%s\"", value, text.c_str());
    FUZZ_CHECK(text.back() != '0' && text.back() != '.', "%.17g gave \"%s\"", value, text.c_str());
  }
  // At most 15 significant digits.
  std::string significant;
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] != '.') significant.push_back(text[i]);
  significant.erase(0, significant.find_first_not_of('0'));
  significant.erase(significant.find_last_not_of('0') + 1);
  FUZZ_CHECK(significant.size() <= 15, "%.17g gave \"%s\"", value, text.c_str());

  // The value rounded to 15 significant digits, by the C library.
  const double rounded = std::strtod(Printed("%.14e", value).c_str(), nullptr);
  FUZZ_CHECK(readBack == rounded, "%.17g gave \"%s\", which reads back as %.17g, not %.17g", value, text.c_str(),
             readBack, rounded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  if (size != 0) std::memcpy(&bits, data, size < 8 ? size : 8);

  // Any double at all, by its bits.
  double raw;
  std::memcpy(&raw, &bits, sizeof raw);
  CheckText(raw);

  // The same bits as a whole number, and that number over a power of ten:
  // the values a frequency box really holds.
  const auto whole = static_cast<std::int64_t>(bits);
  CheckText(static_cast<double>(whole));
  if (size > 8) {
    static const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::size_t kCount = sizeof kPowersOfTen / sizeof kPowersOfTen[0];
    CheckText(static_cast<double>(whole) / kPowersOfTen[data[8] % kCount]);
  }
  return 0;
}

// NumericValue against a plain reader written from the reading rules alone:
// the reader only picks out the characters that make up the number and hands
// the canonical literal to strtod, which rounds correctly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/number_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (IsDecimalDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The program never calls setlocale, so strtod reads "." as the point here.
double ReadLiteral(const std::string& literal) {
  char* end = nullptr;
  double value = std::strtod(literal.c_str(), &end);
  FUZZ_CHECK(end == literal.c_str() + literal.size(), "reference literal \"%s\" not fully read", literal.c_str());
  return value;
}

// Hex digits -> "0x..." for strtod; octal digits are regrouped by bits first.
double WholeNumber(std::string_view s, int base) {
  std::string hex;
  if (base == 16) {
    for (char c : s) {
      if (HexDigitValue(c) < 0) break;
      hex.push_back(c);
    }
  } else {
    std::string bits;
    for (char c : s) {
      if (c < '0' || c > '7') break;
      int d = c - '0';
      for (int b = 2; b >= 0; --b) bits.push_back(((d >> b) & 1) ? '1' : '0');
    }
    while (bits.size() % 4 != 0) bits.insert(bits.begin(), '0');
    for (std::size_t i = 0; i < bits.size(); i += 4) {
      int nibble = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 + (bits[i + 3] - '0');
      hex.push_back("0123456789abcdef"[nibble]);
    }
  }
  if (hex.empty()) return 0;
  return ReadLiteral("0x" + hex);
}

double DecimalNumber(std::string_view s) {
  std::string literal;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) literal.push_back(s[i++]);
  bool point = false;
  bool digit = false;
  for (; i < s.size(); ++i) {
    if (IsDecimalDigit(s[i])) {
      digit = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    literal.push_back(s[i]);
  }
  if (!digit) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent.push_back(s[j++]);
    if (j < s.size() && IsDecimalDigit(s[j])) {
      while (j < s.size() && IsDecimalDigit(s[j])) exponent.push_back(s[j++]);
      literal += exponent;
    }
  }
  return ReadLiteral(literal);
}

struct Reading {
  double value;
  bool wholeInBase;  // read as a hexadecimal or octal whole number
};

Reading ReferenceValue(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'h' || s[1] == 'H'))
    return {WholeNumber(std::string_view(s).substr(2), 16), true};
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'o' || s[1] == 'O'))
    return {WholeNumber(std::string_view(s).substr(2), 8), true};
  return {DecimalNumber(s), false};
}

// Infinity stands for 2^1024, the first value a double cannot hold.
long double Extended(double v) {
  return std::isinf(v) ? std::copysign(0x1p1024L, static_cast<long double>(v)) : static_cast<long double>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exactly sized copy without a terminator: any read past the text is an
  // ASan report.
  std::unique_ptr<char[]> buffer(new char[size]);
  if (size != 0) std::memcpy(buffer.get(), data, size);
  const std::string_view text(buffer.get(), size);

  const double actual = NumericValue(text);
  const Reading expected = ReferenceValue(text);
  const std::string shown(text.substr(0, 200));

  FUZZ_CHECK(!std::isnan(actual), "NaN for \"%s\"", shown.c_str());
  if (!expected.wholeInBase || std::fabs(expected.value) < 0x1p53) {
    // Decimal numbers round correctly; whole numbers below 2^53 are exact.
    FUZZ_CHECK(actual == expected.value, "text \"%s\": got %.17g, expected %.17g", shown.c_str(), actual,
               expected.value);
  } else {
    // Beyond 2^53 the digits are taken one at a time, each step rounding, so
    // the result may be one unit in the last place from the nearest double.
    const long double a = Extended(actual);
    const long double e = Extended(expected.value);
    const long double ulp = std::ldexp(1.0L, std::ilogb(std::fmax(std::fabs(a), std::fabs(e))) - 52);
    FUZZ_CHECK(std::fabs(a - e) <= ulp, "text \"%s\": got %.17g, expected %.17g within one ulp", shown.c_str(),
               actual, expected.value);
  }
  return 0;
}

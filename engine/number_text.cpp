/*
 * Turns texts into numbers and numbers into texts, and rounds doubles to 16- and 32-bit integers.
 * NumericValue strips the blanks, then reads a hexadecimal or octal whole number through
 * WholeNumberInBase or a decimal one through DecimalNumber, which rebuilds it as a scientific
 * literal for std::from_chars. PlainNumberText goes the other way through std::to_chars, and both
 * rounding functions share one template.
 */
#include "engine/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

// 99 is at least any base up to 16, so a caller's test d >= base stops at any other character.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

std::string Utf8Text(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The text with its blanks removed, which is how the number is read.
std::string WithoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!IsBlank(c)) out.push_back(c);
  return out;
}

// Stops at the first digit at or past the base: "&HFFzz" reads 255 and "&O19" reads 1. No digit
// gives 0.
double WholeNumberInBase(std::string_view digits, int base) {
  double value = 0;
  for (char c : digits) {
    int d = DigitValue(c);
    if (d >= base) break;
    value = value * base + d;
  }
  return value;
}

// "12.5e3kg" gives 12500. A text with no digit, such as "-." or "e5", gives 0.
double DecimalNumber(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  std::string mantissa;
  bool seenPoint = false;
  long digitsBeforePoint = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      mantissa.push_back(c);
      if (!seenPoint) ++digitsBeforePoint;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
      mantissa.push_back(c);
    } else {
      break;
    }
  }
  if (mantissa.find_first_of("0123456789") == std::string::npos) return 0;

  // The exponent counts only when digits follow its letter (and sign).
  long exponent = 0;
  // D reads as E: "1.5D2" gives 150.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      // Saturate far beyond any double so the text's length cannot overflow it.
      for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j)
        exponent = std::min(exponent * 10 + (s[j] - '0'), 100000000L);
      if (expNegative) exponent = -exponent;
    }
  }

  // scientific form requires an exponent, so one is always written: "12.5" becomes "12.5e0".
  std::string literal = mantissa + "e" + std::to_string(exponent);
  double value = 0;
  auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value,
                                   std::chars_format::scientific);
  (void)end;
  // On this error from_chars leaves value as it was, so it is set below.
  if (ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow by the size of the leading digits.
    auto firstNonZero = mantissa.find_first_of("123456789");
    long magnitude = exponent;
    if (firstNonZero != std::string::npos) {
      // "5e400": point at 1, first non-zero digit at 0, magnitude 401, infinity. "0.001e-400":
      // -400 + 1 - 4 = -403, so 0.
      long pointPos = seenPoint ? static_cast<long>(mantissa.find('.')) : digitsBeforePoint;
      magnitude += pointPos - static_cast<long>(firstNonZero);
    }
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

}  // namespace

double NumericValue(std::string_view text) {
  std::string s = WithoutBlanks(text);
  if (s.size() >= 2 && s[0] == '&') {
    if (s[1] == 'h' || s[1] == 'H') return WholeNumberInBase(std::string_view(s).substr(2), 16);
    if (s[1] == 'o' || s[1] == 'O') return WholeNumberInBase(std::string_view(s).substr(2), 8);
  }
  return DecimalNumber(s);
}

std::string PlainNumberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[400];
  if (value == std::trunc(value)) {
    // The value == 0 test turns -0.0 into 0, so no "-0" is written. 400 bytes hold the longest
    // fixed double, about 309 digits.
    auto r = std::to_chars(buf, buf + sizeof buf, value == 0 ? 0.0 : value,
                           std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
  }
  // 15 significant digits in scientific form, then written out without an exponent.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string sci(buf, r.ptr);
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  auto ePos = sci.find('e');
  int exponent = std::stoi(sci.substr(ePos + 1));
  // For 0.5 the text is "5.00000000000000e-01": exponent -1, and digits "5" once the zeros go. The
  // branch below then writes "." with no zeros and "5": ".5". For 123.25 the point falls after
  // whole = 3 digits: "123.25".
  std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  if (exponent >= 0) {
    std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    // Rounding to 15 digits can leave no fraction: 99999999999999.99 becomes digits "1" with
    // exponent 14, written as "100000000000000".
    if (digits.size() <= whole) {
      out = digits + std::string(whole - digits.size(), '0');
    } else {
      out = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    out.assign(1, '.');
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  if (negative) out.insert(out.begin(), '-');
  return out;
}

namespace {
template <typename Int>
Int RoundHalfEvenSaturating(double value) {
  // NaN fails both comparisons below and has no integer to cast to.
  if (std::isnan(value)) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  double r = std::nearbyint(value);
  // The rounded value is compared, so 40000 gives 32767 and -32768.6 gives -32768. 2.5 gives 2 and
  // 3.5 gives 4.
  if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(r);
}
}  // namespace

std::int16_t RoundToInt16(double value) { return RoundHalfEvenSaturating<std::int16_t>(value); }
std::int32_t RoundToInt32(double value) { return RoundHalfEvenSaturating<std::int32_t>(value); }

/*
 * Tests the engine's number and text helpers: NumericValue reads the number at the start of a
 * text, PlainNumberText writes a double as text, Utf8Text encodes one code point, DigitValue reads
 * one digit, and RoundToInt32 and RoundToInt16 round with saturation. Each test walks a table of
 * inputs and expected results, streaming the input into the failure message, and compares with
 * exact equality, so infinities and exact doubles must match.
 */
#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct TextToNumber {
  std::string text;
  double value;
};

TEST(NumericValue, ReadsTheLeadingNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  // Whitespace inside the digits is skipped ("\t4\n4\n0" reads 440), reading stops at the first
  // character that cannot continue the number ("440,5" gives 440), d also marks an exponent ("2d2"
  // gives 200), &H and &O read hex and octal, and overflow gives a signed infinity.
  const TextToNumber cases[] = {
      {"", 0},          {"abc", 0},        {"1000", 1000},     {"  12 34 ", 1234}, {"\t4\n4\n0", 440},
      {"440 Hz", 440},  {"440 880", 440880}, {"-12", -12},      {"+7", 7},          {"3.25", 3.25},
      {".5", 0.5},      {"1.2.3", 1.2},     {"1e4", 10000},     {"1E+3", 1000},     {"2d2", 200},
      {"5e-1", 0.5},    {"1e", 1},          {"7e+", 7},         {"10o00", 10},      {"&H1F", 31},
      {"&hff", 255},    {"&O17", 15},       {"&o8", 0},         {"&H", 0},          {"&X10", 0},
      {"1e400", inf},   {"-1e400", -inf},   {"1e-400", 0},      {"-", 0},           {".", 0},
      {"0.000000001e400", inf}, {"1e99999999999999999999", inf}, {"0e999999", 0}, {"440,5", 440},
  };
  for (const auto& c : cases) EXPECT_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumericValue, TakesLongTextsWithoutFailing) {
  // 5000 nines overflow to infinity, and 3000 zeros after the point underflow to 0 rather than
  // failing.
  EXPECT_EQ(NumericValue(std::string(5000, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(NumericValue(std::string(5000, ' ') + "42"), 42);
  EXPECT_EQ(NumericValue("0." + std::string(3000, '0') + "1"), 0);
  EXPECT_EQ(NumericValue(std::string(3000, '0') + "12"), 12);
}

TEST(PlainNumberText, WritesWholeNumbersAsDigitsAndFractionsWithoutLeadingZero) {
  // Whole numbers print as plain digits even at 1e20, fractions lose the leading 0, and 15
  // significant digits are kept, so 0.9999999999999999 prints "1".
  const std::pair<double, std::string> cases[] = {
      {0, "0"},          {-0.0, "0"},       {1000, "1000"},          {-8, "-8"},
      {99999, "99999"},  {1e20, "100000000000000000000"}, {440.5, "440.5"}, {0.5, ".5"},
      {-0.25, "-.25"},   {1.0 / 3, ".333333333333333"}, {2.0 / 3, ".666666666666667"},
      {123456.789, "123456.789"}, {1e-5, ".00001"}, {0.9999999999999999, "1"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(PlainNumberText(value), text) << value;
}

TEST(Utf8Text, WritesOneTwoOrThreeBytesAtTheirBounds) {
  // The code points sit on both sides of the bounds where the encoded length grows, 0x7F/0x80 and
  // 0x7FF/0x800; code point 0 expects one zero byte, not an empty string.
  const std::pair<char32_t, std::string> cases[] = {
      {0, std::string(1, '\0')}, {0x41, "A"},  {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
      {0xDF, "\xC3\x9F"},        {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"}, {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"}};
  for (const auto& [c, bytes] : cases) EXPECT_EQ(Utf8Text(c), bytes) << static_cast<unsigned>(c);
}

TEST(DigitValue, ReadsDigitsOfBasesUpTo16) {
  const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', 99}, {'/', 99}, {'\0', 99}, {'\xE9', 99}};
  for (const auto& [c, value] : cases) EXPECT_EQ(DigitValue(c), value) << c;
}

TEST(Rounding, HalvesGoToTheEvenNeighbourAndOverflowSaturates) {
  // Halves go to the even neighbour in both signs, values one ulp off a half round normally,
  // out-of-range values saturate and NaN gives 0.
  const std::pair<double, std::int32_t> to32[] = {
      {44.5, 44}, {45.5, 46}, {-44.5, -44}, {-45.5, -46}, {0.49, 0}, {52.50000000000001, 53},
      {7.499999999999999, 7}, {1e20, 2147483647}, {-1e20, -2147483648}, {2147483647.4, 2147483647},
      {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (auto [value, expected] : to32) EXPECT_EQ(RoundToInt32(value), expected) << value;

  const std::pair<double, std::int16_t> to16[] = {
      {32000.5, 32000}, {-0.5, 0}, {1.5, 2}, {40000, 32767}, {-40000, -32768},
      {std::numeric_limits<double>::infinity(), 32767}};
  for (auto [value, expected] : to16) EXPECT_EQ(RoundToInt16(value), expected) << value;
}

}  // namespace

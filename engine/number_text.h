#pragma once
// Conversions between texts and numbers that every part of the program shares.
#include <cstdint>
#include <string>
#include <string_view>

// Reads the leading number of a text, never failing. Spaces, tabs and line
// feeds are skipped wherever they stand. "&H" and "&O" start a hexadecimal or
// octal whole number; otherwise an optional sign, decimal digits with at most
// one "." and an optional exponent (E or D, optional sign, digits) are read
// until the first character that cannot continue the number. No number gives
// 0; a number beyond the range of a double gives plus or minus infinity.
// The decimal point is always ".", whatever the user's locale.
double NumericValue(std::string_view text);

// Writes a number without blanks: whole numbers as plain digits, other values
// with at most 15 significant digits, "." as the point and no 0 before it
// (0.5 gives ".5"). Infinities and NaN, which no caller passes, give "inf",
// "-inf" and "nan".
std::string PlainNumberText(double value);

// The value of a digit of any base up to 16 (0-9, a-f, A-F); 99 for any
// other character.
int DigitValue(char c);

// A code point below 0x10000 in UTF-8.
std::string Utf8Text(char32_t c);

// Round to the nearest integer, an exact half to the even neighbour.
// Values beyond the target type saturate at its limit; NaN gives 0.
std::int16_t RoundToInt16(double value);
std::int32_t RoundToInt32(double value);

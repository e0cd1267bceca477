#pragma once
// Decimal numbers as the user's locale writes them (the stored window
// position is written and read this way).
#include <optional>
#include <string>
#include <string_view>

// Whole values as plain digits, others with at most seven significant digits,
// trailing zeros dropped, and the locale's decimal separator.
std::string LocaleNumberText(float value);

// The number a text holds in the user's locale (or with a "." point), or
// nothing when it holds none.
std::optional<double> LocaleNumberValue(std::string_view text);

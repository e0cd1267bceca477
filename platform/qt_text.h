#pragma once
// Text crossing into Qt: the program's texts are UTF-8 std::string_views,
// which need not end in a zero, so their length always goes with them.
#include <QString>
#include <string_view>

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

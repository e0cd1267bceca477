#pragma once
// How a control looks: its colours and its font, as plain values.
#include <cstdint>
#include <string>

// 24-bit RGB, as #RRGGBB.
struct Colour {
  std::uint32_t rgb;
  bool operator==(const Colour&) const = default;
};

// A font by face, size in points and weight.
struct Font {
  std::string face;
  double points;
  bool bold = false;
};

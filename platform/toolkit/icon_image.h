#pragma once
// The window icon as plain pixels, so the panel and the process entry can
// hand one over without Qt.
#include <cstdint>
#include <vector>

// One image of an icon: size by size pixels, row by row, each 0xAARRGGBB
// with the colour premultiplied by alpha.
struct IconImage {
  int size;
  std::vector<std::uint32_t> argb;
};

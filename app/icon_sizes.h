#pragma once
// The window icon's images: one for each size that Qt's X11 platform puts in
// the window's icon property when the icon, like an SVG, has no sizes of its
// own, so ready images of these sizes leave that property as it was. Each file
// holds raw pixels, row by row, as little-endian 32-bit ARGB premultiplied by
// alpha: the SVG icon engine's own pixels.
#include <QString>
#include <array>

inline constexpr std::array<int, 4> kIconSizes{16, 32, 64, 128};

inline QString IconImageName(int size) { return QStringLiteral("tonmesh-%1.argb").arg(size); }

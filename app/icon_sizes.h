#pragma once
// The icon's images drawn from tonmesh.svg by render_icon (the draw_icon target).
#include <QString>
#include <array>

// The window icon's: one for each size that Qt's X11 platform puts in the
// window's icon property when the icon, like an SVG, has no sizes of its own,
// so ready images of these sizes leave that property as it was. Each file
// holds raw pixels, row by row, as little-endian 32-bit ARGB premultiplied by
// alpha: the SVG icon engine's own pixels.
inline constexpr std::array<int, 4> kIconSizes{16, 32, 64, 128};

inline QString IconImageName(int size) { return QStringLiteral("tonmesh-%1.argb").arg(size); }

// The desktop icon theme's, installed beside the SVG as
// share/icons/hicolor/NxN/apps/tonmesh.png for menus and docks that draw no
// SVG; app/CMakeLists.txt reads these sizes from here.
inline constexpr std::array<int, 6> kThemeIconSizes{16, 32, 48, 64, 128, 256};

inline QString ThemeIconName(int size) { return QStringLiteral("tonmesh-%1.png").arg(size); }

#pragma once
// The screen's metrics in the window's units: twips per pixel (1440 twips to
// the inch of the screen's logical resolution) and its size in twips.
struct ScreenMetrics {
  float twipsPerPixelX;
  float twipsPerPixelY;
  double widthTwips;
  double heightTwips;
};

ScreenMetrics PrimaryScreenMetrics();

// Whether a client may place its own window (not under Wayland).
bool WindowsCanBePlaced();

/*
 * Reads the primary screen's logical resolution and size through Qt.
 */
#include "platform/system/screen.h"

#include <QGuiApplication>
#include <QScreen>

ScreenMetrics PrimaryScreenMetrics() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // At 96 logical dots per inch, 1440 / 96 gives 15 twips per pixel.
  const float tx = 1440.0f / static_cast<float>(screen->logicalDotsPerInchX());
  const float ty = 1440.0f / static_cast<float>(screen->logicalDotsPerInchY());
  const QRect size = screen->geometry();
  return {tx, ty, size.width() * static_cast<double>(tx), size.height() * static_cast<double>(ty)};
}

bool WindowsCanBePlaced() { return !QGuiApplication::platformName().startsWith("wayland"); }

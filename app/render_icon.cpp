// Draws the icon's images from the SVG (see icon_sizes.h):
//   render_icon SVG OUTPUT_FOLDER
// Run through the draw_icon target after editing the SVG.
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <cstdio>

#include "app/icon_sizes.h"

namespace {

// Converted to premultiplied ARGB32, the pixel format that icon_sizes.h prescribes for the raw
// files.
QImage Draw(const QIcon& svg, int size) {
  return svg.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int CannotDraw(const QString& path) {
  std::fprintf(stderr, "render_icon: cannot draw %s (is the SVG icon engine installed?)\n", qPrintable(path));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with status 2 before any Qt object is built.
  if (argc != 3) return std::fputs("usage: render_icon SVG OUTPUT_FOLDER\n", stderr), 2;
  QGuiApplication app(argc, argv);
  const QIcon svg(QString::fromLocal8Bit(argv[1]));
  const QString folder = QString::fromLocal8Bit(argv[2]) + "/";
  for (const int size : kIconSizes) {
    const QImage image = Draw(svg, size);
    QFile file(folder + IconImageName(size));
    // An image that is not size×size, such as an empty one from an icon that drew nothing, ends
    // the run with status 1.
    if (image.size() != QSize(size, size) || !file.open(QIODevice::WriteOnly)) return CannotDraw(file.fileName());
    for (int y = 0; y < size; ++y) {
      const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
      for (int x = 0; x < size; ++x) {
        // Each pixel is written little-endian whatever the host, as LoadIconImages reads it back.
        const quint32 pixel = qToLittleEndian(row[x]);
        file.write(reinterpret_cast<const char*>(&pixel), sizeof pixel);
      }
    }
    // A failed flush reports the file and stops before the next size is drawn.
    if (!file.flush()) return std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(file.fileName())), 1;
  }
  // The theme sizes are drawn again from the SVG, each saved as its own PNG.
  for (const int size : kThemeIconSizes) {
    const QImage image = Draw(svg, size);
    const QString path = folder + ThemeIconName(size);
    // Quality 0 is PNG's strongest compression.
    if (image.size() != QSize(size, size) || !image.save(path, "PNG", 0)) return CannotDraw(path);
  }
  return 0;
}

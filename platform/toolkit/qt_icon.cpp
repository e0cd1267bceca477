#include "platform/toolkit/qt_icon.h"

#include <QImage>
#include <QPixmap>
#include <cstddef>

QIcon IconFromImages(const std::vector<IconImage>& images) {
  QIcon icon;
  for (const IconImage& image : images) {
    if (image.size <= 0 ||
        image.argb.size() != static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size))
      continue;
    const QImage borrowed(reinterpret_cast<const uchar*>(image.argb.data()), image.size, image.size,
                          QImage::Format_ARGB32_Premultiplied);
    // A QImage over borrowed pixels stays borrowed through QPixmap::fromImage,
    // which may share the buffer instead of copying it; copy() makes the
    // pixels the pixmap's own before the images are freed.
    icon.addPixmap(QPixmap::fromImage(borrowed.copy()));
  }
  return icon;
}

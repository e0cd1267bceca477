/*
 * Reads each icon size's raw file from the folder and keeps only files of exactly size×size 32-bit
 * pixels. It turns their little-endian bytes into host-order ARGB values, in kIconSizes order.
 */
#include "app/icon_images.h"

#include <QFile>
#include <QtEndian>

#include "app/icon_sizes.h"

std::vector<IconImage> LoadIconImages(const QString& folder) {
  std::vector<IconImage> images;
  for (const int size : kIconSizes) {
    QFile file(folder + "/" + IconImageName(size));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    const auto pixels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    // For size 16 this means exactly 1024 bytes.
    if (static_cast<std::size_t>(bytes.size()) != pixels * 4) continue;
    IconImage image{size, std::vector<std::uint32_t>(pixels)};
    for (std::size_t i = 0; i < pixels; ++i) image.argb[i] = qFromLittleEndian<quint32>(bytes.constData() + 4 * i);
    images.push_back(std::move(image));
  }
  return images;
}

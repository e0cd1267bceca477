// The window icon's ready images are the SVG's, as Qt's SVG icon engine
// draws it at each size X11 is given, and so are the icon theme's PNG files.
#include "app/icon_images.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/icon_sizes.h"

namespace {

// Qt draws SVG through a plugin of its own, which the program does not need.
constexpr const char* kNeedsSvgEngine = "needs Qt's SVG icon engine (libqt6svg6)";

// The largest difference of one colour or alpha channel between two pixels.
int ChannelDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

TEST(IconImages, OneImageForEachSizeInTheOrderOfTheSizes) {
  const std::vector<IconImage> images = LoadIconImages(ICON_FOLDER);
  ASSERT_EQ(images.size(), kIconSizes.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(images[i].size, kIconSizes[i]);
    EXPECT_EQ(images[i].argb.size(), static_cast<std::size_t>(kIconSizes[i] * kIconSizes[i]));
  }
}

TEST(IconImages, EachImageIsTheSvgDrawnAtItsSize) {
  const QIcon svg(ICON_SVG);
  if (svg.pixmap(16, 16).isNull()) GTEST_SKIP() << kNeedsSvgEngine;
  for (const IconImage& image : LoadIconImages(ICON_FOLDER)) {
    SCOPED_TRACE(image.size);
    const QImage drawn =
        svg.pixmap(image.size, image.size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(drawn.size(), QSize(image.size, image.size));
    // Antialiasing may differ by a step between Qt versions; an edit of the
    // SVG moves edges and colours by far more.
    int worst = 0;
    for (int y = 0; y < image.size; ++y)
      for (int x = 0; x < image.size; ++x)
        worst = std::max(worst, ChannelDifference(drawn.pixel(x, y),
                                                  image.argb[static_cast<std::size_t>(y * image.size + x)]));
    EXPECT_LE(worst, 2) << "draw them again: cmake --build BUILD --target draw_icon";
  }
}

// The icon theme's PNG files, installed beside the SVG, are drawn the same way.
TEST(IconImages, EachThemeImageIsTheSvgDrawnAtItsSize) {
  const QIcon svg(ICON_SVG);
  if (svg.pixmap(16, 16).isNull()) GTEST_SKIP() << kNeedsSvgEngine;
  for (const int size : kThemeIconSizes) {
    SCOPED_TRACE(size);
    const QImage png =
        QImage(QString(ICON_FOLDER) + "/" + ThemeIconName(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(png.size(), QSize(size, size)) << "missing or not of its size";
    const QImage drawn = svg.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) worst = std::max(worst, ChannelDifference(drawn.pixel(x, y), png.pixel(x, y)));
    EXPECT_LE(worst, 2) << "draw them again: cmake --build BUILD --target draw_icon";
  }
}

TEST(IconImages, AFileOfTheWrongLengthOrMissingIsLeftOut) {
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto write = [&folder](int size, qsizetype bytes) {
    QFile file(folder.filePath(IconImageName(size)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(bytes, '\x7f')), bytes);
  };
  write(16, 16 * 16 * 4);
  write(32, 32 * 32 * 4 - 1);
  write(64, 64 * 64 * 4 + 4);
  const std::vector<IconImage> images = LoadIconImages(folder.path());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].size, 16);
  EXPECT_EQ(images[0].argb.front(), 0x7f7f7f7fu);
  EXPECT_TRUE(LoadIconImages(folder.filePath("none")).empty());
}

}  // namespace

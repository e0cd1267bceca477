// The tool window on the offscreen platform.
#include "platform/toolkit/tool_window.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/toolkit/qt_icon.h"
#include "tests/support/event_loop.h"

namespace {

// A size by size image, every pixel the same premultiplied colour.
IconImage Filled(int size, std::uint32_t argb) {
  return {size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), argb)};
}

TEST(ToolWindow, TheIconArrivesJustAfterTheFirstShowNotBefore) {
  ToolWindow window(2355, 1845);
  window.SetIcon({Filled(16, 0xff00ff00u), Filled(32, 0x80000080u)});
  EXPECT_TRUE(window.Widget()->windowIcon().isNull()) << "nothing is drawn for the icon before the first paint";
  window.Show();
  ASSERT_TRUE(RunEventsUntil([&] { return !window.Widget()->windowIcon().isNull(); }, 3000)) << "no icon came";
  const QIcon icon = window.Widget()->windowIcon();
  EXPECT_FALSE(icon.pixmap(32, 32).isNull());
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}})) << "one image for each size, no other";
  // The pixels are taken as they are: opaque green, and blue at half alpha.
  EXPECT_EQ(icon.pixmap(16, 16).toImage().pixel(5, 7), 0xff00ff00u);
  EXPECT_EQ(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(20, 3),
            0x80000080u);
}

// The images are freed once the window has its icon: the icon must hold
// pixels of its own, whatever becomes of the images it was made from.
TEST(ToolWindow, TheIconKeepsItsPixelsWhenTheImagesChangeOrGo) {
  auto images = std::make_unique<std::vector<IconImage>>(
      std::vector<IconImage>{Filled(16, 0xff00ff00u), Filled(32, 0x80000080u)});
  const QIcon icon = IconFromImages(*images);
  for (IconImage& image : *images) std::fill(image.argb.begin(), image.argb.end(), 0x5a5a5a5au);
  images.reset();
  EXPECT_EQ(icon.pixmap(16, 16).toImage().pixel(5, 7), 0xff00ff00u);
  EXPECT_EQ(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(20, 3),
            0x80000080u);
}

TEST(ToolWindow, AnImageWhosePixelsDoNotFitItsSizeIsLeftOut) {
  IconImage truncated = Filled(32, 0xff0000ffu);
  truncated.argb.pop_back();
  const QIcon icon = IconFromImages({Filled(16, 0xff00ff00u), truncated, IconImage{0, {}}});
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}}));
}

TEST(ToolWindow, AnIconGivenAfterTheFirstPaintArrivesAtOnce) {
  ToolWindow window(2355, 1845);
  window.Show();
  RunEventsFor(50);  // past the first paint
  window.SetIcon({Filled(16, 0xffff0000u)});
  EXPECT_EQ(window.Widget()->windowIcon().pixmap(16, 16).toImage().pixel(0, 0), 0xffff0000u);
}

// Qt calls exit(1) when the X server goes away: the window still closes
// through its unload, with status 1, on its own thread. An exit() from
// another thread ends the process with 1 without touching the window.
TEST(ToolWindowDeathTest, AnExitClosesTheWindowOnItsOwnThreadOnly) {
  const auto exitFrom = [](bool ownThread) {
    ToolWindow window(2355, 1845);
    window.onUnload = [](int status) { std::_Exit(40 + status); };  // the status tells the unload ran
    window.CloseAtExit();
    if (ownThread) std::exit(1);
    std::thread([] { std::exit(1); }).join();
  };
  EXPECT_EXIT(exitFrom(true), testing::ExitedWithCode(41), "");
  EXPECT_EXIT(exitFrom(false), testing::ExitedWithCode(1), "");
}

TEST(ToolWindowDeathTest, AWindowGoneIsNotClosedAtExit) {
  EXPECT_EXIT(
      {
        {
          ToolWindow window(2355, 1845);
          window.onUnload = [](int status) { std::_Exit(40 + status); };
          window.CloseAtExit();
        }
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
}

}  // namespace

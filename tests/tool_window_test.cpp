// The tool window on the offscreen platform.
#include "platform/toolkit/tool_window.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QWidget>

#include "tests/support/event_loop.h"

namespace {

TEST(ToolWindow, TheIconArrivesJustAfterTheFirstShowNotBefore) {
  ToolWindow window(2355, 1845);
  window.SetIconFile(ICON_FILE);
  EXPECT_TRUE(window.Widget()->windowIcon().isNull()) << "nothing is drawn for the icon before the first paint";
  window.Show();
  RunEventsFor(50);
  const QIcon icon = window.Widget()->windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_FALSE(icon.pixmap(32, 32).isNull());
}

}  // namespace

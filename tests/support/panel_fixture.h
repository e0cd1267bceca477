#pragma once
// A real Form1 on the offscreen platform, shown and active, with its tone
// calls recorded and its beeps counted. Driven as a person drives it: keys go
// to the window (so the focus decides who gets them), clicks to the controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "panel/form.h"
#include "platform/toolkit/beep.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_tones.h"

class PanelTest : public testing::Test {
 protected:
  void SetUp() override {
    ReplaceBeep([this] { ++beeps; });
    panel = std::make_unique<Form1>(tones);
    panel->form.Show();
    QWidget* window = panel->form.Widget();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, static_cast<int>(Scaled(std::chrono::seconds(5)).count())));
  }
  void TearDown() override {
    CloseMenu();
    panel.reset();
    ReplaceBeep(nullptr);
  }

  QWindow* Window() const { return panel->form.Widget()->windowHandle(); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(Window(), key, mods); }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(Window(), *c);
  }
  void Click(Control& control) { QTest::mouseClick(control.Widget(), Qt::LeftButton); }

  // Waits, letting events and timer ticks run, until `done` holds.
  static bool WaitFor(const std::function<bool()>& done, int ms = 2000) {
    return QTest::qWaitFor(done, static_cast<int>(Scaled(std::chrono::milliseconds(ms)).count()));
  }
  static void Idle(int ms) { RunEventsFor(ms); }

  // A right click on the control, as the user makes it, through the window
  // system's events; the menu that opens.
  // `at` is a point of the control's own (default: its middle).
  QMenu* RightClick(Control& control, std::optional<QPoint> at = std::nullopt) {
    QWidget* widget = control.Widget();
    const QPoint point = at.value_or(QPoint(widget->width() / 2, widget->height() / 2));
    QTest::mouseClick(Window(), Qt::RightButton, Qt::NoModifier, widget->mapTo(panel->form.Widget(), point));
    return OpenMenu();
  }
  // The menu that opens now, if one does within half a second.
  static QMenu* OpenMenu() {
    WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 500);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  static void CloseMenu() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  Colour DisplayBack() const { return panel->PicFreq.BackColour(); }

  RecordingTones tones;
  int beeps = 0;
  std::unique_ptr<Form1> panel;
};

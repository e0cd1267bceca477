#pragma once
// A real Form1 on the offscreen platform, shown and active, with its tone
// calls recorded and its beeps counted. Driven as a person drives it: keys go
// to the window (so the focus decides who gets them), clicks to the controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>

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

  Colour DisplayBack() const { return panel->PicFreq.BackColour(); }

  RecordingTones tones;
  int beeps = 0;
  std::unique_ptr<Form1> panel;
};

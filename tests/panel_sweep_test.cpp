// Sweeps in the real window: the display follows where the sweep has got to
// without being taken for an edit, anything the user does to the frequency
// stops it, F9 repeats and stops it, a sweep that runs once ends on a steady
// tone at its end, a stepped sweep plays its steps in order, and the dialog
// works from the keyboard.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/panel_fixture.h"

namespace {

using Calls = std::vector<std::string>;

std::string Plain(const QString& text) { return QString(text).remove('&').toStdString(); }

SweepPlan Plan(std::int32_t from, std::int32_t to, double seconds, int steps = 0,
               SweepRepeat repeat = SweepRepeat::Once) {
  SweepPlan plan;
  plan.fromHz = from;
  plan.toHz = to;
  plan.seconds = seconds;
  plan.stepsPerOctave = steps;
  plan.repeat = repeat;
  return plan;
}

class SweepTest : public PanelTest {
 protected:
  // The frequencies played, in order, from the calls taken.
  static std::vector<std::string> Played(const Calls& calls) {
    std::vector<std::string> played;
    for (const std::string& call : calls)
      if (call.rfind("play ", 0) == 0) played.push_back(call.substr(5));
    return played;
  }
  // A continuous sweep from 20 to 20000 Hz started with output off, and the
  // display on where the sweep is said to be.
  void SweepingAt(double hz) {
    panel->StartSweep(Plan(20, 20000, 10));
    tones.Take();
    tones.position = SweepNow{hz, false};
    const std::string shown = std::to_string(static_cast<int>(std::lround(hz)));
    ASSERT_TRUE(WaitFor([&] { return panel->tFreq.Text() == shown; })) << panel->tFreq.Text();
  }
  std::string Line() const { return panel->lStyle.Visible() ? panel->lStyle.Caption() : ""; }
};

TEST_F(SweepTest, TheDisplayAndTheScrollBarFollowTheSweepWithoutRunningTheEditChain) {
  ASSERT_EQ(panel->ckOut.Value(), 0);
  panel->StartSweep(Plan(20, 20000, 10));
  EXPECT_EQ(tones.Take(), (Calls{"stop", "sweep 20:20000:10 log once"}));
  EXPECT_EQ(panel->ckOut.Value(), 1) << "a sweep turns output on as the toggle does";
  EXPECT_EQ(DisplayBack(), Sounding.displayBack);
  EXPECT_EQ(panel->tFreq.Text(), "20");
  EXPECT_EQ(Line(), "sweep, sine");

  for (const double hz : {440.4, 1234.6, 19999.0}) {
    tones.position = SweepNow{hz, false};
    const auto shown = static_cast<std::int16_t>(std::lround(hz));
    ASSERT_TRUE(WaitFor([&] { return panel->tFreq.Text() == std::to_string(shown); })) << panel->tFreq.Text();
    EXPECT_EQ(panel->hsHz.Value(), shown);
  }
  Idle(120);
  EXPECT_TRUE(panel->Sweeping());
  EXPECT_TRUE(tones.Take().empty()) << "the poll took no frequency shown for one asked for";
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(DisplayBack(), Sounding.displayBack);
}

TEST_F(SweepTest, TheClockRunsOnlyWhileASweepDoes) {
  EXPECT_FALSE(panel->SweepClock.Enabled());
  panel->StartSweep(Plan(20, 20000, 10));
  EXPECT_TRUE(panel->SweepClock.Enabled());
  // Nothing happens in the window, yet the display follows.
  tones.position = SweepNow{5000, false};
  ASSERT_TRUE(WaitFor([&] { return panel->tFreq.Text() == "5000"; }));
  tones.position = SweepNow{5001, false};
  ASSERT_TRUE(WaitFor([&] { return panel->tFreq.Text() == "5001"; }));
  Key(Qt::Key_F9);
  EXPECT_FALSE(panel->SweepClock.Enabled());
  EXPECT_FALSE(panel->SweepClock.Awake()) << "a steady tone keeps the wake-ups it had";
}

TEST_F(SweepTest, AnythingTheUserDoesToTheFrequencyOrTheToggleStopsTheSweep) {
  struct Edit {
    const char* name;
    std::function<void()> make;
    Calls heard;  // what the engine is asked for, once the poll has run
  };
  const Edit edits[] = {
      {"a step button", [&] { Click(*panel->cHzUp[2]); }, {"stop", "play 1334"}},
      {"the scroll bar", [&] { panel->hsHz.SetValue(700); }, {"stop", "play 700"}},
      {"typing", [&] { Type("5"); }, {"stop"}},
      {"the toggle", [&] { Click(panel->ckOut); }, {"stop", "stop"}},
      {"a quieter level", [&] { Key(Qt::Key_F5); }, {"style -1 dB quadrature sine", "stop", "play 1234"}},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    SweepingAt(1234);
    edit.make();
    EXPECT_FALSE(panel->Sweeping());
    EXPECT_FALSE(panel->SweepClock.Enabled());
    EXPECT_EQ(Line().find("sweep"), std::string::npos) << Line();
    Idle(60);
    EXPECT_EQ(tones.Take(), edit.heard);
    // The sweep's position no longer reaches the display.
    const std::string text = panel->tFreq.Text();
    tones.position = SweepNow{9999, false};
    Idle(120);
    EXPECT_EQ(panel->tFreq.Text(), text);
    // Back to a window at rest, 1000 Hz and output off, for the next.
    panel->ckOut.SetFocus();
    panel->ckOut.SetValue(0);
    panel->tFreq.SetText("1000");
    panel->SetStyle({});
    Idle(10);
    tones.Take();
  }
}

TEST_F(SweepTest, ADigitTypedInTheBoxWhileItFollowsTheSweepStartsANewNumber) {
  SweepingAt(1234);
  Click(panel->PicFreq);  // the focus to the box, its text selected
  ASSERT_TRUE(WaitFor([&] { return panel->tFreq.HasFocus(); }));
  tones.position = SweepNow{2345, false};
  ASSERT_TRUE(WaitFor([&] { return panel->tFreq.Text() == "2345"; }));
  Type("5");
  EXPECT_FALSE(panel->Sweeping());
  EXPECT_EQ(panel->tFreq.Text(), "5");
}

TEST_F(SweepTest, F9StartsTheLastSweepAgainAndStopsARunningOneWhereItIs) {
  panel->StartSweep(Plan(100, 200, 5));
  tones.Take();
  tones.position = SweepNow{150, false};
  ASSERT_TRUE(WaitFor([&] { return panel->tFreq.Text() == "150"; }));
  Key(Qt::Key_F9);
  EXPECT_FALSE(panel->Sweeping());
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 150"})) << "the tone holds where the sweep was";
  Idle(30);
  EXPECT_TRUE(tones.Take().empty());
  Key(Qt::Key_F9);
  EXPECT_TRUE(panel->Sweeping());
  EXPECT_EQ(tones.Take(), (Calls{"stop", "sweep 100:200:5 log once"}));
  EXPECT_EQ(panel->tFreq.Text(), "100");
}

TEST_F(SweepTest, F9BeforeAnySweepOpensTheDialog) {
  Key(Qt::Key_F9);
  ASSERT_NE(panel->OpenedSweepDialog(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return panel->OpenedSweepDialog()->box.IsOpen(); }));
  EXPECT_FALSE(panel->Sweeping());
}

TEST_F(SweepTest, ASweepThatRunsOnceEndsOnASteadyToneAtItsEnd) {
  panel->StartSweep(Plan(100, 2000, 1));
  tones.Take();
  tones.position = SweepNow{2000, true};
  ASSERT_TRUE(WaitFor([&] { return !panel->Sweeping(); }));
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 2000"}));
  EXPECT_EQ(panel->tFreq.Text(), "2000");
  EXPECT_EQ(panel->hsHz.Value(), 2000);
  EXPECT_EQ(panel->LastFreq, 2000);
  EXPECT_EQ(Line(), "");
  EXPECT_FALSE(panel->SweepClock.Enabled());
  Idle(30);
  EXPECT_TRUE(tones.Take().empty()) << "the poll finds the tone it plays";
}

struct Stepped {
  SweepRepeat repeat;
  std::vector<std::string> played;  // the first tones
};

TEST_F(SweepTest, ASteppedSweepPlaysEachStepAsAnExactSineInOrder) {
  // 100, 200 and 400 Hz, a tenth of a second each.
  const Stepped cases[] = {
      {SweepRepeat::Loop, {"100", "200", "400", "100", "200", "400", "100"}},
      {SweepRepeat::UpDown, {"100", "200", "400", "200", "100", "200", "400"}},
  };
  panel->SetStyle({-6, ChannelMode::LeftOnly, Waveform::Square});
  for (const Stepped& c : cases) {
    SCOPED_TRACE(NameOf(c.repeat));
    tones.Take();
    panel->StartSweep(Plan(100, 400, 0.3, 1, c.repeat));
    EXPECT_EQ(tones.style, (ToneStyle{-6, ChannelMode::LeftOnly, Waveform::Sine}));
    EXPECT_EQ(Line(), "sweep, sine, -6 dB, left only");
    ASSERT_TRUE(WaitFor([&] { return Played(tones.calls).size() >= c.played.size(); }, 4000));
    const auto played = Played(tones.calls);
    EXPECT_EQ(std::vector<std::string>(played.begin(), played.begin() + static_cast<long>(c.played.size())), c.played);
    Key(Qt::Key_F9);
    EXPECT_EQ(tones.style, (ToneStyle{-6, ChannelMode::LeftOnly, Waveform::Square})) << "steady tones as chosen";
  }
}

TEST_F(SweepTest, ASteppedSweepThatRunsOnceHoldsEachStepForItsShareAndEndsAtItsEnd) {
  QElapsedTimer clock;
  clock.start();
  panel->StartSweep(Plan(100, 800, 0.6, 1));  // 100, 200, 400 and 800 Hz, 150 ms each
  std::vector<qint64> at;  // when each step began
  std::size_t seen = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (; seen < tones.calls.size(); ++seen)
          if (tones.calls[seen].rfind("play", 0) == 0) at.push_back(clock.elapsed());
        return !panel->Sweeping();
      },
      4000));
  EXPECT_EQ(tones.Take(), (Calls{"style 0 dB quadrature sine", "stop", "play 100", "stop", "play 200", "stop",
                                 "play 400", "stop", "play 800", "style 0 dB quadrature sine", "stop", "play 800"}));
  ASSERT_EQ(at.size(), 5u);
  // No step comes before its time, counted from the start.
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i], static_cast<qint64>(150 * i) - 1) << "step " << i;
  EXPECT_EQ(panel->tFreq.Text(), "800");
}

TEST_F(SweepTest, TheDialogOpensOnTheFrequencyShownAndStartsFromTheKeyboard) {
  panel->tFreq.SetText("1500");
  QMenu* menu = RightClick(panel->ckOut);
  ASSERT_NE(menu, nullptr);
  QAction* sweep = nullptr;
  for (QAction* action : menu->actions())
    if (Plain(action->text()) == "Sweep\u2026") sweep = action;
  ASSERT_NE(sweep, nullptr);
  sweep->trigger();
  CloseMenu();
  SweepDialog* dialog = panel->OpenedSweepDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitFor([&] { return dialog->box.IsOpen() && dialog->tFrom.HasFocus(); }));
  EXPECT_EQ(dialog->tFrom.Text(), "1500");
  EXPECT_EQ(dialog->tTo.Text(), "20000");
  EXPECT_EQ(dialog->tSeconds.Text(), "10");
  EXPECT_EQ(dialog->tSteps.Text(), "0");

  // Every box is named for a screen reader and by a label whose access key
  // takes the focus to it.
  const std::pair<Label*, Control*> rows[] = {{&dialog->lFrom, &dialog->tFrom},   {&dialog->lTo, &dialog->tTo},
                                              {&dialog->lSeconds, &dialog->tSeconds}, {&dialog->lScale, &dialog->cbScale},
                                              {&dialog->lSteps, &dialog->tSteps}, {&dialog->lRepeat, &dialog->cbRepeat}};
  for (const auto& [label, box] : rows) {
    EXPECT_EQ(static_cast<QLabel*>(label->Widget())->buddy(), box->Widget()) << label->Caption();
    EXPECT_FALSE(box->Widget()->accessibleName().isEmpty()) << label->Caption();
  }

  // Typed in the tab order: from, to, duration, scale, steps, repeat; Enter starts.
  auto keys = [](const char* text) { QTest::keyClicks(QApplication::focusWidget(), text); };
  auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
  keys("500");
  key(Qt::Key_Tab);
  keys("4000");
  key(Qt::Key_Tab);
  keys("2.5");
  key(Qt::Key_Tab);
  ASSERT_TRUE(dialog->cbScale.HasFocus());
  key(Qt::Key_Down);
  key(Qt::Key_Tab);
  keys("99");  // beyond the most, brought into range
  key(Qt::Key_Tab);
  ASSERT_TRUE(dialog->cbRepeat.HasFocus());
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  tones.Take();
  key(Qt::Key_Return);
  EXPECT_FALSE(dialog->box.IsOpen());
  ASSERT_TRUE(panel->Sweeping());
  SweepPlan asked = Plan(500, 4000, 2.5, kMostStepsPerOctave, SweepRepeat::UpDown);
  asked.scale = SweepScale::Linear;
  EXPECT_EQ(panel->LastSweep, asked);

  // Esc closes it and changes nothing.
  panel->OpenSweepDialog();
  ASSERT_TRUE(WaitFor([&] { return dialog->box.IsOpen() && dialog->tFrom.HasFocus(); }));
  keys("30");
  key(Qt::Key_Escape);
  EXPECT_FALSE(dialog->box.IsOpen());
  EXPECT_EQ(panel->LastSweep, asked);
}

}  // namespace

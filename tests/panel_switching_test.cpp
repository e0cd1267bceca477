// Switching output, the display schemes and the poll, on the real window.
#include <QElapsedTimer>

#include "tests/support/panel_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Compares all four colours a DisplayScheme carries with the panel's widgets, so a wrong scheme
// fails here even when only one colour differs.
void ExpectScheme(const Form1& f, const DisplayScheme& s) {
  EXPECT_EQ(f.PicFreq.BackColour(), s.displayBack);
  EXPECT_EQ(f.tFreq.BackColour(), s.boxBack);
  EXPECT_EQ(f.tFreq.ForeColour(), s.boxFore);
  EXPECT_EQ(f.lHz.ForeColour(), s.unitFore);
}

class SwitchingTest : public PanelTest {
 protected:
  // Output enabled, the toggle clicked on, and the poll's first restart done.
  bool SoundingAt1000() {
    // Enabling first means the click's handler sees output enabled with the toggle on and starts
    // 1000 Hz; LastFreq only reaches 1000 once a tick of the poll has run after that.
    panel->SndEnabled(-1);
    Click(panel->ckOut);
    return WaitFor([&] { return panel->LastFreq == 1000; });
  }
  // The toggle set without its click handler's calls on record.
  void ToggleQuietly(int value) {
    panel->ckOut.SetValue(value);
    tones.Take();
  }
};

TEST_F(SwitchingTest, SndEnabledPaintsTheSchemeAndCallsTheEngine) {
  struct Case {
    const char* name;
    int toggle;
    std::int16_t flag;
    const DisplayScheme* scheme;
    bool timer;
    Calls calls;
  };
  // Only a non-zero flag with the toggle at 1 plays, every case stops first, and the timer runs
  // for any non-zero flag, so 5 counts as enabled just as -1 does.
  const Case cases[] = {
      {"withdrawn with the toggle off", 0, 0, &Editing, false, {"stop"}},
      {"withdrawn with the toggle on", 1, 0, &Editing, false, {"stop"}},
      {"enabled with the toggle off", 0, -1, &Standby, true, {"stop"}},
      {"any non-zero flag is true", 0, 5, &Standby, true, {"stop"}},
      {"enabled with the toggle on", 1, -1, &Sounding, true, {"stop", "play 1000"}},
  };
  for (const Case& c : cases) {
    ToggleQuietly(c.toggle);
    // Cleared before each case so the check below shows that SndEnabled never records a frequency
    // itself; only the poll's tick does.
    panel->LastFreq.reset();
    panel->SndEnabled(c.flag);
    SCOPED_TRACE(c.name);
    ExpectScheme(*panel, *c.scheme);
    EXPECT_EQ(panel->Timer1.Enabled(), c.timer);
    EXPECT_EQ(tones.Take(), c.calls);
    EXPECT_FALSE(panel->LastFreq.has_value());
  }
}

TEST_F(SwitchingTest, SwitchingOffWhileSoundingStopsTwiceAndShowsStandby) {
  ToggleQuietly(1);
  panel->SndEnabled(-1);
  // Drops the stop from enabling, so the check below sees only what the click caused.
  tones.Take();
  Click(panel->ckOut);
  EXPECT_EQ(panel->ckOut.Value(), 0);
  EXPECT_EQ(tones.Take(), (Calls{"stop", "stop"}));  // SndEnabled's, then the handler's own
  ExpectScheme(*panel, Standby);
  EXPECT_FALSE(panel->Timer1.Enabled());
}

TEST_F(SwitchingTest, TheFirstTickAfterAStartRestartsTheToneOnceThenTicksAreSilent) {
  panel->SndEnabled(-1);
  tones.Take();
  Click(panel->ckOut);  // on: SndEnabled starts 1000 Hz
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1000"}));
  ExpectScheme(*panel, Sounding);
  // The first tick after a start stops and plays once more, because LastFreq was still empty
  // before it.
  ASSERT_TRUE(WaitFor([&] { return tones.calls.size() >= 2; }));
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1000"}));
  EXPECT_EQ(panel->LastFreq, 1000);
  // Later ticks find LastFreq equal to the shown frequency and call nothing.
  Idle(60);
  EXPECT_TRUE(tones.Take().empty());
}

TEST_F(SwitchingTest, AStepWhileOffIsPlayedBySndEnabledAndOnceMoreByTheNextTick) {
  ASSERT_TRUE(SoundingAt1000());
  Click(panel->ckOut);  // off
  // This step takes 1000 to 1100, as the play below shows; with output off it reaches no engine.
  Click(*panel->cHzUp[2]);
  // Discards the stop from switching off, leaving only the calls of switching back on.
  tones.Take();
  Click(panel->ckOut);  // on again at 1100
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1100"}));
  // LastFreq still holds 1000, so the next tick sees 1100 as a change and replays it.
  ASSERT_TRUE(WaitFor([&] { return !tones.calls.empty(); }));
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1100"}));
  EXPECT_EQ(panel->LastFreq, 1100);
}

TEST_F(SwitchingTest, OffAndOnWithTheSameFrequencyLeavesTheTicksSilent) {
  ASSERT_TRUE(SoundingAt1000());
  Click(panel->ckOut);
  tones.Take();
  // The frequency is still 1000 and so is LastFreq, so after this restart the ticks have nothing
  // to replay.
  Click(panel->ckOut);
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1000"}));
  Idle(60);
  EXPECT_TRUE(tones.Take().empty());
}

TEST_F(SwitchingTest, StepsAndTheScrollBarReachTheSoundThroughThePollAlone) {
  ASSERT_TRUE(SoundingAt1000());
  tones.Take();
  // Down by the same step: 1000 becomes 900, heard only once the poll's next tick notices the
  // change.
  Click(*panel->cHzDn[2]);
  EXPECT_TRUE(tones.calls.empty()) << "the step itself calls no engine";
  ASSERT_TRUE(WaitFor([&] { return !tones.calls.empty(); }));
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 900"}));
  panel->hsHz.SetValue(440);
  EXPECT_TRUE(tones.calls.empty());
  ASSERT_TRUE(WaitFor([&] { return !tones.calls.empty(); }));
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 440"}));
  ExpectScheme(*panel, Sounding);
}

// With the toggle off, a tick ignores a changed box: nothing plays and LastFreq stays empty.
TEST_F(SwitchingTest, ATickWhileTheToggleIsOffDoesNothing) {
  panel->SndEnabled(-1);  // Standby, timer running
  tones.Take();
  panel->tFreq.SetText("2000");
  panel->Timer1_Timer();
  Idle(30);
  EXPECT_TRUE(tones.Take().empty());
  EXPECT_FALSE(panel->LastFreq.has_value());
}

// The poll sleeps while nothing happens and wakes on the next event.
class SleepingPollTest : public SwitchingTest {
 protected:
  void SetUp() override {
    // The base SetUp creates the panel, so the poll can only be wrapped after it.
    SwitchingTest::SetUp();
    auto poll = panel->Timer1.onTimer;
    // Counts each tick and then runs the captured poll, so counting leaves the behaviour
    // unchanged.
    panel->Timer1.onTimer = [this, poll] {
      ++ticks;
      poll();
    };
  }
  int ticks = 0;
};

TEST_F(SleepingPollTest, NoTickRunsWhileNothingHappensInStandbyOrWhileSounding) {
  struct Case {
    const char* name;
    int toggle;
  };
  for (const Case c : {Case{"standby", 0}, Case{"sounding", 1}}) {
    SCOPED_TRACE(c.name);
    ToggleQuietly(c.toggle);
    panel->SndEnabled(-1);
    // Waits until the poll has disarmed itself; Enabled stays true, so asleep differs from
    // disabled.
    ASSERT_TRUE(WaitFor([&] { return !panel->Timer1.Awake(); }));
    EXPECT_TRUE(panel->Timer1.Enabled()) << "asleep is still enabled";
    ticks = 0;
    tones.Take();
    Idle(300);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(tones.Take().empty());
  }
}

TEST_F(SleepingPollTest, AStepWakesThePollWhichRetunesAtItsNextTick) {
  ASSERT_TRUE(SoundingAt1000());
  ASSERT_TRUE(WaitFor([&] { return !panel->Timer1.Awake(); }));
  tones.Take();
  ticks = 0;
  Click(*panel->cHzUp[2]);
  // Armed at once for one interval: the retune comes at the very next tick.
  ASSERT_TRUE(panel->Timer1.Awake());
  // The click arms the timer but runs no tick at once; the retune waits for that tick.
  EXPECT_EQ(ticks, 0);
  ASSERT_TRUE(WaitFor([&] { return ticks > 0; }));
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1100"}));
  EXPECT_EQ(panel->LastFreq, 1100);
  ASSERT_TRUE(WaitFor([&] { return !panel->Timer1.Awake(); })) << "asleep again once settled";
}

TEST_F(SleepingPollTest, ADisabledPollStaysDisabledWhenSomethingHappens) {
  // With output withdrawn, a step must not wake the poll, and no tick may run.
  panel->SndEnabled(0);
  Click(*panel->cHzUp[2]);
  Idle(20);
  EXPECT_FALSE(panel->Timer1.Awake());
  EXPECT_FALSE(panel->Timer1.Enabled());
  EXPECT_EQ(ticks, 0);
}

}  // namespace

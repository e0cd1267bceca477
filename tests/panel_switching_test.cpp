// Switching output, the display schemes and the poll, on the real window.
#include <QElapsedTimer>

#include "tests/support/panel_fixture.h"

namespace {

using Calls = std::vector<std::string>;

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
    int toggle;
    std::int16_t flag;
    const DisplayScheme* scheme;
    bool timer;
    Calls calls;
  };
  const Case cases[] = {
      {0, 0, &Editing, false, {"stop"}},
      {1, 0, &Editing, false, {"stop"}},
      {0, -1, &Standby, true, {"stop"}},
      {0, 5, &Standby, true, {"stop"}},  // any non-zero flag is true
      {1, -1, &Sounding, true, {"stop", "play 1000"}},
  };
  for (const Case& c : cases) {
    ToggleQuietly(c.toggle);
    panel->LastFreq.reset();
    panel->SndEnabled(c.flag);
    SCOPED_TRACE(testing::Message() << "toggle " << c.toggle << ", flag " << c.flag);
    ExpectScheme(*panel, *c.scheme);
    EXPECT_EQ(panel->Timer1.Enabled(), c.timer);
    EXPECT_EQ(tones.Take(), c.calls);
    EXPECT_FALSE(panel->LastFreq.has_value());
  }
}

TEST_F(SwitchingTest, SwitchingOffWhileSoundingStopsTwiceAndShowsStandby) {
  ToggleQuietly(1);
  panel->SndEnabled(-1);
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
  ASSERT_TRUE(WaitFor([&] { return tones.calls.size() >= 2; }));
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1000"}));
  EXPECT_EQ(panel->LastFreq, 1000);
  Idle(60);
  EXPECT_TRUE(tones.Take().empty());
}

TEST_F(SwitchingTest, AStepWhileOffIsPlayedBySndEnabledAndOnceMoreByTheNextTick) {
  ASSERT_TRUE(SoundingAt1000());
  Click(panel->ckOut);  // off
  Click(*panel->cHzUp[2]);
  tones.Take();
  Click(panel->ckOut);  // on again at 1100
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1100"}));
  ASSERT_TRUE(WaitFor([&] { return !tones.calls.empty(); }));
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1100"}));
  EXPECT_EQ(panel->LastFreq, 1100);
}

TEST_F(SwitchingTest, OffAndOnWithTheSameFrequencyLeavesTheTicksSilent) {
  ASSERT_TRUE(SoundingAt1000());
  Click(panel->ckOut);
  tones.Take();
  Click(panel->ckOut);
  EXPECT_EQ(tones.Take(), (Calls{"stop", "play 1000"}));
  Idle(60);
  EXPECT_TRUE(tones.Take().empty());
}

TEST_F(SwitchingTest, StepsAndTheScrollBarReachTheSoundThroughThePollAlone) {
  ASSERT_TRUE(SoundingAt1000());
  tones.Take();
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

TEST_F(SwitchingTest, ATickWhileTheToggleIsOffDoesNothing) {
  panel->SndEnabled(-1);  // Standby, timer running
  tones.Take();
  panel->tFreq.SetText("2000");
  panel->Timer1_Timer();
  Idle(30);
  EXPECT_TRUE(tones.Take().empty());
  EXPECT_FALSE(panel->LastFreq.has_value());
}

}  // namespace

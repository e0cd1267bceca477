// The window driving the real sound service: what the toggle and a step
// button do is checked at a real sink.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>
#include <memory>

#include "engine/tone.h"
#include "panel/form.h"
#include "platform/sound/pulse_sound_service.h"
#include "tests/support/deadline.h"
#include "tests/support/event_loop.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/skipping.h"
#include "tests/support/tone_frames.h"

namespace {

TEST(PanelSound, TheToggleAndAStepAreHeardAtTheSink) {
  // Skipped without pulseaudio; the test starts its own server and records what reaches its sink.
  if (const std::string missing = MissingPrograms({"pulseaudio"}); !missing.empty()) GTEST_SKIP() << missing;
  PulseServer server;
  ASSERT_TRUE(server.Start());
  SinkRecorder recorder;
  ASSERT_TRUE(recorder.WaitForFrames(1, std::chrono::seconds(5)));
  const auto service = std::make_unique<PulseSoundService>();  // megabytes of loop slots: not on the stack
  PulseSoundService& sound = *service;
  UseSoundService(&sound);
  // The service's notices, watched as the program's event loop watches them.
  QSocketNotifier notice(sound.NoticeFd(), QSocketNotifier::Read);
  QObject::connect(&notice, &QSocketNotifier::activated, [&sound] { sound.TakeNotices(); });
  sound.LearnSinkRate();
  // Waits for the service to learn the sink's rate before any tone is asked for.
  ASSERT_TRUE(WaitUntil([&] { return sound.SinkRate() == 44100; }, std::chrono::seconds(5)));
  EngineTones tones;
  auto panel = std::make_unique<Form1>(tones);
  panel->SndEnabled(-1);
  panel->form.Show();

  // Switching on plays the default 1000 Hz, which is searched for first.
  QTest::mouseClick(panel->ckOut.Widget(), Qt::LeftButton);
  RunEventsFor(700);
  // Frames recorded before the step, so the 1100 Hz search starts past the 1000 Hz tone.
  const std::size_t stepAt = recorder.Frames();
  auto rec = recorder.Samples();
  long start = FindRepeatedLoop(rec, ExactToneFrames(1000), 20);
  ASSERT_GE(start, 0) << "no 1000 Hz at the sink";

  // cHzUp[2] steps 1000 up by 100, to 1100.
  QTest::mouseClick(panel->cHzUp[2]->Widget(), Qt::LeftButton);
  RunEventsFor(500);
  rec = recorder.Samples();
  start = FindRepeatedLoop(rec, ExactToneFrames(1100), 20, static_cast<long>(stepAt));
  ASSERT_GE(start, 0) << "no 1100 Hz after the step";
  EXPECT_TRUE(LoopsToEnd(rec, ExactToneFrames(1100), start));
  EXPECT_EQ(sound.Underruns(), 0) << "the server ran out of our data";

  QTest::mouseClick(panel->ckOut.Widget(), Qt::LeftButton);
  const std::size_t offAt = recorder.Frames();
  RunEventsFor(400);
  rec = recorder.Samples();
  // Samples are interleaved stereo, hence twice the frame index; 4410 frames, a tenth of a second
  // at 44100 Hz, are allowed after the switch-off before silence is required.
  EXPECT_TRUE(std::all_of(rec.begin() + static_cast<long>(2 * (offAt + 4410)), rec.end(),
                          [](std::int16_t v) { return v == 0; }))
      << "not silent after switching off";
  // The window is destroyed first, while the service it was given is still registered.
  panel.reset();
  UseSoundService(nullptr);
}

}  // namespace

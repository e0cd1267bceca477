// The tone at a real sink sounds at exactly the frequency asked: the engine's
// loops through the sound service to a PulseAudio null sink, recorded for
// seconds and checked sample for sample and by the phase of the recording.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/tone.h"
#include "platform/sound/loop_renderer.h"
#include "platform/sound/pulse_sound_service.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/skipping.h"
#include "tests/support/tone_frames.h"
#include "tests/support/tone_pitch.h"

namespace {

using namespace std::chrono_literals;

// A private server whose sink runs at `rate`, its recording, and the engine
// playing through the real sound service.
template <typename Base>
class SinkSession : public Base {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingPrograms({"pulseaudio", "pactl"}); !missing.empty()) GTEST_SKIP() << missing;
  }
  void Begin(int rate) {
    rate_ = rate;
    server_ = std::make_unique<PulseServer>(ServerKind::PulseAudio, rate);
    ASSERT_TRUE(server_->Start());
    recorder_ = std::make_unique<SinkRecorder>(10, false, rate);
    ASSERT_TRUE(recorder_->WaitForFrames(1, 5s));
    UseSoundService(&sound_);
  }
  void TearDown() override {
    UseSoundService(nullptr);
    UseLoopShape(LoopShape::Exact);
  }
  void Play(double hz) {
    StopSound();
    PlayTone(hz);
  }
  // The recording from the first frame of sound on, after `span` more.
  std::vector<std::int16_t> Record(std::chrono::milliseconds span) {
    std::this_thread::sleep_for(span);
    return recorder_->Samples();
  }
  static long FirstSound(const std::vector<std::int16_t>& rec) {
    long f = 0;
    while (2 * f + 1 < static_cast<long>(rec.size()) && rec[2 * f] == 0 && rec[2 * f + 1] == 0) ++f;
    return f;
  }

  int rate_ = 0;
  std::unique_ptr<PulseServer> server_;
  std::unique_ptr<SinkRecorder> recorder_;
  PulseSoundService sound_;
};

using SinkPitch = SinkSession<testing::Test>;

struct Exact {
  int hz;
  int sinkRate;
};

using ExactAtTheSink = SinkSession<testing::TestWithParam<Exact>>;

// From the end of the fade-in to the end of the recording the sink plays the
// exact loop end to end, and the phase of the recording gives the frequency.
TEST_P(ExactAtTheSink, SoundsTheExactLoopAtTheFrequencyAsked) {
  const Exact& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Begin(c.sinkRate));
  Play(c.hz);
  const std::vector<std::int16_t> loop = ExactToneFrames(c.hz);
  const long n = static_cast<long>(loop.size() / 2);
  // Three seconds, and two whole loops after the one the fade-in spoils
  // (the longest loop is a second).
  ASSERT_TRUE(recorder_->WaitForFrames(static_cast<std::size_t>(std::max(3L * rate_, 3L * n + rate_ / 2)), 20s));
  const std::vector<std::int16_t> rec = recorder_->Samples();

  const long start = FindRepeatedLoop(rec, loop, 2);
  ASSERT_GE(start, 0) << "the exact loop of " << c.hz << " Hz never sounded whole";
  EXPECT_TRUE(LoopsToEnd(rec, loop, start)) << "the loop broke after frame " << LoopDepartsAfter(rec, loop, start);
  const long fadeIn = LoopHoldsFrom(rec, loop, start) - FirstSound(rec);
  EXPECT_LE(fadeIn, FadeFramesAt(rate_)) << "frames before the loop besides the fade";

  const long end = static_cast<long>(rec.size() / 2);
  const double heard = SoundingHz(rec, rate_, c.hz, start, end);
  EXPECT_NEAR(heard, c.hz, 0.01) << "over " << (end - start) / rate_ << " s";
}

INSTANTIATE_TEST_SUITE_P(Frequencies, ExactAtTheSink,
                         testing::Values(Exact{10, 44100}, Exact{440, 44100}, Exact{1000, 44100}, Exact{8000, 44100},
                                         Exact{12345, 44100}, Exact{19999, 44100}, Exact{22049, 44100},
                                         Exact{30000, 96000}),
                         [](const testing::TestParamInfo<Exact>& info) {
                           return std::to_string(info.param.hz) + "HzAt" + std::to_string(info.param.sinkRate);
                         });

// 30000 Hz sampled at 44100 frames/s would sound as 14100 Hz. A stream at
// the high rate carries it, and a 44100 Hz sink's resampler filters it out.
TEST_F(SinkPitch, AToneTooHighForTheSinkIsSilenceNotItsAlias) {
  ASSERT_NO_FATAL_FAILURE(Begin(44100));
  Play(30000);
  ASSERT_TRUE(WaitUntil([] { return CommandOutput({"pactl", "list", "sink-inputs"}).find(" 96000Hz") != std::string::npos; }, 5s))
      << "no stream at 96000 Hz: " << CommandOutput({"pactl", "list", "sink-inputs"});
  const std::vector<std::int16_t> rec = Record(2s);
  const long end = static_cast<long>(rec.size() / 2), from = end - rate_;
  for (int channel : {0, 1}) EXPECT_LT(LevelDbfs(rec, rate_, 14100, from, end, channel), -60) << "channel " << channel;
}

// Crossing 22050 Hz changes the stream's rate; either way the tone fades out
// and in and never jumps. A cut would step the amplitude by about 32000.
TEST_F(SinkPitch, CrossingToTheHighRateAndBackFadesBothWays) {
  ASSERT_NO_FATAL_FAILURE(Begin(96000));
  Play(20000);
  std::this_thread::sleep_for(600ms);
  const std::size_t highFrom = recorder_->Frames();
  Play(30000);
  std::this_thread::sleep_for(600ms);
  const std::size_t lowFrom = recorder_->Frames();
  Play(20000);
  std::this_thread::sleep_for(600ms);
  StopSound();
  const std::vector<std::int16_t> rec = Record(300ms);

  const EnvelopeStep step = LargestEnvelopeStep(rec);
  EXPECT_LT(step.size, 2000) << "at frame " << step.frame;
  const std::vector<std::int16_t> high = ExactToneFrames(30000);
  EXPECT_GE(FindRepeatedLoop(rec, high, 100, static_cast<long>(highFrom)), 0) << "30000 Hz never sounded exact";
  EXPECT_NEAR(SoundingHz(rec, rate_, 20000, static_cast<long>(lowFrom) + rate_ / 5, static_cast<long>(lowFrom) + rate_ / 2),
              20000, 0.01);
  EXPECT_EQ(sound_.Underruns(), 0);
}

// --one-period plays the frames nearest one period as ever: 1000 Hz loops 44
// frames and so sounds at 44100 / 44 = 1002.27 Hz.
TEST_F(SinkPitch, TheOnePeriodLoopIsPlayedAsBefore) {
  ASSERT_NO_FATAL_FAILURE(Begin(44100));
  UseLoopShape(LoopShape::OnePeriod);
  Play(1000);
  ASSERT_TRUE(recorder_->WaitForFrames(static_cast<std::size_t>(rate_), 10s));
  const std::vector<std::int16_t> rec = Record(500ms);
  const std::vector<std::int16_t> loop = ToneFrames(1000);
  ASSERT_EQ(loop.size(), 2u * 44);
  const long start = FindRepeatedLoop(rec, loop, 200);
  ASSERT_GE(start, 0);
  EXPECT_TRUE(LoopsToEnd(rec, loop, start));
  EXPECT_NEAR(SoundingHz(rec, rate_, 1000, start, static_cast<long>(rec.size() / 2)), 44100.0 / 44, 0.01);
}

}  // namespace

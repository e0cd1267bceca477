// The level, channels and waveform at a real sink: images of every kind,
// built at the sink's rate and played through the real sound service to a
// PulseAudio null sink, are recorded sample for sample, measured for their
// level and their spectrum, and changed from one to another without a click.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/exact_wave.h"
#include "engine/sound_service.h"
#include "platform/sound/loop_renderer.h"
#include "platform/sound/pulse_sound_service.h"
#include "tests/support/band_limit_check.h"
#include "tests/support/child_process.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/skipping.h"
#include "tests/support/tone_frames.h"
#include "tests/support/tone_pitch.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;

std::string Describe(const ToneStyle& style, int hz) {
  return std::to_string(hz) + " Hz " + std::string(NameOf(style.waveform)) + " " + std::string(NameOf(style.channels)) +
         " " + std::to_string(style.levelDb) + " dB";
}

// One server and one recording for the whole suite: each case plays its
// images one after another and finds each in the recording after its start.
class SinkStyle : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!MissingPrograms({"pulseaudio", "pactl"}).empty()) return;
    server_ = new PulseServer(ServerKind::PulseAudio, kRate);
    if (!server_->Start()) return;
    recorder_ = new SinkRecorder(10, false, kRate);
    if (!recorder_->WaitForFrames(1, 5s)) return;
    sound_ = new PulseSoundService;
  }
  static void TearDownTestSuite() {
    if (sound_ != nullptr) sound_->Finish();
    delete sound_;
    delete recorder_;
    delete server_;
    sound_ = nullptr;
    recorder_ = nullptr;
    server_ = nullptr;
  }
  void SetUp() override {
    if (const std::string missing = MissingPrograms({"pulseaudio", "pactl"}); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_NE(sound_, nullptr) << "the private server or its recording did not start";
  }

  // Plays the style's exact loop at the sink's rate; the recording from then
  // on, once it holds `repeats` whole loops after the change has sounded.
  struct Heard {
    std::vector<std::int16_t> loop;       // the image's frames
    std::vector<std::int16_t> recording;  // everything recorded so far
    long from = 0;                        // the recording's length when the change was asked for
    long start = -1;                      // where the loop first repeats whole after the change
  };
  Heard Play(int hz, const ToneStyle& style, long repeats = 4) {
    // The service takes a copy; the two images alternate, so the one playing
    // is never the one rewritten.
    WaveRecord& image = *images_[next_++ % 2];
    BuildExactWave(image, kRate, hz, hz, style);
    const auto from = static_cast<long>(recorder_->Frames());
    Heard heard{FramesOf(image), {}, from, -1};
    sound_->PlaySound(&image, SND_ASYNC | SND_MEMORY | SND_LOOP);
    const long n = static_cast<long>(heard.loop.size() / 2);
    // Past the server's queue and the fade, then a loop's wait for the
    // image's first frame, and the repeats.
    recorder_->WaitForFrames(static_cast<std::size_t>(from + kRate / 2 + (repeats + 1) * n), 10s);
    heard.recording = recorder_->Samples();
    heard.start = FindRepeatedLoop(heard.recording, heard.loop, repeats, from);
    return heard;
  }

  static PulseServer* server_;
  static SinkRecorder* recorder_;
  static PulseSoundService* sound_;
  std::unique_ptr<WaveRecord> images_[2] = {std::make_unique<WaveRecord>(), std::make_unique<WaveRecord>()};
  int next_ = 0;
};

PulseServer* SinkStyle::server_ = nullptr;
SinkRecorder* SinkStyle::recorder_ = nullptr;
PulseSoundService* SinkStyle::sound_ = nullptr;

// The level of a recorded loop: the factor that best fits it to the same
// style's loop at 0 dB, in dB.
double FittedLevelDb(const std::vector<double>& recorded, const std::vector<double>& full) {
  double cross = 0, power = 0;
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    cross += recorded[i] * full[i];
    power += full[i] * full[i];
  }
  return 20 * std::log10(cross / power);
}

TEST_F(SinkStyle, EveryLevelChannelsAndWaveformSoundsAsItsExactImageAtItsLevel) {
  using CM = ChannelMode;
  using WF = Waveform;
  const ToneStyle rows[] = {
      {0, CM::Quadrature, WF::Sine},      {-1, CM::Quadrature, WF::Sine},    {-20, CM::InPhase, WF::Sine},
      {-60, CM::LeftOnly, WF::Sine},      {-6, CM::RightOnly, WF::Sine},     {0, CM::LeftOnly, WF::Square},
      {-20, CM::Quadrature, WF::Square},  {-40, CM::RightOnly, WF::Triangle}, {0, CM::InPhase, WF::Triangle},
      {-3, CM::Quadrature, WF::Sawtooth}, {-60, CM::InPhase, WF::Sawtooth},  {-13, CM::LeftOnly, WF::Sawtooth},
  };
  // 1000 Hz loops 441 frames, each of its own phase: the level is fitted over
  // 441 roundings, which hold it to about 0.005 dB even at -60 dB.
  constexpr int kHz = 1000;
  static WaveRecord full;
  for (const ToneStyle& style : rows) {
    SCOPED_TRACE(Describe(style, kHz));
    const Heard heard = Play(kHz, style);
    ASSERT_GE(heard.start, 0) << "the image never sounded whole";
    EXPECT_TRUE(LoopsToEnd(heard.recording, heard.loop, heard.start))
        << "the loop broke after frame " << LoopDepartsAfter(heard.recording, heard.loop, heard.start);
    const auto n = heard.loop.size();
    const std::vector<std::int16_t> recorded(heard.recording.begin() + 2 * heard.start,
                                             heard.recording.begin() + 2 * heard.start + static_cast<long>(n));
    BuildExactWave(full, kRate, kHz, kHz, {0, style.channels, style.waveform});
    const std::vector<std::int16_t> fullFrames = FramesOf(full);
    for (const int channel : {0, 1}) {
      const bool silent = (channel == 0 && style.channels == CM::RightOnly) ||
                          (channel == 1 && style.channels == CM::LeftOnly);
      const std::vector<double> samples = ChannelOf(recorded, channel);
      if (silent) {
        EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 0) << "channel " << channel;
        EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 0) << "channel " << channel;
      } else {
        EXPECT_NEAR(FittedLevelDb(samples, ChannelOf(fullFrames, channel)), style.levelDb, 0.05) << "channel " << channel;
      }
    }
  }
}

// The band-limited waves as the sink plays them: only harmonics below half the
// rate, in their ideal ratios, and the highest sample at the level's.
TEST_F(SinkStyle, TheBandLimitedWavesHoldNothingThatFoldsBackAndPeakAtTheirLevel) {
  for (const Waveform waveform : {Waveform::Square, Waveform::Triangle, Waveform::Sawtooth}) {
    for (const int hz : {100, 1000, 5000, 15000}) {
      for (const int levelDb : {0, -20}) {
        const ToneStyle style{levelDb, ChannelMode::Quadrature, waveform};
        SCOPED_TRACE(Describe(style, hz));
        const Heard heard = Play(hz, style);
        ASSERT_GE(heard.start, 0) << "the image never sounded whole";
        const auto n = static_cast<long>(heard.loop.size() / 2);
        const std::vector<std::int16_t> recorded(heard.recording.begin() + 2 * heard.start,
                                                 heard.recording.begin() + 2 * (heard.start + n));
        const long periods = n * hz / kRate;
        double peak = 0;
        for (const int channel : {0, 1}) {
          const std::vector<double> samples = ChannelOf(recorded, channel);
          EXPECT_EQ(SpectrumFaults(samples, periods, waveform), "") << "channel " << channel;
          for (const double x : samples) peak = std::max(peak, std::fabs(x));
        }
        EXPECT_EQ(peak, std::lround(32000 * std::pow(10, levelDb / 20.0)));
      }
    }
  }
}

// A change of level is a new image like a retune: the service fades from
// one to the other, so the tone's amplitude never jumps; a cut from 0 to
// -20 dB would step it by 28800.
TEST_F(SinkStyle, AChangeOfLevelFadesAndIsHeardAsSoonAsARetune) {
  const ToneStyle loud{0, ChannelMode::Quadrature, Waveform::Sine}, quiet{-20, ChannelMode::Quadrature, Waveform::Sine};
  ASSERT_GE(Play(1000, loud).start, 0);
  const Heard lowered = Play(1000, quiet);
  const long changedAt = lowered.from;
  ASSERT_GE(lowered.start, 0) << "the new level never sounded";
  const Heard retuned = Play(1100, quiet);
  ASSERT_GE(retuned.start, 0);
  const Heard raised = Play(1100, loud);
  ASSERT_GE(raised.start, 0);
  sound_->PlaySound(nullptr, SND_ASYNC);
  sound_->TakeNotices();  // the event loop's next turn sends the stop on
  std::this_thread::sleep_for(200ms);
  const std::vector<std::int16_t> rec = recorder_->Samples();
  const std::vector<std::int16_t> tail(rec.begin() + 2 * changedAt, rec.end());
  // Twice the steepest step of a raised-cosine fade of the full amplitude.
  const double fadeStep = 2 * 32000 * (std::acos(-1.0) / 2) / FadeFramesAt(kRate);
  const EnvelopeStep step = LargestEnvelopeStep(tail);
  EXPECT_LT(step.size, fadeStep) << "at frame " << changedAt + step.frame;
  // Each change was heard as soon as the one that changed the frequency.
  const long lowerDelay = lowered.start - lowered.from, retuneDelay = retuned.start - retuned.from;
  EXPECT_LE(lowerDelay, retuneDelay + kRate / 20) << lowerDelay << " frames to the new level, " << retuneDelay
                                                  << " to the new frequency";
}

}  // namespace

// The noises at a real sink: the engine plays each through the real sound
// service to a PulseAudio null sink, at the sink's rate; the recording of its
// monitor holds the noise loop sample for sample, repeating, and the loop as
// recorded is judged by its spectrum, its channels and its level.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/exact_wave.h"
#include "engine/tone.h"
#include "platform/sound/pulse_sound_service.h"
#include "tests/support/deadline.h"
#include "tests/support/loop_match.h"
#include "tests/support/noise_check.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/sink_session.h"
#include "tests/support/skipping.h"
#include "tests/support/tone_frames.h"

namespace {

using namespace std::chrono_literals;

// One server, sink and recording for each rate; the engine follows the sink's
// rate as the program does.
class SinkNoise : public SinkSession<testing::TestWithParam<int>> {
 protected:
  void SetUp() override {
    SinkSession::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(Begin(GetParam()));
  }
};

struct Case {
  ToneStyle style;
  int hz;
};

// White and pink over the octave bands, the band noise low, middle and high,
// on every channel mode and at levels down to -60 dB.
const Case kCases[] = {
    {{0, ChannelMode::Quadrature, Waveform::White}, 1000}, {{-20, ChannelMode::InPhase, Waveform::Pink}, 1000},
    {{0, ChannelMode::Quadrature, Waveform::Pink}, 1000},  {{-6, ChannelMode::LeftOnly, Waveform::Band}, 100},
    {{0, ChannelMode::Quadrature, Waveform::Band}, 1000},  {{-60, ChannelMode::RightOnly, Waveform::Band}, 16000},
};

TEST_P(SinkNoise, EveryNoiseSoundsAsItsLoopWithItsSpectrumChannelsAndLevel) {
  const int rate = GetParam();
  static WaveRecord expected;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(NameOf(c.style.waveform)) + " around " + std::to_string(c.hz) + " Hz, " +
                 std::string(NameOf(c.style.channels)) + ", " + std::to_string(c.style.levelDb) + " dB");
    UseToneStyle(c.style);
    StopSound();
    ASSERT_NE(PlayTone(c.hz), 0);
    // The service has the new loop from here on.
    const auto from = static_cast<long>(recorder_->Frames());
    BuildExactWave(expected, rate, c.hz, c.hz, c.style);
    const std::vector<std::int16_t> loop = FramesOf(expected);
    const auto n = static_cast<long>(loop.size() / 2);
    // The change and its fade, a loop's wait for the loop's first frame, and
    // two whole loops; a loop more each time it has not repeated whole yet,
    // up to five.
    std::vector<std::int16_t> rec;
    long start = -1;
    for (long wait = rate / 2 + 3 * n; start < 0 && wait <= rate / 2 + 5 * n; wait += n) {
      ASSERT_TRUE(recorder_->WaitForFrames(static_cast<std::size_t>(from + wait), 30s));
      rec = recorder_->Samples();
      start = FindRepeatedLoop(rec, loop, 2, from);
    }
    ASSERT_GE(start, 0) << "the loop never repeated whole";
    EXPECT_TRUE(LoopsToEnd(rec, loop, start)) << "the loop broke after frame " << LoopDepartsAfter(rec, loop, start);
    const std::vector<std::int16_t> heard(rec.begin() + 2 * start, rec.begin() + 2 * (start + n));
    EXPECT_EQ(NoiseFaults(heard, rate, c.hz, c.style), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, SinkNoise, testing::Values(48000, 44100),
                         [](const testing::TestParamInfo<int>& info) { return "At" + std::to_string(info.param); });

}  // namespace

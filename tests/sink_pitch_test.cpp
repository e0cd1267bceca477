// The tone at a real sink sounds at exactly the frequency asked, unresampled:
// the engine's loops, built at the sink's rate, through the sound service to
// null sinks at the rates desktops run, recorded and checked sample for
// sample, by the phase of the recording and by its spectrum.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/exact_wave.h"
#include "engine/tone.h"
#include "platform/sound/loop_renderer.h"
#include "platform/sound/pulse_sound_service.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/sink_session.h"
#include "tests/support/skipping.h"
#include "tests/support/tone_frames.h"
#include "tests/support/tone_pitch.h"

namespace {

using namespace std::chrono_literals;

// The shared session, with the plays and recordings these tests make.
template <typename Base>
class PitchSession : public SinkSession<Base> {
 protected:
  void Play(double hz) {
    StopSound();
    PlayTone(hz);
  }
  // The recording from the first frame of sound on, after `span` more.
  std::vector<std::int16_t> Record(std::chrono::milliseconds span) {
    std::this_thread::sleep_for(span);
    return this->recorder_->Samples();
  }
  static long FirstSound(const std::vector<std::int16_t>& rec) {
    long f = 0;
    while (2 * f + 1 < static_cast<long>(rec.size()) && rec[2 * f] == 0 && rec[2 * f + 1] == 0) ++f;
    return f;
  }
};

using SinkPitch = PitchSession<testing::Test>;

struct Exact {
  int hz;
  int sinkRate;
};

using ExactAtTheSink = PitchSession<testing::TestWithParam<Exact>>;

// From the end of the fade-in to the end of the recording the sink plays the
// exact loop end to end, and the phase of the recording gives the frequency.
TEST_P(ExactAtTheSink, SoundsTheExactLoopAtTheFrequencyAsked) {
  const Exact& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Begin(c.sinkRate));
  Play(c.hz);
  const std::vector<std::int16_t> loop = ExactToneFrames(c.hz, c.sinkRate);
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

// A sink as desktops run them: the server, and the rate its null sink is made
// at. PipeWire fixed at the sink's rate hides resampling; as Debian ships it,
// its graph runs at 48000 Hz whatever the sink was made at.
struct Sink {
  ServerKind kind;
  int rate;
};

using EverySink = PitchSession<testing::TestWithParam<Sink>>;

// Every tone below half the sink's rate reaches it unresampled: at full
// level, with nothing else above -100 dBc, and (PulseAudio's s16 sinks) as
// the exact loop at the sink's rate, sample for sample. A tone at or above
// half the rate is silence, never its alias.
TEST_P(EverySink, PlaysEveryToneItCanCarryExactlyAndTheRestNotAtAll) {
  const Sink& sink = GetParam();
  ASSERT_NO_FATAL_FAILURE(Begin(sink.rate, sink.kind));
  if (IsSkipped()) return;
  const double fullDbfs = 20 * std::log10(32000.0 / 32768);
  for (const int hz : {440, 1000, 10000, 15000, 20000, 22049, 23999, 30000}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    Play(hz);
    const std::size_t from = recorder_->Frames();
    if (2 * hz >= rate_) {
      const std::vector<std::int16_t> rec = Record(500ms);
      const auto loudest = std::max_element(rec.begin() + static_cast<long>(2 * (from + rate_ / 10)), rec.end(),
                                            [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
      EXPECT_LT(std::abs(*loudest), 33) << "above -60 dBFS where the sink cannot carry the tone";
      continue;
    }
    const std::vector<std::int16_t> loop = ExactToneFrames(hz, rate_);
    const long n = static_cast<long>(loop.size() / 2);
    // PipeWire's graph may lose a cycle now and then on a machine that holds
    // up its thread (a virtual one), which shows in any window it falls in;
    // the cleanest of several one-second windows is the tone's. A resampler
    // would show in every one.
    const long windows = sink.kind == ServerKind::PulseAudio ? 3 : 6;
    // A quarter of a second for the change to reach the sink (a new stream on
    // PipeWire takes longest), then the windows, or three whole loops (two,
    // wherever the first begins), whichever is longer.
    const long settle = rate_ / 4;
    const long need = settle + std::max(windows * rate_, 3 * n);
    ASSERT_TRUE(recorder_->WaitForFrames(from + static_cast<std::size_t>(need), 30s));
    const std::vector<std::int16_t> rec = recorder_->Samples();
    const long steady = static_cast<long>(from) + settle;
    long best = steady;
    double other = 0;
    for (long w = steady; w + rate_ <= steady + windows * rate_; w += rate_) {
      // Two FFT windows cover the second.
      const double dbc = std::max(StrongestOtherDbc(rec, rate_, hz, w, 0),
                                  StrongestOtherDbc(rec, rate_, hz, w + rate_ - 32768, 0));
      if (w == steady || dbc < other) std::tie(best, other) = std::pair(w, dbc);
    }
    EXPECT_LT(other, -100) << "another component this near the tone: resampled, or not the exact loop";
    // Over a second every whole frequency fills whole bins, so the window
    // keeps a tone near half the rate apart from its image above it.
    for (int channel : {0, 1})
      EXPECT_NEAR(LevelDbfs(rec, rate_, hz, best, best + rate_, channel), fullDbfs, 0.05) << "channel " << channel;
    std::printf("%s at %d: %d Hz at %+.3f dB of full, strongest other %.1f dBc\n", NameOf(sink.kind), rate_, hz,
                LevelDbfs(rec, rate_, hz, best, best + rate_, 0) - fullDbfs, other);
    if (sink.kind == ServerKind::PulseAudio) {
      const long start = FindRepeatedLoop(rec, loop, 2, steady - rate_ / 20);
      ASSERT_GE(start, 0) << "the exact loop at " << rate_ << " frames/s never sounded whole";
      EXPECT_TRUE(LoopsToEnd(rec, loop, start)) << "the loop broke after frame " << LoopDepartsAfter(rec, loop, start);
    }
  }
  StopSound();
}

INSTANTIATE_TEST_SUITE_P(Sinks, EverySink,
                         testing::Values(Sink{ServerKind::PulseAudio, 44100}, Sink{ServerKind::PulseAudio, 48000},
                                         Sink{ServerKind::PulseAudio, 96000}, Sink{ServerKind::PipeWire, 44100},
                                         Sink{ServerKind::PipeWireDefault, 44100}),
                         [](const testing::TestParamInfo<Sink>& info) {
                           return std::string(NameOf(info.param.kind)) + "At" + std::to_string(info.param.rate);
                         });

// The stream moved to a sink at another rate and back: each time the tone is
// built again at the new sink's rate, fades over, and sounds exactly there.
TEST_F(SinkPitch, AStreamMovedToASinkAtAnotherRateFollowsIt) {
  ASSERT_NO_FATAL_FAILURE(Begin(44100));
  ASSERT_FALSE(CommandOutput({"pactl", "load-module", "module-null-sink", "sink_name=other", "rate=48000",
                              "format=s16le", "channels=2"}).empty());
  Play(1000);
  ASSERT_TRUE(WaitUntil([&] { return !CommandOutput({"pactl", "list", "short", "sink-inputs"}).empty(); }, 5s));
  const std::string input = CommandOutput({"pactl", "list", "short", "sink-inputs"});
  const std::string index = input.substr(0, input.find_first_of(" \t"));
  // What the event loop does when the sink's rate changes: takes the notice,
  // which builds the tone again.
  const auto followFor = [&](std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      sound_.TakeNotices();
      std::this_thread::sleep_for(2ms);
    }
  };
  followFor(300ms);
  CommandOutput({"pactl", "move-sink-input", index, "other"});
  ASSERT_TRUE(WaitUntil([&] { return sound_.SinkRate() == 48000; }, 5s)) << "the move to 48000 Hz went unnoticed";
  followFor(500ms);
  EXPECT_EQ(WaveImage.SampleRate.Get(), 48000);
  const std::string moved = CommandOutput({"pactl", "list", "short", "sink-inputs"});
  EXPECT_NE(moved.find("48000Hz"), std::string::npos) << moved;

  const std::string back = moved.substr(0, moved.find_first_of(" \t"));
  CommandOutput({"pactl", "move-sink-input", back, "tone"});
  ASSERT_TRUE(WaitUntil([&] { return sound_.SinkRate() == 44100; }, 5s)) << "the move back went unnoticed";
  const std::size_t returned = recorder_->Frames();
  // The server moves the stream with a cut: the first frame back after it.
  const auto arrival = [&](const std::vector<std::int16_t>& rec) {
    long f = static_cast<long>(returned) - rate_ / 5;
    while (2 * f + 1 < static_cast<long>(rec.size()) && rec[2 * f] == 0 && rec[2 * f + 1] == 0) ++f;
    return f;
  };
  // The tone is built again once the moved stream sounds here, so that the
  // stream at the sink's rate takes over from a tone the sink plays.
  ASSERT_TRUE(WaitUntil([&] { return static_cast<long>(recorder_->Frames()) > arrival(recorder_->Samples()) + rate_ / 20; }, 5s));
  followFor(700ms);
  const std::vector<std::int16_t> rec = recorder_->Samples();
  // From the first frame back on, the change to the stream at the sink's rate fades.
  const long arrived = arrival(rec);
  const std::vector<std::int16_t> after(rec.begin() + 2 * (arrived + 1), rec.end());
  const EnvelopeStep step = LargestEnvelopeStep(after);
  EXPECT_LT(step.size, 2000) << "at frame " << arrived + 1 + step.frame;
  // The stream at the sink's rate takes over with one crossfade, never
  // through silence.
  long silentRun = 0;
  for (long f = arrived; f < static_cast<long>(rec.size() / 2); ++f) {
    silentRun = rec[2 * f] == 0 && rec[2 * f + 1] == 0 ? silentRun + 1 : 0;
    ASSERT_LT(silentRun, 2) << "silent at frame " << f << ", " << f - arrived << " frames after the move back";
  }
  const std::vector<std::int16_t> loop = ExactToneFrames(1000, 44100);
  const long start = FindRepeatedLoop(rec, loop, 20, arrived);
  ASSERT_GE(start, 0) << "no exact 1000 Hz at 44100 frames/s after the move back";
  EXPECT_TRUE(LoopsToEnd(rec, loop, start));
  StopSound();
}

// Clicking across 22050 Hz and back ten times a second. Where the sink cannot
// carry 30000 Hz, each change to it fades the tone out and each change back
// fades it in: the amplitude never jumps (a cut would step it by about
// 32000). On a 96000 Hz sink one rate carries both, and each change is a
// whole fade from one exact loop to the other, never a cut into it.
class Crossing : public PitchSession<testing::TestWithParam<int>> {};

TEST_P(Crossing, EveryChangeAcross22050HzFades) {
  ASSERT_NO_FATAL_FAILURE(Begin(GetParam()));
  Play(20000);
  std::this_thread::sleep_for(300ms);
  const std::size_t from = recorder_->Frames();
  for (int click = 1; click <= 12; ++click) {
    Play(click % 2 == 1 ? 30000 : 20000);
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(200ms);
  const std::vector<std::int16_t> all = Record(100ms);
  const std::vector<std::int16_t> rec(all.begin() + 2 * static_cast<long>(from), all.end());
  EXPECT_EQ(sound_.Underruns(), 0);
  const std::vector<std::int16_t> low = ExactToneFrames(20000, rate_);
  if (rate_ <= 2 * 30000) {
    const EnvelopeStep step = LargestEnvelopeStep(rec);
    EXPECT_LT(step.size, 2000) << "at frame " << step.frame;
    // The last change back sounds exact to the end.
    long last = -1;
    for (long at = 0; (at = FindRepeatedLoop(rec, low, RepeatsSpanning(low, rate_ / 20), at)) >= 0;
         at = LoopDepartsAfter(rec, low, at))
      last = at;
    ASSERT_GE(last, 0) << "20000 Hz never sounded exact";
    EXPECT_TRUE(LoopsToEnd(rec, low, last));
    return;
  }
  const std::vector<std::int16_t> high = ExactToneFrames(30000, rate_);
  long at = FindRepeatedLoop(rec, low, 20);
  ASSERT_GE(at, 0);
  for (int change = 1; change <= 12; ++change) {
    SCOPED_TRACE("change " + std::to_string(change));
    const std::vector<std::int16_t>& before = change % 2 == 1 ? low : high;
    const std::vector<std::int16_t>& after = change % 2 == 1 ? high : low;
    const long leaves = LoopDepartsAfter(rec, before, at);
    at = FindRepeatedLoop(rec, after, 20, leaves);
    ASSERT_GE(at, 0) << "never sounded exact after frame " << leaves;
    EXPECT_NEAR(LoopHoldsFrom(rec, after, at, leaves) - leaves, FadeFramesAt(rate_), 10)
        << "the fade was cut at frame " << leaves;
  }
}

INSTANTIATE_TEST_SUITE_P(Sinks, Crossing, testing::Values(44100, 48000, 96000),
                         [](const testing::TestParamInfo<int>& info) { return "At" + std::to_string(info.param); });

// Changes while the tone sounds, each made as the program makes it (the
// engine's StopSound and PlayTone in one turn of the event loop, which then
// takes the service's notices), however long the new loop takes to build: a
// second at 96000 frames/s, or a band-limited wave's first plan.
struct Step {
  int hz;
  ToneStyle style;
  int holdMsec;  // before the next change, by the sink's clock
};
struct Changes {
  const char* name;
  int sinkRate;
  std::vector<Step> steps;
};

void PrintTo(const Changes& c, std::ostream* os) { *os << c.name; }

std::vector<Step> LevelSteps(int hz, int steps, int apartMsec) {
  std::vector<Step> all{{hz, {}, 400}};
  for (int db = -1; db >= -steps; --db) all.push_back({hz, {db, ChannelMode::Quadrature, Waveform::Sine}, apartMsec});
  all.back().holdMsec = 400;
  return all;
}

const ToneStyle kSquare{0, ChannelMode::Quadrature, Waveform::Square};

const Changes kChanges[] = {
    {"LevelStepsEvery330ms", 96000, LevelSteps(997, 8, 330)},
    {"LevelStepsEvery20ms", 96000, LevelSteps(997, 20, 20)},
    {"FirstWaveformChangeAt44100", 44100, {{1000, {}, 400}, {1000, kSquare, 400}}},
    {"FirstWaveformChangeAt96000", 96000, {{1000, {}, 400}, {1000, kSquare, 400}}},
    {"From22050To22051HzAt96000", 96000, {{22050, {}, 400}, {22051, {}, 600}}},
    // What a launch with a frequency does: the start-up starts the tone twice
    // (the toggle switched on, then output enabled), and the poll's first
    // tick once more.
    {"LaunchAt22049HzOn48000", 48000, {{22049, {}, 0}, {22049, {}, 1}, {22049, {}, 1100}}},
};

std::vector<std::int16_t> ExactStyleFrames(int hz, int rate, const ToneStyle& style) {
  static WaveRecord image;
  BuildExactWave(image, rate, hz, hz, style);
  return FramesOf(image);
}

// The amplitude of the fundamental of `hz` on the right channel over the
// `window` frames that end at each frame, from `from` on.
std::vector<double> FundamentalAmplitudes(const std::vector<std::int16_t>& rec, int rate, int hz, long from, long window) {
  const long total = static_cast<long>(rec.size() / 2);
  std::vector<double> amplitudes;
  double re = 0, im = 0;
  const double w = 2 * std::acos(-1.0) * hz / rate;
  for (long f = from; f < total; ++f) {
    re += rec[2 * f + 1] * std::cos(w * f);
    im -= rec[2 * f + 1] * std::sin(w * f);
    if (f - from >= window) {
      const long gone = f - window;
      re -= rec[2 * gone + 1] * std::cos(w * gone);
      im += rec[2 * gone + 1] * std::sin(w * gone);
    }
    if (f - from >= window - 1) amplitudes.push_back(2 * std::hypot(re, im) / static_cast<double>(window));
  }
  return amplitudes;
}

using ChangesAtTheSink = PitchSession<testing::TestWithParam<Changes>>;

TEST_P(ChangesAtTheSink, FadeFromTheOldSoundStraightIntoTheNew) {
  const Changes& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Begin(c.sinkRate));
  std::vector<long> asked;
  for (const Step& step : c.steps) {
    UseToneStyle(step.style);
    Play(step.hz);
    asked.push_back(static_cast<long>(recorder_->Frames()));  // the new loop built and handed over
    sound_.TakeNotices();  // the event loop's turn after the handler
    ASSERT_TRUE(recorder_->WaitForFrames(recorder_->Frames() + static_cast<std::size_t>(rate_) * step.holdMsec / 1000, 10s));
  }
  const std::vector<std::int16_t> rec = recorder_->Samples();
  StopSound();
  sound_.TakeNotices();
  EXPECT_EQ(sound_.Underruns(), 0);
  const long total = static_cast<long>(rec.size() / 2);
  const long first = FirstSound(rec);
  ASSERT_LT(first, total) << "nothing sounded";

  // No silence inside the sound: these tones never have both channels at 0
  // for two frames running.
  long silentRun = 0;
  for (long f = first; f < total; ++f) {
    silentRun = rec[2 * f] == 0 && rec[2 * f + 1] == 0 ? silentRun + 1 : 0;
    ASSERT_LT(silentRun, 2) << "silent at frame " << f << ", " << f - first << " frames into the sound";
  }

  // Each change is one fade from the old loop straight into the new one's,
  // which then holds sample for sample up to the next change (or the end):
  // the old loop, as it plays just before the change is asked, departs at
  // some frame, and the new one holds from a fade after it, however long the
  // change took to get there. The first sound holds from the end of its
  // fade-in, and a start of the sound that already plays is no change.
  const long fade = FadeFramesAt(rate_), probe = rate_ / 200;
  long from = first + fade;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i) + ", " + std::to_string(c.steps[i].hz) + " Hz " +
                 std::string(NameOf(c.steps[i].style.waveform)) + " " + std::to_string(c.steps[i].style.levelDb) + " dB");
    const bool again = i > 0 && c.steps[i].hz == c.steps[i - 1].hz && c.steps[i].style == c.steps[i - 1].style;
    const long to = i + 1 < c.steps.size() ? asked[i + 1] : total;
    if (i > 0 && !again) {
      const std::vector<std::int16_t> old = ExactStyleFrames(c.steps[i - 1].hz, rate_, c.steps[i - 1].style);
      const long n = static_cast<long>(old.size() / 2), before = asked[i] - probe;
      const bool lastStep = i + 1 == c.steps.size();
      const long k = LoopFrameAt(rec, old, before, probe);
      long departs = before;
      while (k >= 0 && departs < total && rec[2 * departs] == old[2 * ((k + departs - before) % n)] &&
             rec[2 * departs + 1] == old[2 * ((k + departs - before) % n) + 1])
        ++departs;
      if (k >= 0 && departs < to) {
        from = departs + fade + 3;
      } else if (lastStep) {
        // The step before had not settled: the last change holds for the second half of its wait at least.
        EXPECT_LT(departs, to) << "the last change never sounded";
        from = (asked[i] + to) / 2;
      } else {
        continue;  // passed over: the next change came before this one could settle
      }
    }
    if (to - from < rate_ / 50) continue;
    EXPECT_GE(LoopFrameAt(rec, ExactStyleFrames(c.steps[i].hz, rate_, c.steps[i].style), from, to - from), 0)
        << "frames " << from << " to " << to << " are not the exact loop";
  }

  // A change that keeps the frequency keeps its phase, so the fundamental's
  // amplitude only moves from the old level towards the new, never dipping
  // below the lower. Level steps: the quadrature envelope, frame by frame;
  // a waveform's: the fundamental over ten periods.
  const Step& last = c.steps.back();
  if (c.steps.front().hz != last.hz) return;
  const long settled = first + FadeFramesAt(rate_) + 1;
  if (last.style.waveform == Waveform::Sine) {
    const double lowest = 32000 * std::pow(10, last.style.levelDb / 20.0) - 2;
    double highest = 32000 + 2;
    for (long f = settled; f < total; ++f) {
      const double amplitude = std::hypot(rec[2 * f], rec[2 * f + 1]);
      ASSERT_LE(amplitude, highest) << "the amplitude rose at frame " << f;
      ASSERT_GE(amplitude, lowest) << "the amplitude dipped below the new level at frame " << f;
      highest = std::min(highest, amplitude + 2);
    }
    return;
  }
  const long window = 10L * rate_ / last.hz;
  ASSERT_EQ(window * last.hz % rate_, 0) << "the window must hold whole periods";
  const std::vector<double> fundamental = FundamentalAmplitudes(rec, rate_, last.hz, settled, window);
  const double before = fundamental.front(), after = fundamental.back();
  for (std::size_t k = 0; k < fundamental.size(); ++k) {
    ASSERT_GE(fundamental[k], std::min(before, after) * 0.995) << "the fundamental dipped at frame " << settled + static_cast<long>(k) + window - 1;
    ASSERT_LE(fundamental[k], std::max(before, after) * 1.005) << "at frame " << settled + static_cast<long>(k) + window - 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangesAtTheSink, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Changes>& info) { return std::string(info.param.name); });

}  // namespace

// Sweeps at real sinks: the engine's sweep, through the real sound service
// to PulseAudio null sinks at the rates desktops run, recorded and checked
// sample for sample against the sweep's formula, written here on its own in
// long double; its parts joined without a step, silence where the sink cannot
// carry it, the changes into and out of it never through silence, and the
// service's count of the frames played following the sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/tone.h"
#include "platform/sound/loop_renderer.h"
#include "platform/sound/pulse_sound_service.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/sink_session.h"
#include "tests/support/skipping.h"

namespace {

using namespace std::chrono_literals;

constexpr long double kAmplitude = 32000;

// The turns of one part of `plan` at frame x of its nn frames at rate r.
long double PartTurns(const SweepPlan& plan, long double nn, long double r, long double x) {
  const long double f0 = plan.fromHz, f1 = plan.toHz;
  if (plan.scale == SweepScale::Linear || f0 == f1) return f0 * x / r + (f1 - f0) * x * x / (2 * nn * r);
  const long double k = f1 / f0;
  return f0 * nn * (std::pow(k, x / nn) - 1) / (r * std::log(k));
}

// The turns of the whole sweep at frame n: a sweep that runs once then holds
// at toHz, a repeating one starts each part where the last ended, an
// up-and-down one runs every second part back from toHz.
long double SweepTurns(const SweepPlan& plan, long double nn, long double r, long double n) {
  const long double whole = PartTurns(plan, nn, r, nn);
  const long double part = std::floor(n / nn), m = n - part * nn;
  if (plan.repeat == SweepRepeat::Once) return n < nn ? PartTurns(plan, nn, r, n) : whole + plan.toHz * (n - nn) / r;
  const bool back = plan.repeat == SweepRepeat::UpDown && std::fmod(part, 2.0L) == 1;
  return part * whole + (back ? whole - PartTurns(plan, nn, r, nn - m) : PartTurns(plan, nn, r, m));
}

long double FrequencyAt(const SweepPlan& plan, long double nn, long double n) {
  const long double f0 = plan.fromHz, f1 = plan.toHz;
  long double x = n;
  if (plan.repeat == SweepRepeat::Once) {
    if (n >= nn) return f1;
  } else {
    const long double part = std::floor(n / nn);
    x = n - part * nn;
    if (plan.repeat == SweepRepeat::UpDown && std::fmod(part, 2.0L) == 1) x = nn - x;
  }
  if (plan.scale == SweepScale::Linear || f0 == f1) return f0 + (f1 - f0) * x / nn;
  return f0 * std::pow(f1 / f0, x / nn);
}

// Whether recorded frame f holds frame n of the sweep, within 1 LSB, in
// quadrature at 0 dB: the cosine on the left, the sine on the right.
bool Holds(const std::vector<std::int16_t>& rec, long f, const SweepPlan& plan, long double nn, long double r, long n) {
  const long double turns = SweepTurns(plan, nn, r, n);
  const long double phi = 2 * std::acos(-1.0L) * (turns - std::floor(turns));
  return std::fabs(rec[2 * f] - kAmplitude * std::cos(phi)) <= 1 && std::fabs(rec[2 * f + 1] - kAmplitude * std::sin(phi)) <= 1;
}

// The shared session at the test's rate, with sweeps and their search.
class SweepSession : public SinkSession<testing::TestWithParam<int>> {
 protected:
  void SetUp() override {
    SinkSession::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(Begin(GetParam()));
    ASSERT_EQ(rate_, GetParam());
  }

  // Starts `plan` in place of what plays; gives the recording's length then.
  long Sweep(const SweepPlan& plan) {
    const long from = static_cast<long>(recorder_->Frames());
    StopSound();
    PlaySweep(plan);
    return from;
  }
  long PartFrames(const SweepPlan& plan) const { return std::lround(plan.seconds * rate_); }
  // The recording once it holds `frames` more after `from`.
  std::vector<std::int16_t> RecordingPast(long from, long frames) {
    EXPECT_TRUE(recorder_->WaitForFrames(static_cast<std::size_t>(from + frames), 60s));
    return recorder_->Samples();
  }

  // Where the sweep's frame 0 stands in the recording, searched from `from`
  // over a second: the first place where the frames from `settled` on (by
  // default the end of its fade-in) hold the sweep; -1 when none does.
  long FindSweep(const std::vector<std::int16_t>& rec, long from, const SweepPlan& plan, long settled = -1) const {
    const long fade = settled >= 0 ? settled : FadeFramesAt(rate_), total = static_cast<long>(rec.size() / 2);
    const auto nn = static_cast<long double>(PartFrames(plan));
    for (long start = from; start < from + rate_ && start + fade + 64 <= total; ++start) {
      long f = 0;
      while (f < 64 && Holds(rec, start + fade + f, plan, nn, rate_, fade + f)) ++f;
      if (f == 64) return start;
    }
    return -1;
  }
};

std::string RateName(const testing::TestParamInfo<int>& info) { return "At" + std::to_string(info.param); }

using SweepAtTheSink = SweepSession;

// From the end of its fade-in on, the sink plays each sweep's formula within
// 1 LSB, sample for sample: up and down, log and linear, into the hold at its
// end frequency, over each join of a repeating sweep, and over two turns of
// an up-and-down one, whose amplitude stays the sweep's throughout.
TEST_P(SweepAtTheSink, EverySampleIsTheSweepsFormula) {
  using S = SweepScale;
  using R = SweepRepeat;
  struct Case {
    const char* name;
    SweepPlan plan;
    double checkedParts;  // how many parts' length to check (past the first part: the hold, or the joins)
  };
  const Case cases[] = {
      {"log up", {40, 18000, 1, S::Log, R::Once, 0}, 1.1},
      {"log down", {18000, 40, 1, S::Log, R::Once, 0}, 1.1},
      {"linear up", {40, 18000, 1, S::Linear, R::Once, 0}, 1.1},
      {"linear down", {18000, 40, 1, S::Linear, R::Once, 0}, 1.1},
      {"log, repeating", {500, 12000, 0.4, S::Log, R::Loop, 0}, 2.5},
      {"log, up and down over two turns", {200, 16000, 0.4, S::Log, R::UpDown, 0}, 3},
      {"linear, up and down over two turns", {16000, 200, 0.4, S::Linear, R::UpDown, 0}, 3},
  };
  const long fade = FadeFramesAt(rate_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long nn = PartFrames(c.plan), span = std::lround(c.checkedParts * static_cast<double>(nn));
    const long from = Sweep(c.plan);
    const std::vector<std::int16_t> rec = RecordingPast(from, rate_ + span);
    const long start = FindSweep(rec, from, c.plan);
    ASSERT_GE(start, 0) << "the sweep never sounded";
    for (long n = fade; n < span; ++n)
      ASSERT_TRUE(Holds(rec, start + n, c.plan, static_cast<long double>(nn), rate_, n))
          << "frame " << n << " of the sweep is " << rec[2 * (start + n)] << ", " << rec[2 * (start + n) + 1];
    double lowest = kAmplitude, highest = 0;
    for (long n = fade; n < span; ++n) {
      const double amplitude = std::hypot(rec[2 * (start + n)], rec[2 * (start + n) + 1]);
      lowest = std::min(lowest, amplitude);
      highest = std::max(highest, amplitude);
    }
    EXPECT_GE(lowest, kAmplitude - 2);
    EXPECT_LE(highest, kAmplitude + 2);
  }
}

// Into a sweep from a tone, and out of it into the steady tone at its end
// frequency when it has ended (as the window does): one crossfade each, never
// through silence, and the tone that follows enters at the sweep's phase, so
// that its fade does not dip.
TEST_P(SweepAtTheSink, ChangesIntoAndOutOfASweepNeverGoThroughSilence) {
  StopSound();
  PlayTone(1000);
  const long first = static_cast<long>(recorder_->Frames());
  ASSERT_TRUE(recorder_->WaitForFrames(static_cast<std::size_t>(first + rate_ / 2), 10s));
  const SweepPlan plan{1000, 3000, 0.5, SweepScale::Log, SweepRepeat::Once, 0};
  Sweep(plan);
  ASSERT_TRUE(WaitUntil([] { return SweepPosition() && SweepPosition()->ended; }, 10s)) << "the sweep never ended";
  const long out = static_cast<long>(recorder_->Frames());
  StopSound();
  PlayTone(plan.toHz);
  const std::vector<std::int16_t> rec = RecordingPast(out, rate_ / 2);
  const long total = static_cast<long>(rec.size() / 2);
  long sounding = first;
  while (sounding < total && rec[2 * sounding] == 0 && rec[2 * sounding + 1] == 0) ++sounding;
  ASSERT_LT(sounding, total) << "nothing sounded";
  // A quadrature tone or sweep never has both channels at 0 for two frames running.
  long silentRun = 0;
  for (long f = sounding; f < total; ++f) {
    silentRun = rec[2 * f] == 0 && rec[2 * f + 1] == 0 ? silentRun + 1 : 0;
    ASSERT_LT(silentRun, 2) << "silent at frame " << f;
  }
  // Out of the sweep's hold at 3000 Hz into the tone at 3000 Hz: the
  // amplitude stays the tone's within 1 %, the loop's nearest phase being at
  // most half its step (1/64 of a cycle at 96000) from the sweep's.
  for (long f = out; f < total; ++f)
    ASSERT_GE(std::hypot(rec[2 * f], rec[2 * f + 1]), kAmplitude * 0.99) << "the amplitude dipped at frame " << f;
}

// The frames played, as the service tells them from the stream's timing,
// move on with the sink: each read lies near the sweep's frames the
// recording held just before and just after it (the recording comes from
// the sink's monitor, which gets each block as it is mixed, a little before
// it plays); no read goes back.
TEST_P(SweepAtTheSink, TheFramesPlayedFollowTheSink) {
  EXPECT_EQ(sound_.SweepFramesPlayed(), -1) << "before any sweep";
  const SweepPlan plan{100, 1000, 10, SweepScale::Log, SweepRepeat::Once, 0};
  const long from = Sweep(plan);
  ASSERT_TRUE(WaitUntil([&] { return sound_.SweepFramesPlayed() >= 0; }, 10s)) << "never played";
  struct Read {
    long recordedBefore, played, recordedAfter;
  };
  std::vector<Read> reads;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(recorder_->WaitForFrames(recorder_->Frames() + static_cast<std::size_t>(rate_ / 10), 10s));
    const long before = static_cast<long>(recorder_->Frames());
    const long played = static_cast<long>(sound_.SweepFramesPlayed());
    reads.push_back({before, played, static_cast<long>(recorder_->Frames())});
  }
  const std::vector<std::int16_t> rec = recorder_->Samples();
  const long start = FindSweep(rec, from, plan);
  ASSERT_GE(start, 0) << "the sweep never sounded";
  // The sink's latency one way, the recording's the other: 40 ms each, at most.
  const long lag = rate_ / 25;
  long last = -1;
  for (const Read& read : reads) {
    EXPECT_GE(read.played, last) << "went back";
    EXPECT_GE(read.played, read.recordedBefore - start - lag) << "behind what the recording already held";
    EXPECT_LE(read.played, read.recordedAfter - start + lag) << "ahead of the recording by more than its lag";
    last = read.played;
  }
  EXPECT_GT(reads.back().played - reads.front().played, rate_ / 4) << "did not move with the sink";

  StopSound();
  PlayTone(440);
  EXPECT_TRUE(WaitUntil([&] { return sound_.SweepFramesPlayed() == -1; }, 5s)) << "still counted after a tone took over";
}

INSTANTIATE_TEST_SUITE_P(Rates, SweepAtTheSink, testing::Values(44100, 48000, 96000), RateName);

using SweepPastHalfTheRate = SweepSession;

// Above what the sink carries the sweep is silent: every frame whose
// frequency is at or above half the rate is 0 on both channels, so nothing
// folds back to rate - f; below it, further than a fade from that edge, each
// sample is the formula's. 96000 Hz carries every frequency a sweep can
// reach, so only the lower rates have an edge to cross.
TEST_P(SweepPastHalfTheRate, IsSilentAboveItAndExactBelow) {
  const SweepPlan plan{15000, 32000, 0.5, SweepScale::Linear, SweepRepeat::UpDown, 0};
  const long nn = PartFrames(plan), span = 2 * nn, fade = FadeFramesAt(rate_);
  const long from = Sweep(plan);
  const std::vector<std::int16_t> rec = RecordingPast(from, rate_ + span);
  const long start = FindSweep(rec, from, plan);
  ASSERT_GE(start, 0) << "the sweep never sounded";
  const long double half = rate_ / 2.0L;
  auto above = [&](long n) { return FrequencyAt(plan, static_cast<long double>(nn), n) >= half; };
  long silent = 0, exact = 0;
  for (long n = fade; n < span; ++n) {
    const long f = start + n;
    if (above(n)) {
      ASSERT_EQ(rec[2 * f], 0) << "sounds at frame " << n << ", above half the rate";
      ASSERT_EQ(rec[2 * f + 1], 0) << "sounds at frame " << n << ", above half the rate";
      ++silent;
    } else if (!above(n - fade) && !above(n + fade)) {
      ASSERT_TRUE(Holds(rec, f, plan, static_cast<long double>(nn), rate_, n)) << "frame " << n;
      ++exact;
    } else {
      ASSERT_LE(std::hypot(rec[2 * f], rec[2 * f + 1]), kAmplitude + 2) << "frame " << n << ", in the fade";
    }
  }
  EXPECT_GT(silent, nn / 2) << "the sweep hardly went above half the rate";
  EXPECT_GT(exact, nn / 2);
}

INSTANTIATE_TEST_SUITE_P(Rates, SweepPastHalfTheRate, testing::Values(44100, 48000), RateName);

using SweepFollowingTheSink = SweepSession;

// The stream moved to a sink at another rate and back: each time the engine
// builds the sweep again at the new sink's rate, and it starts again from its
// beginning on a stream at that rate, with one crossfade, never through
// silence, and exact once the crossfade is done; its frames played count
// from there.
TEST_P(SweepFollowingTheSink, StartsAgainAtTheRateOfTheSinkItIsMovedTo) {
  ASSERT_FALSE(CommandOutput({"pactl", "load-module", "module-null-sink", "sink_name=other", "rate=48000",
                              "format=s16le", "channels=2"}).empty());
  const SweepPlan plan{100, 10000, 2, SweepScale::Log, SweepRepeat::UpDown, 0};
  Sweep(plan);
  ASSERT_TRUE(WaitUntil([&] { return !CommandOutput({"pactl", "list", "short", "sink-inputs"}).empty(); }, 5s));
  // What the event loop does: takes the notice of a new rate, which builds the sweep again.
  const auto followFor = [&](std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      sound_.TakeNotices();
      std::this_thread::sleep_for(2ms);
    }
  };
  followFor(300ms);
  const std::string input = CommandOutput({"pactl", "list", "short", "sink-inputs"});
  CommandOutput({"pactl", "move-sink-input", input.substr(0, input.find_first_of(" \t")), "other"});
  ASSERT_TRUE(WaitUntil([&] { return sound_.SinkRate() == 48000; }, 5s)) << "the move to 48000 Hz went unnoticed";
  followFor(500ms);
  const std::string moved = CommandOutput({"pactl", "list", "short", "sink-inputs"});
  EXPECT_NE(moved.find("48000Hz"), std::string::npos) << moved;

  CommandOutput({"pactl", "move-sink-input", moved.substr(0, moved.find_first_of(" \t")), "tone"});
  ASSERT_TRUE(WaitUntil([&] { return sound_.SinkRate() == rate_; }, 5s)) << "the move back went unnoticed";
  const long returned = static_cast<long>(recorder_->Frames());
  followFor(1500ms);
  const std::vector<std::int16_t> rec = recorder_->Samples();
  // The server moves the stream with a cut: from the first frame back on.
  long arrived = returned - rate_ / 5;
  while (2 * arrived + 1 < static_cast<long>(rec.size()) && rec[2 * arrived] == 0 && rec[2 * arrived + 1] == 0) ++arrived;
  const long total = static_cast<long>(rec.size() / 2);
  ASSERT_LT(arrived, total) << "nothing came back";
  long silentRun = 0;
  for (long f = arrived; f < total; ++f) {
    silentRun = rec[2 * f] == 0 && rec[2 * f + 1] == 0 ? silentRun + 1 : 0;
    ASSERT_LT(silentRun, 2) << "silent at frame " << f << ", " << f - arrived << " frames after the move back";
  }
  // The old stream fades out on its own clock, so the new one's fade-in
  // meets it within the timing's reach, not to the frame.
  const long settled = rate_ / 50;
  const long start = FindSweep(rec, arrived, plan, settled);
  ASSERT_GE(start, 0) << "the sweep never started again at " << rate_ << " frames/s";
  const auto nn = static_cast<long double>(PartFrames(plan));
  for (long n = settled; start + n < total; ++n)
    ASSERT_TRUE(Holds(rec, start + n, plan, nn, rate_, n)) << "frame " << n << " of the sweep started again";
  const long played = static_cast<long>(sound_.SweepFramesPlayed());
  EXPECT_NEAR(played, static_cast<long>(recorder_->Frames()) - start, rate_ / 10);
  StopSound();
}

INSTANTIATE_TEST_SUITE_P(Rates, SweepFollowingTheSink, testing::Values(44100), RateName);

}  // namespace

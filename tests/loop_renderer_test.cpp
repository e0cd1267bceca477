// The audio thread's rendering and hand-over, without a server.
#include "platform/sound/loop_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "engine/exact_wave.h"
#include "engine/sine_wave.h"
#include "platform/sound/image_mailbox.h"

namespace {

LoopImage Image(double hz) {
  static WaveRecord wav;
  BuildSineWave(wav, hz, hz);
  LoopImage image;
  EXPECT_TRUE(ReadLoopImage(&wav, image));
  return image;
}

std::vector<std::int16_t> Render(const LoopRenderer& r, std::int64_t from, std::int64_t frames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(2 * frames));
  r.Render(from, out.data(), frames);
  return out;
}

// The first frame of `out` from `from` on where `image`'s first frame stands,
// with `image` looping from `from` to the end; -1 when it does not.
long LoopStartIn(const std::vector<std::int16_t>& out, const LoopImage& image, long from) {
  const long frames = static_cast<long>(out.size() / 2);
  for (long start = from; start < from + image.frames && start < frames; ++start) {
    bool loops = true;
    for (long f = from; f < frames && loops; ++f) {
      const long k = ((f - start) % image.frames + image.frames) % image.frames;
      loops = out[2 * f] == image.samples[2 * k] && out[2 * f + 1] == image.samples[2 * k + 1];
    }
    if (loops) return start;
  }
  return -1;
}

TEST(LoopRenderer, LoopsExactlyAfterTheFadeAndRendersTheSameStretchAlike) {
  const LoopImage tone = Image(1000);
  LoopRenderer r;
  r.Restart(&tone, 100);
  const auto all = Render(r, 0, 5000);
  for (int f = 0; f < 100; ++f) EXPECT_EQ(all[2 * f], 0);
  for (int f = 100 + LoopRenderer::kFadeFrames; f < 5000; ++f)
    ASSERT_EQ(all[2 * f + 1], tone.samples[2 * ((f - 100) % tone.frames) + 1]) << f;
  // Rendering again from the middle, in odd pieces, gives the same samples.
  const auto piece = Render(r, 1234, 777);
  EXPECT_TRUE(std::equal(piece.begin(), piece.end(), all.begin() + 2 * 1234));
}

TEST(LoopRenderer, ACrossfadeJoinsBothSoundsWithoutAStep) {
  const LoopImage a = Image(1000), b = Image(500);
  LoopRenderer r;
  r.Restart(&a, 0);
  r.Retarget(&b, 1000);
  EXPECT_EQ(r.FadeEnd(), 1000 + LoopRenderer::kFadeFrames);
  const auto out = Render(r, 0, 3000);
  int largest = 0;
  for (std::size_t i = 2 * LoopRenderer::kFadeFrames + 2; i < out.size(); ++i)
    largest = std::max(largest, std::abs(out[i] - out[i - 2]));
  EXPECT_LT(largest, 5600);  // a 1000 Hz tone alone steps up to about 5000
  // After the fade, b loops from wherever it entered.
  const long entry = LoopStartIn(out, b, 1000 + LoopRenderer::kFadeFrames);
  ASSERT_GE(entry, 0) << "b does not loop after the fade";
}

// The engine's exact loop of `hz` at `rate` in `style`.
LoopImage Exact(int hz, const ToneStyle& style = {}, std::int32_t rate = kFramesPerSecond) {
  static WaveRecord wav;
  BuildExactWave(wav, rate, hz, hz, style);
  LoopImage image;
  EXPECT_TRUE(ReadLoopImage(&wav, image));
  return image;
}

// Where a loop holding `periods` periods in `frames` frames stands at its frame k, in cycles.
double PhaseAt(const LoopImage& image, std::int64_t k) {
  return static_cast<double>(k * image.periods % image.frames) / image.frames;
}

TEST(LoopImage, CountsThePeriodsOfEveryLoopTheEngineBuilds) {
  for (const Waveform waveform : {Waveform::Sine, Waveform::Square, Waveform::Triangle, Waveform::Sawtooth})
    for (const ChannelMode channels : {ChannelMode::Quadrature, ChannelMode::InPhase, ChannelMode::LeftOnly, ChannelMode::RightOnly})
      for (const int levelDb : {0, -60})
        for (const auto& [hz, rate] : {std::pair{10, 44100}, {997, 44100}, {1100, 44100}, {12345, 44100},
                                       {22049, 44100}, {22049, 48000}, {22051, 96000}, {47999, 96000}}) {
          const LoopImage image = Exact(hz, {levelDb, channels, waveform}, rate);
          EXPECT_EQ(image.periods, hz / std::gcd(hz, rate)) << hz << " Hz at " << rate << " " << NameOf(waveform) << " "
                                                             << NameOf(channels) << " " << levelDb << " dB";
        }
  EXPECT_EQ(Image(1000).periods, 1);  // the frames nearest one period
}

// A change goes on from the tone's phase where its fade begins: the same
// frequency from the same frame, so that the fade only changes the gain;
// another frequency from the frame whose phase is nearest.
TEST(LoopRenderer, ARetargetGoesOnFromTheTonesPhase) {
  struct Change {
    const char* name;
    int fromHz;
    ToneStyle fromStyle;
    int toHz;
    ToneStyle toStyle;
  };
  const ToneStyle plain{}, quieter{-1, ChannelMode::Quadrature, Waveform::Sine},
      square{0, ChannelMode::Quadrature, Waveform::Square}, leftOnly{0, ChannelMode::LeftOnly, Waveform::Sine};
  const Change changes[] = {{"level", 997, plain, 997, quieter},       {"channels", 1000, plain, 1000, leftOnly},
                            {"waveform", 1000, plain, 1000, square},   {"frequency, same loop length", 1000, plain, 1100, plain},
                            {"frequency", 1000, plain, 1001, plain},   {"frequency down", 22049, plain, 440, plain},
                            {"waveform near half the rate", 22049, plain, 22049, square}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const LoopImage a = Exact(c.fromHz, c.fromStyle), b = Exact(c.toHz, c.toStyle);
    for (const std::int64_t at : {std::int64_t{5000}, std::int64_t{123457}}) {
      LoopRenderer r;
      r.Restart(&a, 17);
      r.Retarget(&b, at);
      const auto out = Render(r, at, 2 * b.frames + LoopRenderer::kFadeFrames);
      const long entry = LoopStartIn(out, b, LoopRenderer::kFadeFrames);
      ASSERT_GE(entry, 0) << "b does not loop after the fade";
      const std::int64_t kOld = (at - 17) % a.frames, kNew = (b.frames - entry % b.frames) % b.frames;
      if (c.fromHz == c.toHz) {
        EXPECT_EQ(kNew, kOld) << "the same tone went on from another frame";
        // A change of gain alone: between the two, sample by sample.
        for (int f = 0; f < LoopRenderer::kFadeFrames; ++f)
          for (int ch = 0; ch < 2; ++ch) {
            if (c.toStyle.waveform != c.fromStyle.waveform) continue;
            const int x = a.samples[2 * ((kOld + f) % a.frames) + ch], y = b.samples[2 * ((kNew + f) % b.frames) + ch];
            EXPECT_GE(out[2 * f + ch], std::min(x, y) - 1) << f;
            EXPECT_LE(out[2 * f + ch], std::max(x, y) + 1) << f;
          }
      } else {
        double apart = std::fabs(PhaseAt(a, kOld) - PhaseAt(b, kNew));
        apart = std::min(apart, 1 - apart);
        EXPECT_LE(apart, 0.5 / b.frames + 1e-12) << "entered " << apart << " cycles from the old tone's phase";
      }
    }
  }
}

TEST(LoopRenderer, AfterReleasingTheFadedSoundItRendersFromTheFadeEndAlike) {
  const LoopImage a = Image(1000), b = Image(500);
  LoopRenderer r;
  r.Restart(&a, 0);
  r.Retarget(&b, 1000);
  const auto before = Render(r, r.FadeEnd(), 2000);
  r.ReleaseFadedSound();
  EXPECT_EQ(Render(r, r.FadeEnd(), 2000), before);
  EXPECT_DEBUG_DEATH(Render(r, 1000, 10), "released");
}

// A sweep in the renderer: placed by position, its frame 0 where its fade-in
// begins, so that after the fade every sample is the sweep's own, and any
// stretch rendered again (a change overwriting the queue) is the same; a
// loop that follows it enters at the phase nearest the sweep's.
TEST(LoopRenderer, PlaysASweepByItsPositionAndALoopAfterItInItsPhase) {
  const LoopImage before = Exact(1000);
  const auto sweepImage = std::make_unique<LoopImage>();
  const SweepWave sweep({300, 5000, 0.5, SweepScale::Log, SweepRepeat::Once, 0}, kFramesPerSecond, ToneStyle{});
  sweepImage->MakeSweep(sweep);
  const LoopImage after = Exact(5000);
  constexpr std::int64_t kSweepAt = 3001, kLoopAt = 40000;
  LoopRenderer r;
  r.Restart(&before, 0);
  r.Retarget(sweepImage.get(), kSweepAt);
  EXPECT_EQ(r.SweepStart(), kSweepAt);
  const auto all = Render(r, 0, kLoopAt);
  std::vector<std::int16_t> own(static_cast<std::size_t>(2 * (kLoopAt - kSweepAt)));
  sweep.Render(0, own.data(), kLoopAt - kSweepAt);
  for (std::int64_t f = kSweepAt + LoopRenderer::kFadeFrames; f < kLoopAt; ++f)
    for (int ch = 0; ch < 2; ++ch)
      ASSERT_EQ(all[2 * f + ch], own[2 * (f - kSweepAt) + ch]) << "frame " << f << " channel " << ch;
  int largest = 0;  // through the fade into the sweep: no step beyond the tones' own
  for (std::int64_t i = 2 * kSweepAt - 20; i < 2 * (kSweepAt + LoopRenderer::kFadeFrames) + 20; ++i)
    largest = std::max(largest, std::abs(all[static_cast<std::size_t>(i)] - all[static_cast<std::size_t>(i - 2)]));
  EXPECT_LT(largest, 5600);  // a 1000 Hz tone alone steps up to about 4600
  // Rendered again in odd pieces, from inside the fade on: the same samples.
  for (std::int64_t from = kSweepAt + 17; from < kLoopAt - 999;) {
    const auto piece = Render(r, from, 999);
    ASSERT_TRUE(std::equal(piece.begin(), piece.end(), all.begin() + 2 * from)) << "from " << from;
    from += 999 + 1234;
  }

  r.Retarget(&after, kLoopAt);
  EXPECT_EQ(r.SweepStart(), -1);
  const auto out = Render(r, kLoopAt, 2 * after.frames + LoopRenderer::kFadeFrames);
  const long entry = LoopStartIn(out, after, LoopRenderer::kFadeFrames);
  ASSERT_GE(entry, 0) << "the loop does not play after the fade";
  const std::int64_t kNew = (after.frames - entry % after.frames) % after.frames;
  double apart = std::fabs(sweep.PhaseAt(kLoopAt - kSweepAt) - PhaseAt(after, kNew));
  apart = std::min(apart, 1 - apart);
  EXPECT_LE(apart, 0.5 / after.frames + 1e-9) << "entered " << apart << " cycles from the sweep's phase";
}

TEST(ReadLoopImage, RefusesWhatIsNotATone) {
  LoopImage out;
  static WaveRecord wav;
  BuildSineWave(wav, 30000, 30000);  // one frame
  EXPECT_FALSE(ReadLoopImage(&wav, out));
  BuildSineWave(wav, 90000, 90000);  // none
  EXPECT_FALSE(ReadLoopImage(&wav, out));
  BuildSineWave(wav, 1000, 1000);
  wav.Channels.Set(1);
  EXPECT_FALSE(ReadLoopImage(&wav, out));
}

TEST(ImageMailbox, TheNewestPublishedImageWinsAndSlotsAreNeverShared) {
  const auto slots = std::make_unique<ImageMailbox>();  // megabytes of loop slots: not on the stack
  ImageMailbox& box = *slots;
  EXPECT_EQ(box.TakeFresh(), nullptr);
  box.WriterSlot().frames = 10;
  box.Publish();
  box.WriterSlot().frames = 20;
  box.Publish();
  const LoopImage* taken = box.TakeFresh();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->frames, 20);
  EXPECT_EQ(box.TakeFresh(), nullptr);
  // The writer's next slot is neither of the two the reader holds.
  LoopImage& next = box.WriterSlot();
  EXPECT_NE(&next, &box.Current());
  EXPECT_NE(&next, &box.Previous());
}

}  // namespace

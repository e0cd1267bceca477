// The audio thread's rendering and hand-over, without a server.
#include "platform/sound/loop_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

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
  for (int f = 1000 + LoopRenderer::kFadeFrames; f < 3000; ++f)
    ASSERT_EQ(out[2 * f], b.samples[2 * ((f - 1000) % b.frames)]) << f;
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

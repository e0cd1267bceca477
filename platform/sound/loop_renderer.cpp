#include "platform/sound/loop_renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace {

std::int64_t Mod(std::int64_t a, std::int64_t n) {
  const std::int64_t r = a % n;
  return r < 0 ? r + n : r;
}

// x with a * x = 1 (mod n), or -1 when a and n share a factor.
std::int64_t InverseMod(std::int64_t a, std::int64_t n) {
  std::int64_t r0 = n, r1 = Mod(a, n), t0 = 0, t1 = 1;
  while (r1 != 0) {
    const std::int64_t q = r0 / r1;
    std::int64_t r = r0 - q * r1;
    r0 = r1;
    r1 = r;
    r = t0 - q * t1;
    t0 = t1;
    t1 = r;
  }
  return r0 == 1 ? Mod(t0, n) : -1;
}
}  // namespace

LoopRenderer::LoopRenderer() : from_(&Silence()), to_(&Silence()) { Restart(&Silence(), 0); }

void LoopRenderer::Restart(const LoopImage* image, std::int64_t at, std::int32_t rate) {
  // A new stream's rate: the fade's curve is drawn again only when it changes,
  // and drawing it allocates nothing.
  if (FadeFramesAt(rate) != fadeFrames_) {
    fadeFrames_ = FadeFramesAt(rate);
    for (int k = 0; k < fadeFrames_; ++k)
      fadeIn_[k] = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (k + 0.5) / fadeFrames_));
  }
  fadedReleased_ = false;
  from_ = &Silence();
  fromAnchor_ = 0;
  to_ = image;
  toAnchor_ = at;
  fadeStart_ = at;
}

void LoopRenderer::Retarget(const LoopImage* image, std::int64_t at) {
  const std::int64_t anchor = AnchorInPhase(image, at);
  fadedReleased_ = false;
  from_ = to_;
  fromAnchor_ = toAnchor_;
  to_ = image;
  toAnchor_ = anchor;
  fadeStart_ = at;
}

// Frame k of a loop of N frames holding P periods sits at k * P / N of a
// cycle; with P and N coprime, as in every exact loop, each step of 1 / N
// of a cycle is some frame's.
std::int64_t LoopRenderer::AnchorInPhase(const LoopImage* image, std::int64_t at) const {
  if (to_->IsSilence() || image->IsSilence()) return at;
  const std::int64_t k = Mod(at - toAnchor_, to_->frames);  // the current sound's frame at `at`
  if (image->frames == to_->frames && image->periods == to_->periods) return at - k;
  if (to_->periods == 0 || image->periods == 0) return at;
  const std::int64_t oldSteps = to_->frames, newSteps = image->frames;
  const std::int64_t phase = k * to_->periods % oldSteps;  // in steps of 1 / oldSteps
  const std::int64_t nearest = (2 * phase * newSteps + oldSteps) / (2 * oldSteps) % newSteps;
  const std::int64_t inverse = InverseMod(image->periods, newSteps);
  if (inverse < 0) return at;
  return at - nearest * inverse % newSteps;
}

void LoopRenderer::FadeOut(std::int64_t at) { Retarget(&Silence(), at); }

void LoopRenderer::ReleaseFadedSound() {
  fadedReleased_ = true;
  from_ = &Silence();
}

std::int16_t LoopRenderer::SampleOf(const LoopImage* image, std::int64_t anchor, std::int64_t pos, int channel) {
  if (image->IsSilence()) return 0;
  std::int64_t k = (pos - anchor) % image->frames;
  if (k < 0) k += image->frames;
  return image->samples[2 * k + channel];
}

void LoopRenderer::Render(std::int64_t from, std::int16_t* out, std::int64_t frames) const {
  std::int64_t i = 0;
  // Before and during a fade, frame by frame.
  for (; i < frames && from + i < FadeEnd(); ++i) {
    assert(!fadedReleased_ && "the sound faded from was released");
    const std::int64_t pos = from + i;
    for (int ch = 0; ch < 2; ++ch) {
      const std::int16_t old = SampleOf(from_, fromAnchor_, pos, ch);
      if (pos < fadeStart_) {
        out[2 * i + ch] = old;
      } else {
        const float w = fadeIn_[pos - fadeStart_];
        out[2 * i + ch] = static_cast<std::int16_t>(std::lrint((1.0f - w) * old + w * SampleOf(to_, toAnchor_, pos, ch)));
      }
    }
  }
  // After it, whole runs of the loop.
  if (i == frames) return;
  if (to_->IsSilence()) {
    std::memset(out + 2 * i, 0, static_cast<std::size_t>(frames - i) * 2 * sizeof(std::int16_t));
    return;
  }
  std::int64_t k = Mod(from + i - toAnchor_, to_->frames);
  while (i < frames) {
    const std::int64_t run = std::min(frames - i, to_->frames - k);
    std::memcpy(out + 2 * i, to_->samples + 2 * k, static_cast<std::size_t>(run) * 2 * sizeof(std::int16_t));
    i += run;
    k = 0;
  }
}

void LoopRenderer::RenderFadingOut(std::int64_t from, std::int64_t fadeFrom, std::int16_t* out, std::int64_t frames) const {
  Render(from, out, frames);
  for (std::int64_t i = 0; i < frames; ++i) {
    const std::int64_t k = from + i - fadeFrom;
    const float w = k < fadeFrames_ ? fadeIn_[fadeFrames_ - 1 - k] : 0.0f;
    for (int ch = 0; ch < 2; ++ch) out[2 * i + ch] = static_cast<std::int16_t>(std::lrint(w * out[2 * i + ch]));
  }
}

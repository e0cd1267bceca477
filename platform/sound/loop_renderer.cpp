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

void LoopRenderer::Resume(std::int64_t at) {
  fadedReleased_ = false;
  from_ = &Silence();
  fromAnchor_ = 0;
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
  if (to_->IsSilence() || image->IsSilence() || image->IsSweep()) return at;
  if (image->periods == 0) return at;
  const std::int64_t newSteps = image->frames;
  std::int64_t nearest = 0;  // the new loop's phase nearest the current sound's, in steps of 1 / newSteps
  if (to_->IsSweep()) {
    nearest = std::llround(to_->sweep->PhaseAt(at - toAnchor_) * static_cast<double>(newSteps)) % newSteps;
  } else {
    const std::int64_t k = Mod(at - toAnchor_, to_->frames);  // the current sound's frame at `at`
    if (image->frames == to_->frames && image->periods == to_->periods) return at - k;
    if (to_->periods == 0) return at;
    const std::int64_t oldSteps = to_->frames;
    const std::int64_t phase = k * to_->periods % oldSteps;  // in steps of 1 / oldSteps
    nearest = (2 * phase * newSteps + oldSteps) / (2 * oldSteps) % newSteps;
  }
  const std::int64_t inverse = InverseMod(image->periods, newSteps);
  if (inverse < 0) return at;
  return at - nearest * inverse % newSteps;
}

void LoopRenderer::FadeOut(std::int64_t at) { Retarget(&Silence(), at); }

void LoopRenderer::ReleaseFadedSound() {
  fadedReleased_ = true;
  from_ = &Silence();
}

void LoopRenderer::RenderSound(const LoopImage* image, std::int64_t anchor, std::int64_t from, std::int16_t* out,
                               std::int64_t frames) {
  if (image->IsSweep()) {
    // Nothing of a sweep sounds before its frame 0.
    const std::int64_t before = std::clamp<std::int64_t>(anchor - from, 0, frames);
    std::memset(out, 0, static_cast<std::size_t>(before) * 2 * sizeof(std::int16_t));
    image->sweep->Render(from + before - anchor, out + 2 * before, frames - before);
    return;
  }
  if (image->IsSilence()) {
    std::memset(out, 0, static_cast<std::size_t>(frames) * 2 * sizeof(std::int16_t));
    return;
  }
  std::int64_t k = Mod(from - anchor, image->frames);
  for (std::int64_t i = 0; i < frames;) {
    const std::int64_t run = std::min(frames - i, image->frames - k);
    std::memcpy(out + 2 * i, image->samples + 2 * k, static_cast<std::size_t>(run) * 2 * sizeof(std::int16_t));
    i += run;
    k = 0;
  }
}

void LoopRenderer::Render(std::int64_t from, std::int16_t* out, std::int64_t frames) const {
  // Before the fade the old sound, after it the new one, and between them
  // both, mixed frame by frame.
  const std::int64_t fadeFrom = std::clamp<std::int64_t>(fadeStart_ - from, 0, frames);
  const std::int64_t fadeTo = std::clamp<std::int64_t>(FadeEnd() - from, 0, frames);
  if (fadeTo > 0) assert(!fadedReleased_ && "the sound faded from was released");
  if (fadeFrom > 0) RenderSound(from_, fromAnchor_, from, out, fadeFrom);
  RenderSound(to_, toAnchor_, from + fadeFrom, out + 2 * fadeFrom, frames - fadeFrom);
  if (fadeTo <= fadeFrom) return;
  std::int16_t old[2 * FadeFramesAt(kHighestFramesPerSecond)];
  RenderSound(from_, fromAnchor_, from + fadeFrom, old, fadeTo - fadeFrom);
  for (std::int64_t i = fadeFrom; i < fadeTo; ++i) {
    const float w = fadeIn_[from + i - fadeStart_];
    for (int ch = 0; ch < 2; ++ch) {
      const std::int16_t was = old[2 * (i - fadeFrom) + ch];
      out[2 * i + ch] = static_cast<std::int16_t>(std::lrint((1.0f - w) * was + w * out[2 * i + ch]));
    }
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

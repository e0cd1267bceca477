/*
 * Renders looped sound images into interleaved stereo frames, crossfading over kFadeFrames frames
 * from the image that was sounding to a new one. Restart fades in from silence; Retarget fades
 * from the current target, which keeps its own anchor.
 */
#include "platform/loop_renderer.h"

#include <cmath>

namespace {
const LoopImage kSilence{};
}

LoopRenderer::LoopRenderer() : from_(&kSilence), to_(&kSilence) {
  for (int k = 0; k < kFadeFrames; ++k)
    fadeIn_[k] = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (k + 0.5) / kFadeFrames));
}

void LoopRenderer::Restart(const LoopImage* image, std::int64_t at) {
  from_ = &kSilence;
  fromAnchor_ = 0;
  to_ = image;
  fadeStart_ = at;
}

void LoopRenderer::Retarget(const LoopImage* image, std::int64_t at) {
  from_ = to_;
  // The outgoing image keeps the anchor it started at, so it continues in phase through the fade.
  fromAnchor_ = fadeStart_;
  to_ = image;
  fadeStart_ = at;
}

std::int16_t LoopRenderer::SampleOf(const LoopImage* image, std::int64_t anchor, std::int64_t pos, int channel) {
  if (image->IsSilence()) return 0;
  // Positions before the anchor give a negative remainder, which is wrapped: 100 frames and an
  // offset of -3 give frame 97.
  std::int64_t k = (pos - anchor) % image->frames;
  if (k < 0) k += image->frames;
  return image->samples[2 * k + channel];
}

void LoopRenderer::Render(std::int64_t from, std::int16_t* out, std::int64_t frames) const {
  for (std::int64_t i = 0; i < frames; ++i) {
    const std::int64_t pos = from + i;
    for (int ch = 0; ch < 2; ++ch) {
      std::int16_t value;
      if (pos < fadeStart_) {
        value = SampleOf(from_, fromAnchor_, pos, ch);
      } else if (pos >= fadeStart_ + kFadeFrames) {
        value = SampleOf(to_, fadeStart_, pos, ch);
      } else {
        const float w = fadeIn_[pos - fadeStart_];
        const float mixed = (1.0f - w) * SampleOf(from_, fromAnchor_, pos, ch) + w * SampleOf(to_, fadeStart_, pos, ch);
        // The weights sum to 1, so the mix stays between the two samples and fits in 16 bits.
        value = static_cast<std::int16_t>(std::lrint(mixed));
      }
      out[2 * i + ch] = value;
    }
  }
}

#pragma once
// The samples a looped sound stream carries, as a function of the absolute
// frame position in the stream. Position-based so that any stretch can be
// rendered again (overwriting what the server has queued) and still join the
// stretch before it sample for sample. A sweep is placed the same way: its
// frame 0 at the position where its fade-in begins, so each sample is the
// sweep's own at that frame.
#include <cstdint>

#include "platform/sound/loop_image.h"

// Every fade lasts 5 ms, whatever the stream's rate.
constexpr int FadeFramesAt(std::int32_t rate) { return rate / 200; }

class LoopRenderer {
 public:
  static constexpr int kFadeFrames = FadeFramesAt(kFramesPerSecond);

  LoopRenderer();

  // Starts over at position 0 of a stream at `rate` with silence, fading in
  // to `image` at `at`.
  void Restart(const LoopImage* image, std::int64_t at, std::int32_t rate = kFramesPerSecond);
  // Fades in again at `at` from silence to the sound it plays, which goes on
  // where it would have been had it never stopped (after the server ran dry).
  void Resume(std::int64_t at);
  // From position `at` on, fades from the current sound to `image`, which
  // goes on from the tone's phase there: the same tone (the level or the
  // channels changed) from the same frame, so the fade is a change of gain
  // alone, another waveform of it with its fundamental in phase, another
  // frequency from its frame whose phase is nearest. `at` must not lie
  // before FadeEnd(). A sweep starts from its frame 0 at `at`; a loop that
  // follows a sweep enters at its frame whose phase is nearest the sweep's.
  void Retarget(const LoopImage* image, std::int64_t at);
  // The same to silence.
  void FadeOut(std::int64_t at);

  // Lets go of the sound faded from, once the fade is in the queue in full:
  // its mailbox slot may go back to the writer. Until the next Restart or
  // Retarget nothing before FadeEnd() may be rendered: a Debug build asserts,
  // and a release build would fade from silence rather than read the slot.
  void ReleaseFadedSound();

  // Writes `frames` interleaved stereo frames starting at position `from`.
  void Render(std::int64_t from, std::int16_t* out, std::int64_t frames) const;
  // The same, faded out over one fade's length from position `fadeFrom` (not
  // after `from`) on, and silent after it.
  void RenderFadingOut(std::int64_t from, std::int64_t fadeFrom, std::int16_t* out, std::int64_t frames) const;

  std::int64_t FadeEnd() const { return fadeStart_ + fadeFrames_; }
  int FadeFrames() const { return fadeFrames_; }
  const LoopImage* Target() const { return to_; }
  // Where the sweep it plays (or fades to) has its frame 0, or -1 when the
  // sound is no sweep.
  std::int64_t SweepStart() const { return to_->IsSweep() ? toAnchor_ : -1; }

 private:
  // Writes `frames` frames of `image`, whose first frame sits at `anchor`,
  // from position `from` on.
  static void RenderSound(const LoopImage* image, std::int64_t anchor, std::int64_t from, std::int16_t* out,
                          std::int64_t frames);
  // Where `image` would have its first frame for its phase at `at` to be
  // the current sound's there.
  std::int64_t AnchorInPhase(const LoopImage* image, std::int64_t at) const;

  int fadeFrames_ = 0;
  float fadeIn_[FadeFramesAt(kHighestFramesPerSecond)];  // raised cosine, 0 to 1
  const LoopImage* from_;
  bool fadedReleased_ = false;  // from_ then points at silence, and rendering it is a fault
  const LoopImage* to_;
  // Where each sound's first frame sits (or would have sat) in the stream.
  std::int64_t fromAnchor_ = 0;
  std::int64_t toAnchor_ = 0;
  std::int64_t fadeStart_ = 0;  // the fade to the new sound begins here
};

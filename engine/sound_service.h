#pragma once
// What the engine needs from the system's sound service.
#include <cstdint>

#include "engine/sweep.h"

// Flags of a play request.
inline constexpr std::uint32_t SND_ASYNC = 1;   // return at once, play in the background
inline constexpr std::uint32_t SND_MEMORY = 4;  // the sound is a WAV image in memory
inline constexpr std::uint32_t SND_LOOP = 8;    // repeat until stopped or replaced

class SoundService {
 public:
  virtual ~SoundService() = default;
  // sound is the address of a complete WAV image in memory, or nullptr to stop
  // the current sound. flags are the engine's SND_ flags. Returns at once;
  // non-zero when the sound was taken, 0 when it was not.
  virtual std::int32_t PlaySound(const void* sound, std::uint32_t flags) noexcept = 0;
  // For the end of the program: stops the sound and returns once its ending
  // has been heard, or after a short bound, with nothing left playing. A
  // service that cannot tell when a sound has been heard just stops it.
  virtual void Finish() noexcept { PlaySound(nullptr, SND_ASYNC); }

  // Event thread. Plays `sweep` from its frame 0 in place of the current
  // sound, crossfading as PlaySound does, until the next PlaySound. Returns
  // at once; non-zero when it was taken. A service that cannot sweep plays
  // nothing and gives 0.
  virtual std::int32_t PlaySweep(const SweepWave& sweep) noexcept {
    (void)sweep;
    return 0;
  }
  // Any thread. How many frames of the sweep PlaySweep started the sink has
  // played, or -1 while none plays (or none has reached the sink yet).
  virtual std::int64_t SweepFramesPlayed() const noexcept { return -1; }

  // The rate of the sink the sound plays to, in frames per second: the rate
  // a sound must have for the server to pass it on unresampled. 0 until the
  // service has first learnt it; afterwards the last rate it learnt. Any thread.
  virtual std::int32_t SinkRate() const noexcept { return 0; }
  // Event thread. Asks the service to learn the sink's rate soon, connecting
  // in the background; returns at once.
  virtual void LearnSinkRate() noexcept {}
  // Event thread. Whenever SinkRate() changes, `replay` runs on the event
  // thread, so that the caller can build its sound again at the new rate;
  // meanwhile a new stream waits for that sound. nullptr: nobody follows
  // the sink, and a sound plays at its own rate at once.
  virtual void FollowSinkRate(void (*replay)()) noexcept { (void)replay; }
};

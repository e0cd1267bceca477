#pragma once
// The sound service over libpulse: loops WAV images from memory on a
// playback stream (s16le stereo at the image's rate) of PulseAudio or
// PipeWire. A sound at another rate than the stream's crosses over to a new
// stream at its rate on the same sink. The service learns the rate of the
// sink the stream plays to, and follows it when the stream moves or the sink
// changes, so that a caller can build its sound at that rate and nothing
// resamples it.
//
// Every call returns at once. The image is copied and handed to the audio
// thread without a lock (pulse_player.h, which states the thread rule), and
// the server's queue is overwritten from just past what its sink has taken,
// so a change is heard within milliseconds. Start, stop and change fade over
// 5 ms; a change crossfades from the old sound at its phase. Connecting runs
// in the background; a lost server is found again while a tone is wanted.
//
// This class is the event thread's side: every function is called there
// unless it says otherwise.
#include <chrono>
#include <cstdint>

#include "engine/sound_service.h"
#include "platform/sound/pulse_player.h"

struct PulseLibrary;
class PulseSoundService final : public SoundService {
 public:
  PulseSoundService();  // opens libpulse with Pulse() when the first tone is wanted
  // The same with another source of libpulse's functions: a test's, which
  // counts what is made and freed or makes one call fail.
  explicit PulseSoundService(const PulseLibrary* (*openLibrary)());
  PulseSoundService(const PulseSoundService&) = delete;
  PulseSoundService& operator=(const PulseSoundService&) = delete;

  // One caller only: the mailbox has one writer's slot, so two threads
  // calling at once would fill it together. A stop takes effect at
  // TakeNotices, when the event loop next turns, unless a play comes first:
  // that play replaces it.
  std::int32_t PlaySound(const void* sound, std::uint32_t flags) noexcept override;
  // Stops the sound with its fade, waits (a quarter of a second at most)
  // until the sink has played the fade, then closes the stream.
  void Finish() noexcept override;
  // As PlaySound: the sweep goes to the audio thread through the same
  // mailbox, and plays from its frame 0 where its fade-in begins.
  std::int32_t PlaySweep(const SweepWave& sweep) noexcept override;
  // Any thread: from when the stream's timing says the sweep's frame 0 played.
  std::int64_t SweepFramesPlayed() const noexcept override { return player_.SweepFramesPlayed(); }

  std::int32_t SinkRate() const noexcept override { return player_.Rate(); }  // any thread
  void LearnSinkRate() noexcept override;  // starts connecting, which learns the sink's rate
  // Connects and waits, no longer than `bound`, until the sink's rate is
  // known or the connection has failed; whether the rate is known. For a
  // start that can build its first tone at the sink's rate rather than at
  // a guess.
  bool AwaitSinkRate(std::chrono::milliseconds bound) noexcept;
  // While a caller follows the sink, a new stream waits for a sound at the sink's rate.
  void FollowSinkRate(void (*replay)()) noexcept override;
  // Readable when a stop waits or the sink's rate has changed: the event
  // loop watches it and then calls TakeNotices, which sends the stop on and
  // runs the replay.
  int NoticeFd() const { return player_.NoticeFd(); }
  void TakeNotices() noexcept;

  // Any thread. For measurements: how often the server ran out of our data.
  long Underruns() const { return player_.Underruns(); }

 private:
  bool Started();  // starts the audio thread if it does not run yet
  void PublishPendingStop();
  std::int32_t HandOver(bool playable);

  const PulseLibrary* (*const openLibrary_)();  // where the first tone takes libpulse from
  void (*replay_)() = nullptr;
  bool stopPending_ = false;      // a stop waits for the event loop's turn
  std::int32_t noticedRate_ = 0;  // the sink's rate as the replay last saw it
  PulsePlayer player_;
};

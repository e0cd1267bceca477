#pragma once
// The sound service over libpulse: loops WAV images from memory on a
// playback stream (s16le stereo at the image's rate) of PulseAudio or
// PipeWire. A sound at another rate than the stream's crosses over to a new
// stream at its rate on the same sink. The service learns the rate of the
// sink the stream plays to, and follows it when the stream moves or the sink
// changes, so that a caller can build its sound at that rate and nothing
// resamples it.
//
// Every call returns at once. The image is copied, handed to the audio thread
// without a lock, and the server's queue is overwritten from just past what
// its sink has taken, so a change is heard within milliseconds. Start, stop and
// change fade over 5 ms; a change crossfades from the old sound at its phase.
// Connecting runs in the background; a lost server is found again while a
// tone is wanted.
//
// This class decides what plays; its parts, each in its own file, do the rest:
// the audio thread and its timers (audio_loop), the connection
// (pulse_connection), the sink's rate (sink_rate_watch), the stream
// (playback_stream) and the writing of its queue (queue_writer).
//
// Two threads: the event thread, which calls PlaySound, and the audio thread,
// the pa_threaded_mainloop's own, which runs every libpulse callback with the
// mainloop lock held. Each function below says where it runs.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/sound_service.h"
#include "platform/sound/audio_loop.h"
#include "platform/sound/image_mailbox.h"
#include "platform/sound/playback_stream.h"
#include "platform/sound/pulse_connection.h"
#include "platform/sound/queue_writer.h"
#include "platform/sound/sink_rate_watch.h"
#include "platform/sound/sweep_clock.h"

struct PulseLibrary;
class PulseSoundService final : public SoundService,
                                PulseConnection::Listener,
                                SinkRateWatch::Listener,
                                PlaybackStream::Listener {
 public:
  PulseSoundService();  // opens libpulse with Pulse() when the first tone is wanted
  // The same with another source of libpulse's functions: a test's, which
  // counts what is made and freed or makes one call fail.
  explicit PulseSoundService(const PulseLibrary* (*openLibrary)());
  ~PulseSoundService() override;
  PulseSoundService(const PulseSoundService&) = delete;
  PulseSoundService& operator=(const PulseSoundService&) = delete;

  // Event thread. One caller only: the mailbox has one writer's slot, so two
  // threads calling at once would fill it together. Takes the mainloop lock
  // only to start a connection. A stop takes effect at TakeNotices, when the
  // event loop next turns, unless a play comes first: that play replaces it.
  std::int32_t PlaySound(const void* sound, std::uint32_t flags) noexcept override;
  // Event thread, as PlaySound. Stops the sound with its fade, waits (a
  // quarter of a second at most) until the sink has played the fade, then
  // closes the stream.
  void Finish() noexcept override;
  // Event thread, as PlaySound: the sweep goes to the audio thread through
  // the same mailbox, and plays from its frame 0 where its fade-in begins.
  std::int32_t PlaySweep(const SweepWave& sweep) noexcept override;
  // Any thread: from when the stream's timing says the sweep's frame 0 played.
  std::int64_t SweepFramesPlayed() const noexcept override;

  // Any thread.
  std::int32_t SinkRate() const noexcept override { return watch_.Rate(); }
  // Event thread: starts connecting, which learns the sink's rate.
  void LearnSinkRate() noexcept override;
  // Event thread. While a caller follows the sink, a new stream waits for a
  // sound at the sink's rate.
  void FollowSinkRate(void (*replay)()) noexcept override;
  // Event thread. Readable when a stop waits or the sink's rate has changed:
  // the event loop watches it and then calls TakeNotices, which sends the
  // stop on and runs the replay.
  int NoticeFd() const { return watch_.NoticeFd(); }
  void TakeNotices() noexcept;

  // Any thread. For measurements: how often the server ran out of our data.
  long Underruns() const { return underruns_.load(std::memory_order_relaxed); }

 private:
  // Event thread, before the audio thread exists: no lock needed. All or
  // nothing: a step that fails releases what the steps before it made.
  void StartThread();
  void PublishPendingStop();
  std::int32_t HandOver(bool playable);
  bool MakeParts();
  // Event thread, no audio thread running: frees whatever StartThread made,
  // and leaves the service as before it.
  void Release();
  // Event thread, lock held: the stop has been taken and the sink has
  // played up to where silence began, or nothing can be heard from us.
  bool SilenceHeardLocked();

  // One stream and the writer of its queue. Two: while the sound crosses
  // over to a stream at another rate, the old one plays on until the
  // crossfade has reached both.
  struct Voice {
    PlaybackStream stream;
    QueueWriter writer{stream};
  };

  // Audio thread, or the event thread holding the mainloop lock.
  void DropConnection();
  void CloseStream();
  // Audio thread, lock held (as in every libpulse callback).
  void CreateStream(const char* sink = nullptr);  // at the rate of the newest sound; nullptr: the server's choice
  void CreateStreamWhenSoundFits();
  void ReplaceStream();
  const char* PlayingSink() const;
  Voice& VoiceOf(const PlaybackStream& stream);
  void SetCorked(bool corked);
  void HoldNewestForNextStream();
  const LoopImage* TakeFresh();
  void TakeNewTarget();
  void OverwriteQueue();
  void BringInStream();
  void AskBothForTiming();
  void CrossfadeWhenTimed();
  void FinishCrossing();
  bool SilencePlayedFor(std::int64_t frames, LoopTimer& retry);
  void PublishSweepClock();

  // The parts' events: audio thread, lock held.
  void OnLinkReady(pa_context* context) override;
  void OnLinkLost() override { DropConnection(); }
  bool LinkWanted() override { return !mailbox_.Current().IsSilence(); }
  pa_stream* PlayingStream() override;
  void OnSinkKnown() override { CreateStreamWhenSoundFits(); }
  void OnStreamReady(PlaybackStream& stream) override;
  void OnStreamLost() override { DropConnection(); }
  void OnStreamMoved(PlaybackStream& stream) override;
  void OnWritable(PlaybackStream& stream, std::size_t bytes) override;
  void OnUnderflow() override { underruns_.fetch_add(1, std::memory_order_relaxed); }
  void OnTiming(PlaybackStream& stream) override;
  // The timers' jobs: audio thread, lock held.
  static void OnWake(void* self);
  static void OnSwitchDue(void* self);
  static void OnCorkDue(void* self);
  static void OnSweepDue(void* self);

  // Shared between the event thread and the audio thread without a lock.
  ImageMailbox mailbox_;  // the event thread writes, the audio thread reads
  std::atomic<bool> threadStarted_{false};
  std::atomic<long> underruns_{0};
  std::atomic<bool> following_{false};  // the event thread writes
  SweepClock sweepClock_;  // the audio thread writes
  // The event thread's.
  void (*replay_)() = nullptr;
  bool stopPending_ = false;   // a stop waits for the event loop's turn
  std::int32_t noticedRate_ = 0;  // the sink's rate as the replay last saw it

  const PulseLibrary* (*const openLibrary_)();  // where StartThread takes libpulse from
  const PulseLibrary* pulse_ = nullptr;         // opened by the first tone

  // Made on the event thread before the audio thread starts, in this order,
  // and released in the reverse. Afterwards the audio thread runs them; the
  // event thread reaches them only with the mainloop lock held, and at the
  // end frees the events under it before the thread ends.
  AudioLoop loop_;
  PulseConnection connection_;
  LoopTimer switchStream_;  // the crossing's next step
  LoopTimer cork_;          // once silence has played for a second
  LoopTimer sweepDue_;      // a sweep's queue, a piece at a time, and its clock
  Voice voices_[2];
  SinkRateWatch watch_;  // made with the service: its notice outlives the thread

  // The audio thread's.
  Voice* playing_ = &voices_[0];
  Voice* incoming_ = &voices_[1];  // the stream a crossing brings in
  std::int64_t silentSince_ = -1;  // position in the playing stream where its sound last became silence
  bool crossing_ = false;          // a stream at another rate is coming in
  bool crossfaded_ = false;        // the crossing's fades are in both queues
  bool playingTimed_ = false;      // fresh timing has come for each stream since the crossing asked
  bool incomingTimed_ = false;
  bool sweepUntimed_ = false;      // the sweep's clock waits for the sink to take from the stream
};

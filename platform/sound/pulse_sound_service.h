#pragma once
// The sound service over libpulse: loops WAV images from memory on one
// playback stream (s16le stereo at the image's rate) of PulseAudio or
// PipeWire. A sound at another rate than the stream's fades out, and a stream
// at its rate fades it in. The service learns the rate of the sink the stream
// plays to, and follows it when the stream moves or the sink changes, so
// that a caller can build its sound at that rate and nothing resamples it.
//
// Every call returns at once. The image is copied, handed to the audio thread
// without a lock, and the server's queue is overwritten from just past what
// its sink has taken, so a change is heard within milliseconds. Start, stop and
// change fade over 5 ms. Connecting runs in the background; a lost server is
// found again while a tone is wanted.
//
// Two threads: the event thread, which calls PlaySound, and the audio thread,
// the pa_threaded_mainloop's own, which runs every libpulse callback with the
// mainloop lock held. Each function below says where it runs.
#include <pulse/mainloop-api.h>
#include <pulse/def.h>
#include <pulse/sample.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/sound_service.h"
#include "platform/sound/image_mailbox.h"
#include "platform/sound/loop_renderer.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_proplist;
struct pa_server_info;
struct pa_sink_info;

struct PulseLibrary;
class PulseSoundService final : public SoundService {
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
  // only to start a connection.
  std::int32_t PlaySound(const void* sound, std::uint32_t flags) noexcept override;
  // Event thread, as PlaySound. Stops the sound with its fade, waits (a
  // quarter of a second at most) until the sink has played the fade, then
  // closes the stream.
  void Finish() noexcept override;

  // Any thread.
  std::int32_t SinkRate() const noexcept override { return sinkRate_.load(std::memory_order_relaxed); }
  // Event thread: starts connecting, which learns the sink's rate.
  void LearnSinkRate() noexcept override;
  // Event thread. While a caller follows the sink, a new stream waits for a
  // sound at the sink's rate.
  void FollowSinkRate(void (*replay)()) noexcept override;
  // Event thread. Readable when the sink's rate has changed: the event loop
  // watches it and then calls TakeSinkRateNotice, which runs the replay.
  int SinkRateNoticeFd() const { return noticeFd_; }
  void TakeSinkRateNotice() noexcept;

  // Any thread. For measurements: how often the server ran out of our data.
  long Underruns() const { return underruns_.load(std::memory_order_relaxed); }

 private:
  enum class Link { Idle, Connecting, Ready };

  // Event thread, before the audio thread exists: no lock needed. All or
  // nothing: a step that fails releases what the steps before it made.
  void StartThread();
  bool MakeLoop();
  // Event thread, with the mainloop lock held or no audio thread running.
  void FreeEvents();
  // Event thread, no audio thread running: frees whatever StartThread made,
  // in reverse order, and leaves the service as before it.
  void Release();
  // Event thread, no lock: tells the audio thread a new image waits.
  void Wake();
  // Audio thread, or the event thread holding the mainloop lock.
  void ConnectLocked();
  void DropConnection();  // also from the destructor, lock held
  void ArmHousekeeping(pa_usec_t after);
  bool SilenceHeardLocked();

  // Audio thread, lock held (as in every libpulse callback).
  void CreateStream(const char* sink = nullptr);  // at the rate of the newest sound; nullptr: the server's choice
  void CreateStreamWhenSoundFits();
  void LearnRates();
  void CloseStream();
  void ReplaceStream();
  void SetCorked(bool corked);
  void HoldNewestForNextStream();
  const LoopImage* TakeFresh();
  void TakeNewTarget();
  void OverwriteQueue();
  bool AskForTiming();
  void ResumeAfterStarving();
  void WriteFrames(std::int64_t at, std::int64_t frames, bool endsQueue = true);
  std::int64_t Put(std::int64_t at, std::int64_t frames, std::int64_t tail, pa_seek_mode_t mode, std::int64_t offset);

  // libpulse callbacks: audio thread, lock held.
  static void OnContextState(pa_context* c, void* self);
  static void OnServerInfo(pa_context* c, const pa_server_info* info, void* self);
  static void OnSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);
  static void OnSinkEvent(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* self);
  static void OnStreamMoved(pa_stream* s, void* self);
  static void OnStreamState(pa_stream* s, void* self);
  static void OnWriteRequest(pa_stream* s, std::size_t bytes, void* self);
  static void OnUnderflow(pa_stream* s, void* self);
  static void OnTimingUpdate(pa_stream* s, int success, void* self);
  static void OnWakeFd(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);
  static void OnSettleTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void OnHousekeeping(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void OnConnectTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

  // Shared between the event thread and the audio thread without a lock.
  ImageMailbox mailbox_;  // the event thread writes, the audio thread reads
  std::atomic<Link> link_{Link::Idle};
  std::atomic<bool> threadStarted_{false};
  std::atomic<long> underruns_{0};
  std::atomic<std::int32_t> sinkRate_{0};  // the audio thread writes
  std::atomic<bool> following_{false};     // the event thread writes
  int wakeFd_ = -1;  // set before the audio thread starts, then only read
  int noticeFd_ = -1;  // made with the service: the audio thread writes, the event thread reads
  void (*replay_)() = nullptr;  // the event thread's

  const PulseLibrary* (*const openLibrary_)();  // where StartThread takes libpulse from

  // Set up on the event thread before the audio thread starts. Afterwards the
  // audio thread uses them; the event thread touches the connection ones
  // (context_, connectTimeout_, through ConnectLocked) and, in the destructor,
  // the connection and the events while holding the mainloop lock, the rest
  // once the audio thread has ended.
  const PulseLibrary* pulse_ = nullptr;  // opened by the first tone
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_io_event* wakeEvent_ = nullptr;
  pa_time_event* settleTimer_ = nullptr;
  pa_time_event* housekeeping_ = nullptr;
  pa_time_event* connectTimeout_ = nullptr;
  pa_proplist* contextProperties_ = nullptr;  // built once, copied by each context
  pa_proplist* streamProperties_ = nullptr;   // and each stream
  // The audio thread's; the event thread reaches corked_ and timingRequested_
  // only through DropConnection (from ConnectLocked or the destructor), with
  // the mainloop lock held.
  LoopRenderer renderer_;
  std::int64_t writeFrame_ = 0;      // our write position in the stream, in frames
  std::int64_t tailFrames_ = 0;      // the fade-out queued past it
  std::chrono::steady_clock::time_point lastRefill_;  // when the queue was last topped up
  std::int64_t silentSince_ = -1;    // position where the sound last became silence
  bool onPipeWire_ = true;           // PipeWire's pulse server rather than PulseAudio
  std::int32_t streamRate_ = kFramesPerSecond;  // the stream's frames per second
  bool corked_ = false;
  bool timingRequested_ = false;
  bool streamSwitch_ = false;  // fading out, to be replaced by a stream at another rate
  bool starving_ = false;      // a refill came late: waiting to learn where the server reads
  bool sinkKnown_ = false;     // this connection has learnt the rate of the sink a stream would go to
  std::uint32_t sinkIndex_ = PA_INVALID_INDEX;  // the sink whose rate sinkRate_ is
  std::int32_t graphRate_ = 0;  // PipeWire's graph rate, which all its sinks run at; 0 on PulseAudio
  char sinkName_[256] = "";  // the name of the sink the stream plays to, once known
};

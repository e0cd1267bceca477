#pragma once
// The sound service over libpulse: loops WAV images from memory on one
// playback stream (the engine's format: 44100 Hz, s16le, stereo) of PulseAudio or PipeWire.
//
// Every call returns at once. The image is copied, handed to the audio thread
// without a lock, and the server's queue is overwritten from just ahead of
// what is playing, so a change is heard within milliseconds. Start, stop and
// change fade over 5 ms. Connecting runs in the background; a lost server is
// found again while a tone is wanted.
#include <pulse/mainloop-api.h>

#include <atomic>
#include <cstdint>

#include "engine/sound_service.h"
#include "platform/sound/image_mailbox.h"
#include "platform/sound/loop_renderer.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

class PulseSoundService final : public SoundService {
 public:
  PulseSoundService();
  ~PulseSoundService() override;
  PulseSoundService(const PulseSoundService&) = delete;
  PulseSoundService& operator=(const PulseSoundService&) = delete;

  std::int32_t PlaySound(const void* sound, std::uint32_t flags) noexcept override;

  // For measurements: how often the server ran out of our data.
  long Underruns() const { return underruns_.load(std::memory_order_relaxed); }

 private:
  enum class Link { Idle, Connecting, Ready };

  void StartThread();
  void Wake();
  bool ConnectLocked();
  void DropConnection();
  void CreateStream();
  void SetCorked(bool corked);
  void HoldNewestForNextStream();
  void TakeNewTarget();
  void OverwriteQueue();
  void WriteFrames(std::int64_t at, std::int64_t frames);

  static void OnContextState(pa_context* c, void* self);
  static void OnStreamState(pa_stream* s, void* self);
  static void OnWriteRequest(pa_stream* s, std::size_t bytes, void* self);
  static void OnUnderflow(pa_stream* s, void* self);
  static void OnTimingUpdate(pa_stream* s, int success, void* self);
  static void OnWakeFd(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);
  static void OnSettleTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void OnHousekeeping(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void OnConnectTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

  // Shared between the event thread and the audio thread.
  ImageMailbox mailbox_;
  std::atomic<Link> link_{Link::Idle};
  std::atomic<bool> threadStarted_{false};
  std::atomic<long> underruns_{0};
  int wakeFd_ = -1;

  // Audio thread only (set up on the event thread before the thread starts).
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_io_event* wakeEvent_ = nullptr;
  pa_time_event* settleTimer_ = nullptr;
  pa_time_event* housekeeping_ = nullptr;
  pa_time_event* connectTimeout_ = nullptr;
  LoopRenderer renderer_;
  std::int64_t writeFrame_ = 0;      // our write position in the stream, in frames
  std::int64_t silentSince_ = -1;    // position where the sound last became silence
  bool corked_ = false;
  bool timingRequested_ = false;
};

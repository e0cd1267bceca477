#pragma once
// The audio thread and everything of libpulse it runs: the threaded
// mainloop, the connection to the server (in the background, with a timeout,
// found again while a tone is wanted), the rate of the sink the stream plays
// to, the streams and the writers of their queues, the timers, and the
// choices of what plays: a change overwritten just past what the sink has
// taken, a crossing to a stream at another rate, a cork at rest.
//
// The thread rule of the sound room: the event thread makes the player's
// libpulse parts (Start) before the audio thread runs, and frees them (Stop)
// once it has ended; in between only the audio thread touches them, from
// libpulse's callbacks, which run with the mainloop lock held. The event
// thread meanwhile only publishes images to the mailbox, asks (Wake, Ask)
// and reads the atomics; it never takes the lock. The audio thread never
// allocates, locks or logs.
#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/sound/image_mailbox.h"
#include "platform/sound/playback_stream.h"
#include "platform/sound/queue_writer.h"
#include "platform/sound/stream_shape.h"
#include "platform/sound/sweep_clock.h"

struct PulseLibrary;

class PulsePlayer {
 public:
  enum class Link { Idle, Connecting, Ready };
  // What the event thread asks of the audio thread besides the newest image.
  enum Request : unsigned {
    kConnect = 1,  // connect, to learn the sink's rate
    kFinish = 2,   // close once the stop just published has been heard
    kClose = 4,    // close now
  };

  PulsePlayer();  // makes the notice, which lives as long as the player
  ~PulsePlayer();
  PulsePlayer(const PulsePlayer&) = delete;
  PulsePlayer& operator=(const PulsePlayer&) = delete;

  // Event thread. All or nothing: a step that fails releases what the steps
  // before it made, and the next Start begins afresh.
  bool Start(const PulseLibrary& pulse);
  void Stop();  // ends the thread, then frees every part
  bool Started() const { return started_; }

  // Event thread: the mailbox's writer side, and the wake-up that tells the
  // audio thread that an image or a request waits. Ask with `wait` returns
  // once the audio thread has handled it.
  ImageMailbox& Mailbox() { return mailbox_; }
  void Wake();
  void Ask(unsigned requests, bool wait);

  // Any thread.
  Link State() const { return link_.load(); }
  std::int32_t Rate() const { return rate_.load(std::memory_order_relaxed); }  // 0: never learnt
  long Underruns() const { return underruns_.load(std::memory_order_relaxed); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }  // since the last kFinish
  // The frames of the sweep the sink has played by now, from the clock the
  // audio thread publishes; -1 while none plays.
  std::int64_t SweepFramesPlayed() const { return sweepClock_.FramesPlayed(std::chrono::steady_clock::now()); }
  void FollowSinkRate(bool following) { following_ = following; }
  // Readable when the sink's rate has changed or Notify() was called; the
  // event thread's TakeNotice() empties it.
  int NoticeFd() const { return noticeFd_; }
  void Notify();
  void TakeNotice();

 private:
  // One stream and the writer of its queue. Two: while the sound crosses
  // over to a stream at another rate, the old one plays on until the
  // crossfade has reached both.
  struct Voice {
    PulsePlayer* player = nullptr;
    PlaybackStream stream;
    QueueWriter writer{stream};
  };
  // A timer of the audio thread, armed only while its job is due: at rest
  // the thread sleeps.
  struct Timer {
    pa_time_event* event = nullptr;
    void (PulsePlayer::*job)() = nullptr;
    PulsePlayer* player = nullptr;
  };

  // Everything below runs on the audio thread (or, in Start and Release, on
  // the event thread while no audio thread runs).
  bool MakeTimer(Timer& timer, void (PulsePlayer::*job)());
  void ArmIn(Timer& timer, pa_usec_t after);  // replaces a time it was armed for
  void Release();

  // The connection.
  void Connect();
  void DropConnection();  // closes streams and link; tries again soon while a tone is wanted
  void CloseLink();
  void CloseStreams();
  void ConnectTimedOut();
  void ReconnectDue();
  void ContextStateChanged();

  // The sink's rate.
  void LearnSink();
  void ServerInfoCame(const pa_server_info* info);
  void SinkInfoCame(const pa_sink_info* info);
  void SinkKnown();
  pa_stream* PlayingStream() const;
  const char* PlayingSink() const;
  const StreamShape& StreamShapeHere() const { return ShapeFor(onPipeWire_, realtime_); }

  // What plays.
  void Woken();
  void CreateStreamWhenSoundFits();
  void CreateStream(const char* sink = nullptr);  // at the newest sound's rate; nullptr: the server's choice
  void ReplaceStream();
  void HoldNewestForNextStream();
  const LoopImage* TakeFresh();
  void TakeNewTarget();
  void OverwriteQueue();
  void SetCorked(bool corked);
  void BringInStream();
  void AskBothForTiming();
  void CrossfadeWhenTimed();
  void FinishCrossing();
  bool SilencePlayedFor(std::int64_t frames, Timer& retry);
  bool SilenceHeard();
  void CloseWhenHeard();
  void SwitchDue();
  void RestDue();
  void SweepDue();
  void PublishSweepClock();

  // A stream's events.
  void StreamReady(Voice& voice);
  void Refill(Voice& voice, std::size_t bytes);
  void TimingCame(Voice& voice);

  // libpulse's callbacks, each straight to a member above.
  static void OnWakeFd(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);
  static void OnTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* timer);
  static void OnContextState(pa_context*, void* self);
  static void OnServerInfo(pa_context*, const pa_server_info* info, void* self);
  static void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self);
  static void OnSinkEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self);
  static void OnStreamState(pa_stream*, void* voice);
  static void OnStreamMoved(pa_stream*, void* voice);
  static void OnWritable(pa_stream*, std::size_t bytes, void* voice);
  static void OnUnderflow(pa_stream*, void* voice);
  static void OnTiming(pa_stream*, void* voice);

  // Shared between the threads without a lock.
  ImageMailbox mailbox_;  // the event thread writes, the audio thread reads
  const int noticeFd_;
  std::atomic<Link> link_{Link::Idle};
  std::atomic<std::int32_t> rate_{0};
  std::atomic<long> underruns_{0};
  std::atomic<bool> finished_{false};
  std::atomic<bool> following_{false};   // the event thread writes: a new stream waits for a sound at the sink's rate
  std::atomic<unsigned> requests_{0};   // Request bits waiting
  std::atomic<unsigned> asked_{0};      // wake-ups sent, and those the audio thread has handled
  std::atomic<unsigned> handled_{0};
  SweepClock sweepClock_;  // the audio thread writes
  bool started_ = false;  // the event thread's

  // Made by Start, freed by Release.
  const PulseLibrary* pulse_ = nullptr;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  int wakeFd_ = -1;
  pa_io_event* wakeEvent_ = nullptr;
  Timer connectTimeout_;
  Timer reconnect_;
  Timer switchStream_;  // the crossing's next step
  Timer rest_;          // the cork once silence has played for a second, and the close once a finish is heard
  Timer sweepDue_;      // a sweep's queue, a piece at a time, and its clock
  pa_proplist* contextProperties_ = nullptr;  // copied by each context
  pa_proplist* streamProperties_ = nullptr;   // copied by each stream
  Voice voices_[2];

  // The audio thread's.
  pa_context* context_ = nullptr;
  bool sinkKnown_ = false;   // this connection has learnt the rate of the sink a stream would go to
  bool onPipeWire_ = true;   // PipeWire's pulse server rather than PulseAudio
  bool realtimeAsked_ = false;  // the first wake-up asks for real-time priority
  bool realtime_ = false;       // and this thread got it
  std::uint32_t sinkIndex_ = PA_INVALID_INDEX;  // the sink whose rate rate_ is
  std::int32_t graphRate_ = 0;  // PipeWire's graph rate, which all its sinks run at; 0 on PulseAudio
  char sinkName_[256] = "";
  Voice* playing_ = &voices_[0];
  Voice* incoming_ = &voices_[1];  // the stream a crossing brings in
  std::int64_t silentSince_ = -1;  // position in the playing stream where its sound last became silence
  bool crossing_ = false;          // a stream at another rate is coming in
  bool crossfaded_ = false;        // the crossing's fades are in both queues
  bool playingTimed_ = false;      // fresh timing has come for each stream since the crossing asked
  bool incomingTimed_ = false;
  bool finishing_ = false;         // close once the silence has been heard
  bool sweepUntimed_ = false;      // the sweep's clock waits for the sink to take from the stream
};

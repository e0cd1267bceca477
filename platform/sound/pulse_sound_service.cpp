#include "platform/sound/pulse_sound_service.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <utility>

#include "engine/wave_image.h"
#include "platform/sound/pulse_library.h"

namespace {
// The stream's queue on the server, and where a change starts in it. Every
// change overwrites the queue from just past what the sink has taken, never
// behind it: a sink that cannot take back what it has mixed (a Bluetooth
// one, say) would play the old sound up to there and cut into the fade.
struct StreamShape {
  pa_usec_t buffer;   // the server's queue for our stream
  pa_usec_t request;  // how much of it is asked for at a time
  // How far past the read index a change starts, so that the server has not
  // passed it when our write arrives; in frames at kFramesPerSecond.
  std::int64_t rewriteAheadFrames;
};
// With PA_STREAM_ADJUST_LATENCY PulseAudio lets the sink take from the queue
// (buffer - 2 x request) / 2 = 20 ms ahead of what it plays, so a change is
// heard soon whatever else (a recorder on the monitor, say) asks of the sink,
// while a second stays queued beyond that to ride out a busy machine,
// refilled twice a second: the server wakes for us no more than the sink's
// reach needs. The sink mixes in blocks; a lead of 20 ms keeps a change
// ahead of a sink in small blocks. With 10 ms, about one change in a hundred
// made with both cores busy reached the server after the sink had mixed past
// its start: the server took back only part of what it had mixed, the rest of
// the change was lost and the stream ran dry at full level, a click.
constexpr StreamShape kPulseAudio{1040 * PA_USEC_PER_MSEC, 500 * PA_USEC_PER_MSEC, 882};
// PipeWire's pulse server takes back nothing. Its graph takes a whole cycle
// from our queue at the start of each cycle, so the read index we are told
// of is at most one cycle behind what is taken by the time our write lands.
// It gives the graph a cycle of our reach rounded down to a power of two:
// 10 ms makes 256 frames (5.8 ms), and a change starts a cycle and 2 ms past
// the read index.
constexpr StreamShape kPipeWire{240 * PA_USEC_PER_MSEC, 110 * PA_USEC_PER_MSEC, 256 + 88};
// A corked stream still holds the sink to its short reach, waking the server
// every few milliseconds for nothing; at rest it asks for a long one.
constexpr pa_usec_t kRestingBufferUsec = 2 * PA_USEC_PER_SEC;
const StreamShape& ShapeFor(bool onPipeWire) { return onPipeWire ? kPipeWire : kPulseAudio; }
// Lengths in frames at kFramesPerSecond; a stream at another rate takes the
// same time (AtRate).
constexpr std::int64_t kLeadInFrames = 882;  // a new stream starts with 20 ms of silence
constexpr std::int64_t kChangeHeadFrames = 2048;  // 46 ms: the fade and well past it
constexpr pa_usec_t kSettleUsec = 1 * PA_USEC_PER_MSEC;  // lets a stop and the play after it arrive as one
constexpr pa_usec_t kReconnectUsec = 500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kConnectTimeoutUsec = 1500 * PA_USEC_PER_MSEC;
constexpr std::int64_t kCorkAfterSilentFrames = kFramesPerSecond;  // a second of silence
std::int64_t AtRate(std::int64_t frames, std::int32_t rate) { return frames * rate / kFramesPerSecond; }
// The end of the program waits no longer than this for its fade to be heard.
constexpr auto kFinishWait = std::chrono::milliseconds(250);
constexpr auto kFinishPoll = std::chrono::milliseconds(2);

static_assert(kBitsPerSample == 16, "the stream carries s16le");
pa_sample_spec SpecAt(std::int32_t rate) { return {PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), kChannels}; }

// Stream positions are counted in frames, the server's clocks in microseconds.
std::int64_t FramesIn(pa_usec_t usec, std::int32_t rate) {
  return static_cast<std::int64_t>(usec * static_cast<pa_usec_t>(rate) / PA_USEC_PER_SEC);
}
pa_usec_t UsecOf(std::int64_t frames, std::int32_t rate) {
  return static_cast<pa_usec_t>(frames) * PA_USEC_PER_SEC / static_cast<pa_usec_t>(rate);
}

timeval After(const PulseLibrary& pulse, pa_usec_t usec) {
  timeval tv;
  pulse.gettimeofday(&tv);
  pulse.timeval_add(&tv, usec);
  return tv;
}

PulseSoundService* Self(void* p) { return static_cast<PulseSoundService*>(p); }

pa_buffer_attr BufferAttr(const PulseLibrary& pulse, const StreamShape& shape, bool resting, std::int32_t rate) {
  const pa_sample_spec spec = SpecAt(rate);
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(pulse.usec_to_bytes(resting ? kRestingBufferUsec : shape.buffer, &spec));
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(pulse.usec_to_bytes(shape.request, &spec));
  attr.fragsize = static_cast<std::uint32_t>(-1);
  return attr;
}

// The properties, or nullptr when libpulse refuses one.
pa_proplist* Properties(const PulseLibrary& pulse, std::initializer_list<std::pair<const char*, const char*>> entries) {
  pa_proplist* p = pulse.proplist_new();
  if (p == nullptr) return nullptr;
  for (const auto& [key, value] : entries) {
    if (pulse.proplist_sets(p, key, value) < 0) {
      pulse.proplist_free(p);
      return nullptr;
    }
  }
  return p;
}

// What a mixer shows for us. The role is "test" from the server's list of
// roles: the program plays test tones. "music" would put it with players
// (and under their volume and ducking rules); "production" is meant for
// audio production tools.
pa_proplist* ContextProperties(const PulseLibrary& pulse) {
  return Properties(pulse, {{PA_PROP_APPLICATION_NAME, "Quarvel Tonmesh"},
                            {PA_PROP_APPLICATION_ID, "com.quarvel.Tonmesh"},
                            {PA_PROP_APPLICATION_ICON_NAME, "tonmesh"},
                            {PA_PROP_MEDIA_ROLE, "test"}});
}

pa_proplist* StreamProperties(const PulseLibrary& pulse) {
  return Properties(pulse, {{PA_PROP_MEDIA_NAME, "Tone"}, {PA_PROP_MEDIA_ROLE, "test"}});
}

}  // namespace

PulseSoundService::PulseSoundService() : PulseSoundService(Pulse) {}

PulseSoundService::PulseSoundService(const PulseLibrary* (*openLibrary)())
    : noticeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), openLibrary_(openLibrary) {}

PulseSoundService::~PulseSoundService() {
  if (threadStarted_) {
    // Our events go with the connection while the lock is held, so none of
    // our callbacks can run between the unlock and the thread's end.
    pulse_->threaded_mainloop_lock(mainloop_);
    DropConnection();
    FreeEvents();
    pulse_->threaded_mainloop_unlock(mainloop_);
    pulse_->threaded_mainloop_stop(mainloop_);
  }
  Release();
  if (noticeFd_ >= 0) close(noticeFd_);
}

void PulseSoundService::LearnSinkRate() noexcept {
  if (!threadStarted_) StartThread();
  if (!threadStarted_ || link_.load() != Link::Idle) return;
  pulse_->threaded_mainloop_lock(mainloop_);
  ConnectLocked();
  pulse_->threaded_mainloop_unlock(mainloop_);
}

void PulseSoundService::FollowSinkRate(void (*replay)()) noexcept {
  replay_ = replay;
  following_ = replay != nullptr;
}

void PulseSoundService::TakeSinkRateNotice() noexcept {
  std::uint64_t count;
  if (read(noticeFd_, &count, sizeof count) != sizeof count) return;  // nothing had changed
  if (replay_ != nullptr) replay_();
}

std::int32_t PulseSoundService::PlaySound(const void* sound, std::uint32_t flags) noexcept {
  LoopImage& slot = mailbox_.WriterSlot();
  bool playable = sound != nullptr && (flags & SND_MEMORY) && (flags & SND_LOOP) && ReadLoopImage(sound, slot);
  if (!playable) slot.frames = 0;  // a stop, or an image we cannot play: silence
  if (!threadStarted_) {
    if (!playable) return 0;
    StartThread();
    if (!threadStarted_) return 0;
  }
  mailbox_.Publish();
  Wake();
  if (!playable) return sound == nullptr ? 1 : 0;

  if (link_.load() == Link::Idle) {
    pulse_->threaded_mainloop_lock(mainloop_);
    ConnectLocked();
    pulse_->threaded_mainloop_unlock(mainloop_);
  }
  return link_.load() == Link::Idle ? 0 : 1;
}

void PulseSoundService::Finish() noexcept {
  PlaySound(nullptr, SND_ASYNC);
  if (!threadStarted_) return;
  const auto deadline = std::chrono::steady_clock::now() + kFinishWait;
  for (;;) {
    pulse_->threaded_mainloop_lock(mainloop_);
    const bool heard = SilenceHeardLocked();
    if (heard || std::chrono::steady_clock::now() >= deadline) {
      DropConnection();
      pulse_->threaded_mainloop_unlock(mainloop_);
      return;
    }
    pulse_->threaded_mainloop_unlock(mainloop_);
    std::this_thread::sleep_for(kFinishPoll);
  }
}

// Event thread, lock held. The stop has been taken and the sink has played
// up to where silence began, or nothing can be heard from us at all.
bool PulseSoundService::SilenceHeardLocked() {
  if (mailbox_.FreshWaiting()) return false;
  if (stream_ == nullptr || corked_ || pulse_->stream_get_state(stream_) != PA_STREAM_READY) return true;
  if (silentSince_ < 0) return false;
  pa_usec_t played = 0;
  if (pulse_->stream_get_time(stream_, &played) != 0) return false;
  return FramesIn(played, streamRate_) >= silentSince_;
}

void PulseSoundService::StartThread() {
  pulse_ = openLibrary_();  // the first tone opens libpulse; without it all stays silent
  if (pulse_ == nullptr) return;
  // A failure leaves nothing behind, so the next tone tries again afresh.
  if (!MakeLoop()) return Release();
  threadStarted_ = true;
}

bool PulseSoundService::MakeLoop() {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) return false;
  mainloop_ = pulse_->threaded_mainloop_new();
  if (mainloop_ == nullptr) return false;
  pulse_->threaded_mainloop_set_name(mainloop_, "tonmesh-audio");
  api_ = pulse_->threaded_mainloop_get_api(mainloop_);
  wakeEvent_ = api_->io_new(api_, wakeFd_, PA_IO_EVENT_INPUT, OnWakeFd, this);
  if (wakeEvent_ == nullptr) return false;
  settleTimer_ = api_->time_new(api_, nullptr, OnSettleTimer, this);
  if (settleTimer_ == nullptr) return false;
  connectTimeout_ = api_->time_new(api_, nullptr, OnConnectTimeout, this);
  if (connectTimeout_ == nullptr) return false;
  housekeeping_ = api_->time_new(api_, nullptr, OnHousekeeping, this);  // armed only when needed
  if (housekeeping_ == nullptr) return false;
  contextProperties_ = ContextProperties(*pulse_);
  if (contextProperties_ == nullptr) return false;
  streamProperties_ = StreamProperties(*pulse_);
  if (streamProperties_ == nullptr) return false;
  return pulse_->threaded_mainloop_start(mainloop_) >= 0;
}

void PulseSoundService::FreeEvents() {
  if (housekeeping_ != nullptr) api_->time_free(housekeeping_);
  if (connectTimeout_ != nullptr) api_->time_free(connectTimeout_);
  if (settleTimer_ != nullptr) api_->time_free(settleTimer_);
  if (wakeEvent_ != nullptr) api_->io_free(wakeEvent_);
  housekeeping_ = connectTimeout_ = settleTimer_ = nullptr;
  wakeEvent_ = nullptr;
}

void PulseSoundService::Release() {
  if (streamProperties_ != nullptr) pulse_->proplist_free(streamProperties_);
  if (contextProperties_ != nullptr) pulse_->proplist_free(contextProperties_);
  streamProperties_ = contextProperties_ = nullptr;
  FreeEvents();
  if (mainloop_ != nullptr) pulse_->threaded_mainloop_free(mainloop_);
  mainloop_ = nullptr;
  api_ = nullptr;
  if (wakeFd_ >= 0) close(wakeFd_);
  wakeFd_ = -1;
  pulse_ = nullptr;
  threadStarted_ = false;
}

void PulseSoundService::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);  // full only if already signalled
}

void PulseSoundService::ConnectLocked() {
  if (link_.load() != Link::Idle) return;
  context_ = pulse_->context_new_with_proplist(api_, nullptr, contextProperties_);
  if (context_ == nullptr) return;
  pulse_->context_set_state_callback(context_, OnContextState, this);
  link_ = Link::Connecting;
  // A refused or missing server fails inside this call, so the link is Idle
  // again when it returns and PlaySound can tell its caller at once.
  if (pulse_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return DropConnection();
  if (link_.load() == Link::Connecting) {
    timeval deadline = After(*pulse_, kConnectTimeoutUsec);
    api_->time_restart(connectTimeout_, &deadline);
  }
}

void PulseSoundService::CloseStream() {
  if (stream_ == nullptr) return;
  pulse_->stream_set_state_callback(stream_, nullptr, nullptr);
  pulse_->stream_set_write_callback(stream_, nullptr, nullptr);
  pulse_->stream_set_underflow_callback(stream_, nullptr, nullptr);
  pulse_->stream_set_moved_callback(stream_, nullptr, nullptr);
  pulse_->stream_disconnect(stream_);
  pulse_->stream_unref(stream_);
  stream_ = nullptr;
  corked_ = false;
  timingRequested_ = false;
  streamSwitch_ = false;
  starving_ = false;
}

void PulseSoundService::DropConnection() {
  CloseStream();
  sinkKnown_ = false;
  sinkIndex_ = PA_INVALID_INDEX;
  sinkName_[0] = '\0';
  if (context_ != nullptr) {
    pulse_->context_set_state_callback(context_, nullptr, nullptr);
    pulse_->context_set_subscribe_callback(context_, nullptr, nullptr);
    pulse_->context_disconnect(context_);
    pulse_->context_unref(context_);
    context_ = nullptr;
  }
  api_->time_restart(connectTimeout_, nullptr);
  link_ = Link::Idle;
  // The server went away or never answered: keep looking while a tone is wanted.
  if (!mailbox_.Current().IsSilence()) ArmHousekeeping(kReconnectUsec);
}

void PulseSoundService::ArmHousekeeping(pa_usec_t after) {
  timeval at = After(*pulse_, after);
  api_->time_restart(housekeeping_, &at);
}

// A stream is made for a sound, once the rate of the sink it would go to is
// known and, while the caller follows the sink, once the sound has that rate:
// a stream at another rate would be replaced as soon as the sound built again
// at the sink's rate arrived.
void PulseSoundService::CreateStreamWhenSoundFits() {
  if (link_.load() != Link::Ready || stream_ != nullptr || !sinkKnown_) return;
  HoldNewestForNextStream();
  const LoopImage& sound = mailbox_.Current();
  const std::int32_t sinkRate = sinkRate_.load(std::memory_order_relaxed);
  if (sound.IsSilence() || (following_.load() && sinkRate != 0 && sound.rate != sinkRate)) return;
  CreateStream();
}

void PulseSoundService::CreateStream(const char* sink) {
  HoldNewestForNextStream();
  const LoopImage& sound = mailbox_.Current();
  const std::int32_t sinkRate = sinkRate_.load(std::memory_order_relaxed);
  streamRate_ = !sound.IsSilence() ? sound.rate : sinkRate != 0 ? sinkRate : kFramesPerSecond;
  const pa_sample_spec spec = SpecAt(streamRate_);
  stream_ = pulse_->stream_new_with_proplist(context_, "Tone", &spec, nullptr, streamProperties_);
  if (stream_ == nullptr) return DropConnection();
  pulse_->stream_set_state_callback(stream_, OnStreamState, this);
  pulse_->stream_set_write_callback(stream_, OnWriteRequest, this);
  pulse_->stream_set_underflow_callback(stream_, OnUnderflow, this);
  pulse_->stream_set_moved_callback(stream_, OnStreamMoved, this);

  // No PA_STREAM_AUTO_TIMING_UPDATE: a change asks for fresh timing itself,
  // and a quiet stream should not wake us for figures nobody reads.
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                              PA_STREAM_NOT_MONOTONIC);
  corked_ = sound.IsSilence();
  if (corked_) flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED);
  const pa_buffer_attr attr = BufferAttr(*pulse_, ShapeFor(onPipeWire_), corked_, streamRate_);
  if (pulse_->stream_connect_playback(stream_, sink, &attr, flags, nullptr, nullptr) < 0) DropConnection();
}

// The server takes the new buffer sizes before the cork or uncork that follows.
void PulseSoundService::SetCorked(bool corked) {
  const pa_buffer_attr attr = BufferAttr(*pulse_, ShapeFor(onPipeWire_), corked, streamRate_);
  pa_operation* op = pulse_->stream_set_buffer_attr(stream_, &attr, nullptr, nullptr);
  if (op != nullptr) pulse_->operation_unref(op);
  op = pulse_->stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr);
  if (op != nullptr) pulse_->operation_unref(op);
  corked_ = corked;
  lastRefill_ = std::chrono::steady_clock::now();  // a corked queue is not played
}

// Nothing is playing: remember the newest sound for when a stream is up, and
// let go of slots the renderer no longer needs.
void PulseSoundService::HoldNewestForNextStream() {
  TakeFresh();
  renderer_.Restart(&mailbox_.Current(), AtRate(kLeadInFrames, streamRate_), streamRate_);
}

// A sound at another rate than the stream's: this stream has faded out, and
// one at the new rate takes its place, fading in the newest sound.
// The new stream goes to the sink the old one played to, which the user may
// have chosen by moving it there.
void PulseSoundService::ReplaceStream() {
  CloseStream();
  CreateStream(sinkName_[0] != '\0' ? sinkName_ : nullptr);
}

// The mailbox hands the slot of the sound the renderer faded from back to the
// writer, so the renderer lets go of it first.
const LoopImage* PulseSoundService::TakeFresh() {
  renderer_.ReleaseFadedSound();
  return mailbox_.TakeFresh();
}

void PulseSoundService::TakeNewTarget() {
  if (stream_ == nullptr || pulse_->stream_get_state(stream_) != PA_STREAM_READY) {
    HoldNewestForNextStream();
    if (!mailbox_.Current().IsSilence() && link_.load() == Link::Idle) ConnectLocked();
    CreateStreamWhenSoundFits();  // the sound built again at the sink's rate, say
    return;
  }
  // Overwrite with fresh timing, so the new sound starts just ahead of what plays.
  if (!AskForTiming()) OverwriteQueue();
}

// Asks the server where it reads; OnTimingUpdate follows. False when the
// request could not be sent.
bool PulseSoundService::AskForTiming() {
  if (timingRequested_) return true;
  pa_operation* op = pulse_->stream_update_timing_info(stream_, OnTimingUpdate, this);
  if (op == nullptr) return false;
  pulse_->operation_unref(op);
  timingRequested_ = true;
  return true;
}

// After a refill came late: if the server has played the whole queue, its
// tail included, the tone fades in again a little ahead of where it reads
// now. Otherwise the queue goes on as it was.
void PulseSoundService::ResumeAfterStarving() {
  starving_ = false;
  const StreamShape& shape = ShapeFor(onPipeWire_);
  const pa_timing_info* timing = pulse_->stream_get_timing_info(stream_);
  const bool known = timing != nullptr && !timing->read_index_corrupt;
  const std::int64_t read = known ? timing->read_index / kBytesPerFrame : 0;
  if (known && read >= writeFrame_ + tailFrames_ && writeFrame_ >= renderer_.FadeEnd()) {
    const std::int64_t at = read + AtRate(shape.rewriteAheadFrames, streamRate_);
    renderer_.Restart(renderer_.Target(), at, streamRate_);
    WriteFrames(at, FramesIn(shape.buffer, streamRate_));
  } else {
    WriteFrames(writeFrame_, static_cast<std::int64_t>(pulse_->stream_writable_size(stream_) / kBytesPerFrame));
  }
}

void PulseSoundService::OverwriteQueue() {
  // The old fade must be in the queue in full before its first sound is let go.
  if (writeFrame_ < renderer_.FadeEnd()) {
    WriteFrames(writeFrame_, renderer_.FadeEnd() - writeFrame_);
    if (writeFrame_ < renderer_.FadeEnd()) return;  // the stream refused it; it is on its way out
  }
  const LoopImage* fresh = TakeFresh();
  if (fresh == nullptr) return;
  if (fresh->SameSoundAs(*renderer_.Target())) {
    mailbox_.UndoTake();  // a stop and a play of the same sound: nothing to hear
    return;
  }
  // A sound at another rate needs a stream at that rate. A corked stream has
  // nothing to fade; a playing one fades out first, and the housekeeping
  // replaces it once the sink has played the fade.
  streamSwitch_ = !fresh->IsSilence() && fresh->rate != streamRate_;
  if (streamSwitch_ && corked_) return ReplaceStream();
  // Just past what the sink has already taken: the queue is replaced from
  // there, without asking the sink to take back what it mixed.
  std::int64_t at = writeFrame_;
  const pa_timing_info* timing = pulse_->stream_get_timing_info(stream_);
  if (timing != nullptr && !timing->read_index_corrupt) {
    // The read index was true when the server measured it; it has moved on
    // since, for as long as that reply took to reach us and this thread to
    // run, and moves on while our write travels. Under load that is more
    // than the lead alone would cover.
    const StreamShape& shape = ShapeFor(onPipeWire_);
    const pa_usec_t late = std::min<pa_usec_t>(pulse_->timeval_age(&timing->timestamp) + timing->transport_usec, shape.buffer);
    at = timing->read_index / kBytesPerFrame + FramesIn(late, streamRate_) + AtRate(shape.rewriteAheadFrames, streamRate_);
  }
  at = std::clamp(at, renderer_.FadeEnd(), writeFrame_);
  if (streamSwitch_)
    renderer_.FadeOut(at);
  else
    renderer_.Retarget(fresh, at);
  // The start of the change goes to the server on its own, ahead of the rest
  // of the queue: rendering up to a second of it first would eat into the lead.
  const std::int64_t end = std::max(writeFrame_, at + renderer_.FadeFrames());
  const std::int64_t head = std::min(end - at, AtRate(kChangeHeadFrames, streamRate_));
  WriteFrames(at, head, false);
  if (writeFrame_ == at + head) WriteFrames(writeFrame_, end - writeFrame_);

  if (fresh->IsSilence() || streamSwitch_) {
    silentSince_ = at + renderer_.FadeFrames();
    // A switch waits only until the fade is heard; a stop corks the stream
    // after a second of silence.
    const std::int64_t wait = streamSwitch_ ? AtRate(ShapeFor(onPipeWire_).rewriteAheadFrames, streamRate_) + renderer_.FadeFrames()
                                            : AtRate(kCorkAfterSilentFrames, streamRate_);
    ArmHousekeeping(UsecOf(wait, streamRate_));
  } else {
    silentSince_ = -1;
    if (corked_) SetCorked(false);
  }
}

// Renders [at, at + frames) into the server's queue. A write that does not
// continue at the end of the queue seeks there, replacing what was queued.
// The queue always ends in a fade-out: past our write position lies a tail
// of the sound fading to silence, which the next write replaces with the
// sound going on. Should we be starved (stopped, swapped out), the server
// plays the tail and the tone fades out instead of breaking off.
void PulseSoundService::WriteFrames(std::int64_t at, std::int64_t frames, bool endsQueue) {
  // Over our own tail the seek is relative, back from the end of the queue:
  // after an absolute one libpulse asks the server for fresh timing, which
  // would wake both at every refill. Sound and tail go in one write.
  const std::int64_t tail = endsQueue ? renderer_.FadeFrames() : 0;
  const std::int64_t done =
      at == writeFrame_ ? Put(at, frames, tail, PA_SEEK_RELATIVE, -tailFrames_ * kBytesPerFrame)
                        : Put(at, frames, tail, PA_SEEK_ABSOLUTE, at * kBytesPerFrame);
  if (done == 0 && frames + tail > 0) return;  // nothing went: the queue is as it was
  writeFrame_ = at + std::min(done, frames);
  tailFrames_ = std::max<std::int64_t>(done - frames, 0);
}

// Writes [at, at + frames) and after it `tail` frames fading out, the first
// chunk placed by `mode` and `offset` (bytes); gives how many frames the
// stream took.
std::int64_t PulseSoundService::Put(std::int64_t at, std::int64_t frames, std::int64_t tail, pa_seek_mode_t mode,
                                    std::int64_t offset) {
  std::int64_t done = 0;
  while (done < frames + tail) {
    std::size_t bytes = static_cast<std::size_t>((frames + tail - done) * kBytesPerFrame);
    void* buffer = nullptr;
    if (pulse_->stream_begin_write(stream_, &buffer, &bytes) < 0 || buffer == nullptr) return done;
    bytes -= bytes % kBytesPerFrame;
    if (bytes == 0) {
      pulse_->stream_cancel_write(stream_);
      return done;
    }
    const auto chunk = static_cast<std::int64_t>(bytes / kBytesPerFrame);
    auto* out = static_cast<std::int16_t*>(buffer);
    const std::int64_t plain = std::clamp<std::int64_t>(frames - done, 0, chunk);
    renderer_.Render(at + done, out, plain);
    renderer_.RenderFadingOut(at + done + plain, at + frames, out + 2 * plain, chunk - plain);
    if (pulse_->stream_write(stream_, buffer, bytes, nullptr, offset, mode) < 0) return done;
    done += chunk;
    mode = PA_SEEK_RELATIVE;
    offset = 0;
  }
  return done;
}

void PulseSoundService::OnContextState(pa_context* c, void* self) {
  PulseSoundService& s = *Self(self);
  switch (s.pulse_->context_get_state(c)) {
    case PA_CONTEXT_READY: {
      s.api_->time_restart(s.connectTimeout_, nullptr);
      s.link_ = Link::Ready;
      // A change of the sink we play to may be a change of its rate.
      s.pulse_->context_set_subscribe_callback(c, OnSinkEvent, self);
      if (pa_operation* op = s.pulse_->context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
        s.pulse_->operation_unref(op);
      // The stream's shape depends on the server, so it waits for its name,
      // and its rate on the sink's.
      s.onPipeWire_ = true;
      s.LearnRates();
      break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      s.DropConnection();
      break;
    default:
      break;
  }
}

// PipeWire's pulse server names itself "PulseAudio (on PipeWire ...)". In
// doubt, PipeWire's shape: should its lead be overtaken on PulseAudio, the
// server takes back what the change landed behind; PulseAudio's shape on
// PipeWire would leave a graph cycle longer than its lead, and nothing is
// taken back there.
// Asks the server, and then the sink the stream plays to (before there is a
// stream, the default sink), which rate reaches the sound card unresampled.
void PulseSoundService::LearnRates() {
  if (pa_operation* op = pulse_->context_get_server_info(context_, OnServerInfo, this)) return pulse_->operation_unref(op);
  sinkKnown_ = true;  // nothing to ask: the last rate known stands
  CreateStreamWhenSoundFits();
}

// PipeWire runs every sink at its graph's rate, resampling a sink made at
// another (a null sink asked for 44100 Hz, say), and tells that rate as the
// server's default; PulseAudio runs each sink at its own.
void PulseSoundService::OnServerInfo(pa_context* c, const pa_server_info* info, void* self) {
  PulseSoundService& s = *Self(self);
  s.onPipeWire_ = info == nullptr || info->server_name == nullptr || std::strstr(info->server_name, "PipeWire") != nullptr;
  s.graphRate_ = s.onPipeWire_ && info != nullptr ? static_cast<std::int32_t>(info->sample_spec.rate) : 0;
  pa_operation* op = nullptr;
  if (s.stream_ != nullptr && s.pulse_->stream_get_state(s.stream_) == PA_STREAM_READY)
    op = s.pulse_->context_get_sink_info_by_index(c, s.pulse_->stream_get_device_index(s.stream_), OnSinkInfo, self);
  else if (info != nullptr && info->default_sink_name != nullptr)
    op = s.pulse_->context_get_sink_info_by_name(c, info->default_sink_name, OnSinkInfo, self);
  if (op != nullptr) return s.pulse_->operation_unref(op);
  // No sink to ask: the stream goes where the server sends it, at the last rate known.
  s.sinkKnown_ = true;
  s.CreateStreamWhenSoundFits();
}

// The sink the stream plays to, or would go to: a rate other than the one
// known tells the event thread, whose caller builds its sound again at it.
void PulseSoundService::OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
  PulseSoundService& s = *Self(self);
  if (eol != 0 || info == nullptr || s.context_ == nullptr) return;
  // An answer about a sink the stream has left since it was asked for.
  const bool ours = s.stream_ != nullptr && s.pulse_->stream_get_state(s.stream_) == PA_STREAM_READY;
  if (ours && info->index != s.pulse_->stream_get_device_index(s.stream_)) return;
  // Copied, not kept: the answer is gone when this returns. A name too long
  // to copy leaves the choice to the server.
  if (ours) {
    const std::size_t length = info->name != nullptr ? std::strlen(info->name) : sizeof s.sinkName_;
    if (length < sizeof s.sinkName_)
      std::memcpy(s.sinkName_, info->name, length + 1);
    else
      s.sinkName_[0] = '\0';
  }
  s.sinkIndex_ = info->index;
  const auto rate = s.graphRate_ != 0 ? s.graphRate_ : static_cast<std::int32_t>(info->sample_spec.rate);
  if (rate != s.sinkRate_.load(std::memory_order_relaxed)) {
    s.sinkRate_.store(rate, std::memory_order_relaxed);
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(s.noticeFd_, &one, sizeof one);
  }
  s.sinkKnown_ = true;
  s.CreateStreamWhenSoundFits();
}

void PulseSoundService::OnSinkEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
  PulseSoundService& s = *Self(self);
  const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_CHANGE &&
      index == s.sinkIndex_)
    s.LearnRates();
}

void PulseSoundService::OnStreamMoved(pa_stream*, void* self) { Self(self)->LearnRates(); }

void PulseSoundService::OnStreamState(pa_stream* stream, void* self) {
  PulseSoundService& s = *Self(self);
  switch (s.pulse_->stream_get_state(stream)) {
    case PA_STREAM_READY: {
      const LoopImage& sound = s.mailbox_.Current();
      // A sound at another rate came while the stream connected.
      if (!sound.IsSilence() && sound.rate != s.streamRate_) return s.ReplaceStream();
      s.writeFrame_ = 0;
      s.tailFrames_ = 0;
      s.lastRefill_ = std::chrono::steady_clock::now();
      s.renderer_.Restart(&sound, AtRate(kLeadInFrames, s.streamRate_), s.streamRate_);
      s.silentSince_ = sound.IsSilence() ? 0 : -1;
      // The server may have sent the stream elsewhere than its default sink.
      s.LearnRates();
      break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      s.DropConnection();
      break;
    default:
      break;
  }
}

// The audio callback: renders the loop; never allocates, locks or logs.
void PulseSoundService::OnWriteRequest(pa_stream*, std::size_t bytes, void* self) {
  PulseSoundService& s = *Self(self);
  if (s.starving_) return;  // the resume fills the queue
  const auto now = std::chrono::steady_clock::now();
  const auto since = now - s.lastRefill_;
  s.lastRefill_ = now;
  // Each refill tops the queue up to its length. Longer than that since the
  // last one, and the server may have played all of it, the tail's fade-out
  // last: where it reads now decides where the tone goes on (the underflow
  // notice would come only after this request).
  if (since > std::chrono::microseconds(ShapeFor(s.onPipeWire_).buffer) && s.AskForTiming()) {
    s.starving_ = true;
    return;
  }
  s.WriteFrames(s.writeFrame_, static_cast<std::int64_t>(bytes / kBytesPerFrame));
}

void PulseSoundService::OnUnderflow(pa_stream*, void* self) {
  Self(self)->underruns_.fetch_add(1, std::memory_order_relaxed);
}

void PulseSoundService::OnTimingUpdate(pa_stream*, int, void* self) {
  PulseSoundService& s = *Self(self);
  s.timingRequested_ = false;
  if (s.stream_ == nullptr) return;
  if (s.starving_) s.ResumeAfterStarving();
  s.OverwriteQueue();
}

void PulseSoundService::OnWakeFd(pa_mainloop_api* api, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
  std::uint64_t count;
  [[maybe_unused]] ssize_t n = read(fd, &count, sizeof count);
  PulseSoundService& s = *Self(self);
  timeval soon = After(*s.pulse_, kSettleUsec);
  api->time_restart(s.settleTimer_, &soon);
}

void PulseSoundService::OnSettleTimer(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self) {
  api->time_restart(e, nullptr);
  Self(self)->TakeNewTarget();
}

// Armed only while there is something to look after: a reconnect while a
// tone is wanted, a new stream once the old one's fade has played, or a cork
// once silence has played for a while. At rest the audio thread sleeps.
void PulseSoundService::OnHousekeeping(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self) {
  api->time_restart(e, nullptr);
  PulseSoundService& s = *Self(self);
  if (s.link_.load() == Link::Idle) {
    if (!s.mailbox_.Current().IsSilence()) s.ConnectLocked();  // a failure arms the next try
    return;
  }
  if (s.stream_ == nullptr || s.corked_ || s.silentSince_ < 0 || s.pulse_->stream_get_state(s.stream_) != PA_STREAM_READY)
    return;
  pa_usec_t played = 0;
  if (s.pulse_->stream_get_time(s.stream_, &played) != 0) return s.ArmHousekeeping(kReconnectUsec);
  const std::int64_t wait = s.streamSwitch_ ? 0 : AtRate(kCorkAfterSilentFrames, s.streamRate_);
  const std::int64_t left = s.silentSince_ + wait - FramesIn(played, s.streamRate_);
  if (left > 0) return s.ArmHousekeeping(UsecOf(left, s.streamRate_) + PA_USEC_PER_MSEC);
  if (s.streamSwitch_) return s.ReplaceStream();
  s.SetCorked(true);
}

void PulseSoundService::OnConnectTimeout(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self) {
  api->time_restart(e, nullptr);
  PulseSoundService& s = *Self(self);
  if (s.link_.load() == Link::Connecting) s.DropConnection();
}

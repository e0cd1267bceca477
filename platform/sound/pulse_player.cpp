#include "platform/sound/pulse_player.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/sound/pulse_library.h"
#include "platform/sound/realtime_priority.h"
#include "platform/sound/stream_shape.h"

namespace {
constexpr pa_usec_t kConnectTimeoutUsec = 1500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kReconnectUsec = 500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kRetryUsec = 500 * PA_USEC_PER_MSEC;  // when the server's clock could not be read
// While a stream that takes over has not started to run at the sink.
constexpr pa_usec_t kRunningPollUsec = 2 * PA_USEC_PER_MSEC;

PulsePlayer& Self(void* p) { return *static_cast<PulsePlayer*>(p); }

// A property list, or nullptr when libpulse refuses one of its entries.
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

void Signal(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);  // full only if already signalled
}
void Drain(int fd) {
  std::uint64_t count;
  [[maybe_unused]] ssize_t n = read(fd, &count, sizeof count);
}
}  // namespace

PulsePlayer::PulsePlayer() : noticeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PulsePlayer::~PulsePlayer() {
  Stop();
  if (noticeFd_ >= 0) close(noticeFd_);
}

// ---- the event thread ------------------------------------------------------------

bool PulsePlayer::Start(const PulseLibrary& pulse) {
  pulse_ = &pulse;
  const PlaybackStream::Callbacks callbacks{OnStreamState, OnStreamMoved, OnWritable, OnUnderflow, OnTiming};
  for (Voice& voice : voices_) {
    voice.player = this;
    voice.stream.Attach(pulse, callbacks, &voice);
    voice.writer.Attach(pulse);
  }
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ >= 0) mainloop_ = pulse.threaded_mainloop_new();
  if (mainloop_ != nullptr) {
    pulse.threaded_mainloop_set_name(mainloop_, "tonmesh-audio");
    api_ = pulse.threaded_mainloop_get_api(mainloop_);
    wakeEvent_ = api_->io_new(api_, wakeFd_, PA_IO_EVENT_INPUT, OnWakeFd, this);
  }
  // What a mixer shows for us. The role is "test" from the server's list of
  // roles: the program plays test tones. "music" would put it with players
  // (and under their volume and ducking rules); "production" is meant for
  // audio production tools.
  started_ = wakeEvent_ != nullptr && MakeTimer(connectTimeout_, &PulsePlayer::ConnectTimedOut) &&
             MakeTimer(reconnect_, &PulsePlayer::ReconnectDue) && MakeTimer(switchStream_, &PulsePlayer::SwitchDue) &&
             MakeTimer(rest_, &PulsePlayer::RestDue) && MakeTimer(sweepDue_, &PulsePlayer::SweepDue) &&
             (contextProperties_ = Properties(pulse, {{PA_PROP_APPLICATION_NAME, "Quarvel Tonmesh"},
                                                      {PA_PROP_APPLICATION_ID, "com.quarvel.Tonmesh"},
                                                      {PA_PROP_APPLICATION_ICON_NAME, "tonmesh"},
                                                      {PA_PROP_MEDIA_ROLE, "test"}})) != nullptr &&
             (streamProperties_ = Properties(pulse, {{PA_PROP_MEDIA_NAME, "Tone"}, {PA_PROP_MEDIA_ROLE, "test"}})) !=
                 nullptr &&
             pulse.threaded_mainloop_start(mainloop_) >= 0;
  if (!started_) Release();
  return started_;
}

void PulsePlayer::Stop() {
  if (!started_) return;
  pulse_->threaded_mainloop_stop(mainloop_);
  started_ = false;
  Release();
}

// No audio thread runs: every part goes, streams and link first.
void PulsePlayer::Release() {
  CloseLink();
  for (Timer* timer : {&sweepDue_, &rest_, &switchStream_, &reconnect_, &connectTimeout_}) {
    if (timer->event != nullptr) api_->time_free(timer->event);
    timer->event = nullptr;
  }
  if (wakeEvent_ != nullptr) api_->io_free(wakeEvent_);
  wakeEvent_ = nullptr;
  for (pa_proplist** p : {&streamProperties_, &contextProperties_}) {
    if (*p != nullptr) pulse_->proplist_free(*p);
    *p = nullptr;
  }
  if (mainloop_ != nullptr) pulse_->threaded_mainloop_free(mainloop_);
  mainloop_ = nullptr;
  api_ = nullptr;
  if (wakeFd_ >= 0) close(wakeFd_);
  wakeFd_ = -1;
}

void PulsePlayer::Wake() { Signal(wakeFd_); }

void PulsePlayer::Ask(unsigned requests, bool wait) {
  if (requests & kFinish) finished_ = false;
  requests_.fetch_or(requests);
  const unsigned ticket = asked_.fetch_add(1) + 1;
  Wake();
  if (!wait) return;
  for (unsigned seen = handled_.load(); static_cast<int>(seen - ticket) < 0; seen = handled_.load()) handled_.wait(seen);
}

void PulsePlayer::Notify() { Signal(noticeFd_); }
void PulsePlayer::TakeNotice() { Drain(noticeFd_); }

// ---- the audio thread: waking and timers ------------------------------------------

void PulsePlayer::OnWakeFd(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
  Drain(fd);
  Self(self).Woken();
}

void PulsePlayer::Woken() {
  // Every stream is opened after a wake-up, so the first one decides the
  // shape of them all.
  if (!realtimeAsked_) {
    realtimeAsked_ = true;
    realtime_ = RaiseCallingThreadToRealtime();
  }
  const unsigned asked = asked_.load();
  const unsigned requests = requests_.exchange(0);
  if (requests & kClose) {
    finishing_ = false;
    CloseStreams();
    HoldNewestForNextStream();  // the stop: nothing to connect again for
    DropConnection();
    finished_.store(true, std::memory_order_release);
  } else {
    TakeNewTarget();
    if (requests & kConnect) Connect();
    if (requests & kFinish) {
      finishing_ = true;
      CloseWhenHeard();
    }
  }
  handled_.store(asked);
  handled_.notify_all();
}

bool PulsePlayer::MakeTimer(Timer& timer, void (PulsePlayer::*job)()) {
  timer.job = job;
  timer.player = this;
  timer.event = api_->time_new(api_, nullptr, OnTime, &timer);
  return timer.event != nullptr;
}

void PulsePlayer::ArmIn(Timer& timer, pa_usec_t after) {
  timeval at;
  pulse_->gettimeofday(&at);
  pulse_->timeval_add(&at, after);
  api_->time_restart(timer.event, &at);
}

void PulsePlayer::OnTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* t) {
  Timer& timer = *static_cast<Timer*>(t);
  api->time_restart(event, nullptr);
  (timer.player->*timer.job)();
}

// ---- the connection ----------------------------------------------------------------

// Starts connecting, unless a link is there or on its way. A refused or
// missing server fails inside this call, so the link is Idle again when it
// returns and the event thread can tell its caller at once.
void PulsePlayer::Connect() {
  if (link_.load() != Link::Idle) return;
  context_ = pulse_->context_new_with_proplist(api_, nullptr, contextProperties_);
  if (context_ == nullptr) return;
  pulse_->context_set_state_callback(context_, OnContextState, this);
  link_ = Link::Connecting;
  if (pulse_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return DropConnection();
  if (link_.load() == Link::Connecting) ArmIn(connectTimeout_, kConnectTimeoutUsec);
}

void PulsePlayer::DropConnection() {
  CloseLink();
  api_->time_restart(connectTimeout_.event, nullptr);
  // The server went away or never answered: keep looking while a tone is wanted.
  if (!mailbox_.Current().IsSilence()) ArmIn(reconnect_, kReconnectUsec);
}

// The streams, then the context; the sink's last rate stays known.
void PulsePlayer::CloseLink() {
  CloseStreams();
  if (context_ != nullptr) {
    pulse_->context_set_state_callback(context_, nullptr, nullptr);
    pulse_->context_set_subscribe_callback(context_, nullptr, nullptr);
    pulse_->context_disconnect(context_);
    pulse_->context_unref(context_);
    context_ = nullptr;
  }
  link_ = Link::Idle;
  sinkKnown_ = false;
  sinkIndex_ = PA_INVALID_INDEX;
  sinkName_[0] = '\0';
}

void PulsePlayer::CloseStreams() {
  for (Voice& voice : voices_) {
    voice.stream.Close();
    voice.writer.Stop();
  }
  crossing_ = false;
  sweepClock_.Clear();
}

void PulsePlayer::ConnectTimedOut() {
  if (link_.load() == Link::Connecting) DropConnection();
}

void PulsePlayer::ReconnectDue() {
  if (!mailbox_.Current().IsSilence()) Connect();  // a failure arms the next try
}

void PulsePlayer::OnContextState(pa_context*, void* self) { Self(self).ContextStateChanged(); }

void PulsePlayer::ContextStateChanged() {
  switch (pulse_->context_get_state(context_)) {
    case PA_CONTEXT_READY:
      api_->time_restart(connectTimeout_.event, nullptr);
      link_ = Link::Ready;
      // A change of the sink we play to may be a change of its rate. The
      // stream's shape depends on the server, so it waits for its name.
      pulse_->context_set_subscribe_callback(context_, OnSinkEvent, this);
      if (pa_operation* op = pulse_->context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
        pulse_->operation_unref(op);
      onPipeWire_ = true;
      return LearnSink();
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      return DropConnection();
    default:
      return;
  }
}

// ---- the sink's rate ----------------------------------------------------------------
// Which rate reaches the sound card unresampled: the rate of the sink the
// stream plays to (before there is a stream, the default sink), or on
// PipeWire its graph's, which all its sinks run at. Asked at connect, when
// the stream starts or moves, and when its sink changes; a rate other than
// the one known is told to the event thread through the notice.

// Asks the server, and then the sink the stream plays to, which rate
// reaches the sound card unresampled.
void PulsePlayer::LearnSink() {
  if (pa_operation* op = pulse_->context_get_server_info(context_, OnServerInfo, this)) return pulse_->operation_unref(op);
  SinkKnown();  // nothing to ask: the last rate known stands
}

void PulsePlayer::OnServerInfo(pa_context*, const pa_server_info* info, void* self) { Self(self).ServerInfoCame(info); }

// PipeWire's pulse server names itself "PulseAudio (on PipeWire ...)". In
// doubt, PipeWire's shape: should its lead be overtaken on PulseAudio, the
// server takes back what the change landed behind; PulseAudio's shape on
// PipeWire would leave a graph cycle longer than its lead, and nothing is
// taken back there. PipeWire runs every sink at its graph's rate,
// resampling a sink made at another (a null sink asked for 44100 Hz, say),
// and tells that rate as the server's default; PulseAudio runs each sink at
// its own.
void PulsePlayer::ServerInfoCame(const pa_server_info* info) {
  onPipeWire_ = info == nullptr || info->server_name == nullptr || std::strstr(info->server_name, "PipeWire") != nullptr;
  graphRate_ = onPipeWire_ && info != nullptr ? static_cast<std::int32_t>(info->sample_spec.rate) : 0;
  pa_operation* op = nullptr;
  if (pa_stream* stream = PlayingStream())
    op = pulse_->context_get_sink_info_by_index(context_, pulse_->stream_get_device_index(stream), OnSinkInfo, this);
  else if (info != nullptr && info->default_sink_name != nullptr)
    op = pulse_->context_get_sink_info_by_name(context_, info->default_sink_name, OnSinkInfo, this);
  if (op != nullptr) return pulse_->operation_unref(op);
  SinkKnown();  // no sink to ask: the stream goes where the server sends it, at the last rate known
}

void PulsePlayer::OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
  if (eol == 0 && info != nullptr) Self(self).SinkInfoCame(info);
}

// The sink the stream plays to, or would go to: a rate other than the one
// known tells the event thread, whose caller builds its sound again at it.
void PulsePlayer::SinkInfoCame(const pa_sink_info* info) {
  if (context_ == nullptr) return;
  // An answer about a sink the stream has left since it was asked for.
  pa_stream* stream = PlayingStream();
  if (stream != nullptr && info->index != pulse_->stream_get_device_index(stream)) return;
  // Copied, not kept: the answer is gone when this returns. A name too long
  // to copy leaves the choice to the server.
  if (stream != nullptr) {
    const std::size_t length = info->name != nullptr ? std::strlen(info->name) : sizeof sinkName_;
    if (length < sizeof sinkName_)
      std::memcpy(sinkName_, info->name, length + 1);
    else
      sinkName_[0] = '\0';
  }
  sinkIndex_ = info->index;
  const auto rate = graphRate_ != 0 ? graphRate_ : static_cast<std::int32_t>(info->sample_spec.rate);
  if (rate != rate_.load(std::memory_order_relaxed)) {
    rate_.store(rate, std::memory_order_relaxed);
    Notify();
  }
  SinkKnown();
}

void PulsePlayer::OnSinkEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
  PulsePlayer& s = Self(self);
  const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_CHANGE &&
      index == s.sinkIndex_)
    s.LearnSink();
}

void PulsePlayer::SinkKnown() {
  sinkKnown_ = true;
  CreateStreamWhenSoundFits();
}

pa_stream* PulsePlayer::PlayingStream() const { return playing_->stream.Ready() ? playing_->stream.Handle() : nullptr; }

// The sink the stream plays to, which the user may have chosen by moving it
// there; nullptr leaves the choice to the server.
const char* PulsePlayer::PlayingSink() const { return sinkName_[0] != '\0' ? sinkName_ : nullptr; }

// ---- what plays ---------------------------------------------------------------------

// A stream is made for a sound, once the rate of the sink it would go to is
// known and, while the caller follows the sink, once the sound has that rate:
// a stream at another rate would be replaced as soon as the sound built again
// at the sink's rate arrived.
void PulsePlayer::CreateStreamWhenSoundFits() {
  if (link_.load() != Link::Ready || playing_->stream.Exists() || !sinkKnown_) return;
  HoldNewestForNextStream();
  const LoopImage& sound = mailbox_.Current();
  const std::int32_t sinkRate = Rate();
  if (sound.IsSilence() || (following_.load() && sinkRate != 0 && sound.rate != sinkRate)) return;
  CreateStream();
}

void PulsePlayer::CreateStream(const char* sink) {
  HoldNewestForNextStream();
  const LoopImage& sound = mailbox_.Current();
  const std::int32_t sinkRate = Rate();
  const std::int32_t rate = !sound.IsSilence() ? sound.rate : sinkRate != 0 ? sinkRate : kFramesPerSecond;
  if (!playing_->stream.Open(context_, streamProperties_, rate, sound.IsSilence(), StreamShapeHere(), sink)) DropConnection();
}

// A corked stream at another rate than the newest sound's: nothing to fade,
// so one at the new rate takes its place at once.
void PulsePlayer::ReplaceStream() {
  CloseStreams();
  CreateStream(PlayingSink());
}

// Nothing is playing: remember the newest sound for when a stream is up, and
// let go of slots the writer no longer needs.
void PulsePlayer::HoldNewestForNextStream() {
  TakeFresh();
  playing_->writer.Hold(mailbox_.Current());
}

// The mailbox hands the slot of the sound the writer faded from back to the
// event thread, so the writer lets go of it first.
const LoopImage* PulsePlayer::TakeFresh() {
  playing_->writer.ReleaseFadedSound();
  return mailbox_.TakeFresh();
}

// A new image waits (or the event thread asked something else).
void PulsePlayer::TakeNewTarget() {
  if (!playing_->stream.Ready()) {
    HoldNewestForNextStream();
    if (!mailbox_.Current().IsSilence()) Connect();
    CreateStreamWhenSoundFits();  // the sound built again at the sink's rate, say
    return;
  }
  // Overwrite with fresh timing, so the new sound starts just ahead of what plays.
  if (!playing_->stream.AskForTiming()) OverwriteQueue();
}

void PulsePlayer::OverwriteQueue() {
  // A crossing to a stream at another rate finishes first: the old stream
  // still plays from the slot the mailbox would hand back.
  if (crossing_) return;
  Voice& voice = *playing_;
  // The old fade must be in the queue in full before its first sound is let
  // go; should the stream refuse it, it is on its way out.
  if (!voice.writer.FadeQueued()) return;
  const LoopImage* fresh = TakeFresh();
  if (fresh == nullptr) return;
  if (fresh->SameSoundAs(*voice.writer.Target())) {
    mailbox_.UndoTake();  // a stop and a play of the same sound: nothing to hear
    return;
  }
  // A sound at another rate needs a stream at that rate.
  if (!fresh->IsSilence() && fresh->rate != voice.stream.Rate()) {
    if (voice.stream.Corked()) return ReplaceStream();
    return BringInStream();
  }
  // Just past what the sink has already taken: the queue is replaced from
  // there, without asking the sink to take back what it mixed.
  // Into a sweep, further on: a sweep is computed as its queue is written,
  // which can take the head longer to reach the server than a loop's copy.
  const pa_usec_t reachLeft = voice.writer.ReachLeft() + (fresh->sweep ? kSweepChangeExtraUsec : 0);
  const std::int64_t at = voice.writer.ChangeStart(reachLeft);
  voice.writer.Change(fresh, at);
  PublishSweepClock();
  if (voice.writer.Owes()) ArmIn(sweepDue_, 0);
  if (fresh->IsSilence()) {
    // A stop corks the stream after a second of silence.
    silentSince_ = at + voice.writer.FadeFrames();
    const std::int32_t rate = voice.stream.Rate();
    ArmIn(rest_, UsecOf(AtRate(kCorkAfterSilentFrames, rate), rate));
  } else {
    silentSince_ = -1;
    if (voice.stream.Corked()) SetCorked(false);
  }
}

void PulsePlayer::SetCorked(bool corked) {
  playing_->stream.SetCorked(corked);
  playing_->writer.NoteRefill();
}

// The crossing to a stream at the newest sound's rate, on the sink the old
// one plays to: the new stream starts silent, and once it runs at the sink
// and both streams' timing is fresh, the old fades out and the new fades in
// at the same moment of the sink's, each just past what the sink has taken
// from it. The old stream closes once its fade has been heard.
void PulsePlayer::BringInStream() {
  crossing_ = true;
  crossfaded_ = false;
  if (!incoming_->stream.Open(context_, streamProperties_, mailbox_.Current().rate, false, StreamShapeHere(),
                              PlayingSink()))
    DropConnection();
}

void PulsePlayer::AskBothForTiming() {
  playingTimed_ = incomingTimed_ = false;
  if (!playing_->stream.AskForTiming() || !incoming_->stream.AskForTiming()) ArmIn(switchStream_, kRetryUsec);
}

void PulsePlayer::CrossfadeWhenTimed() {
  if (crossfaded_ || !playingTimed_ || !incomingTimed_) return;
  if (!incoming_->stream.Running()) return ArmIn(switchStream_, kRunningPollUsec);
  // Both count the same past the read index, so that the fades meet. The old
  // stream is not at the sink's rate: the server resamples it and takes from
  // its queue in blocks of the resampler's, which can run past the sink's
  // reach, so a short reach leaves the whole of it and 20 ms more.
  const pa_usec_t reach = std::max(playing_->writer.SinkReach(), incoming_->writer.SinkReach());
  const pa_usec_t past = reach > 0 ? reach + UsecOf(kPulseAudio.rewriteAheadFrames, kFramesPerSecond) : 0;
  const std::int64_t atOld = playing_->writer.ChangeStart(past);
  const std::int64_t atNew = incoming_->writer.ChangeStart(past);
  incoming_->writer.Change(&mailbox_.Current(), atNew);
  playing_->writer.Change(nullptr, atOld);
  crossfaded_ = true;
  PublishSweepClock();
  if (incoming_->writer.Owes()) ArmIn(sweepDue_, 0);
  silentSince_ = atOld + playing_->writer.FadeFrames();
  const std::int32_t rate = playing_->stream.Rate();
  ArmIn(switchStream_, UsecOf(AtRate(playing_->stream.Shape().rewriteAheadFrames, rate) +
                                  playing_->writer.FadeFrames(), rate));
}

// The old stream's fade has been heard: the new one plays on alone.
void PulsePlayer::FinishCrossing() {
  playing_->stream.Close();
  playing_->writer.Stop();
  std::swap(playing_, incoming_);
  crossing_ = false;
  silentSince_ = -1;
  LearnSink();      // the sink the new stream plays to
  TakeNewTarget();  // a sound that came meanwhile
}

void PulsePlayer::SwitchDue() {
  if (!crossing_) return;
  if (!crossfaded_) return AskBothForTiming();
  if (SilencePlayedFor(0, switchStream_)) FinishCrossing();
}

// A second of silence has played: the stream rests corked. Or the end of
// the program waits for its fade to be heard.
void PulsePlayer::RestDue() {
  if (finishing_) return CloseWhenHeard();
  const std::int64_t second = AtRate(kCorkAfterSilentFrames, playing_->stream.Rate());
  if (!crossing_ && SilencePlayedFor(second, rest_)) SetCorked(true);
}

// A sweep's queue, a piece each turn of the loop, each sent before the next
// is rendered; and, until the sink takes from the stream, its timing again.
void PulsePlayer::SweepDue() {
  bool owed = false;
  for (Voice& voice : voices_)
    if (voice.stream.Ready()) owed = voice.writer.WriteOwed() || owed;
  if (owed) ArmIn(sweepDue_, 0);
  if (!sweepUntimed_) return;
  sweepUntimed_ = false;
  Voice& voice = crossing_ && crossfaded_ ? *incoming_ : *playing_;
  if (voice.stream.Ready()) voice.stream.AskForTiming();
}

// When the sweep's frame 0 played, or will, on the steady clock: from the
// frame the sink was playing when the server last told its timing, and the
// stream position of the sweep's frame 0.
void PulsePlayer::PublishSweepClock() {
  Voice& voice = crossing_ && crossfaded_ ? *incoming_ : *playing_;
  const std::int64_t start = voice.writer.SweepStart();
  sweepUntimed_ = false;
  if (start < 0 || !voice.stream.Ready()) return sweepClock_.Clear();
  std::int64_t playing = 0;
  pa_usec_t age = 0;
  if (!voice.stream.PlayingWhenTimed(playing, age)) {
    // Asked again shortly: till then the clock says nothing has played.
    sweepClock_.Clear();
    sweepUntimed_ = true;
    return ArmIn(sweepDue_, kRunningPollUsec);
  }
  const std::int32_t rate = voice.stream.Rate();
  const std::int64_t frames = start - playing;  // whole seconds first, so that no product overflows
  const auto ahead = std::chrono::nanoseconds(frames / rate * 1'000'000'000 + frames % rate * 1'000'000'000 / rate);
  sweepClock_.Publish(std::chrono::steady_clock::now() - std::chrono::microseconds(age) + ahead, rate);
}

// Whether the sink has played `frames` of the silence; if not, `retry` is
// armed for when it will have.
bool PulsePlayer::SilencePlayedFor(std::int64_t frames, Timer& retry) {
  const PlaybackStream& stream = playing_->stream;
  if (!stream.Ready() || stream.Corked() || silentSince_ < 0) return false;
  std::int64_t played = 0;
  if (!stream.Played(played)) {
    ArmIn(retry, kRetryUsec);
    return false;
  }
  const std::int64_t left = silentSince_ + frames - played;
  if (left > 0) ArmIn(retry, UsecOf(left, stream.Rate()) + PA_USEC_PER_MSEC);
  return left <= 0;
}

// The stop has been taken and the sink has played up to where silence
// began, or nothing can be heard from us.
bool PulsePlayer::SilenceHeard() {
  if (mailbox_.FreshWaiting() || crossing_) return false;
  const PlaybackStream& stream = playing_->stream;
  if (!stream.Ready() || stream.Corked()) return true;
  return SilencePlayedFor(0, rest_);
}

// The end of the program: once its fade has been heard, nothing is left on the server.
void PulsePlayer::CloseWhenHeard() {
  if (!finishing_ || !SilenceHeard()) return;
  finishing_ = false;
  DropConnection();
  finished_.store(true, std::memory_order_release);
}

// ---- a stream's events --------------------------------------------------------------

void PulsePlayer::OnStreamState(pa_stream* s, void* v) {
  Voice& voice = *static_cast<Voice*>(v);
  PulsePlayer& player = *voice.player;
  switch (player.pulse_->stream_get_state(s)) {
    case PA_STREAM_READY:
      return player.StreamReady(voice);
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      return player.DropConnection();
    default:
      return;
  }
}

void PulsePlayer::StreamReady(Voice& voice) {
  if (crossing_ && &voice == incoming_) {
    incoming_->writer.Begin(Silence());  // until the crossfade reaches it
    return AskBothForTiming();
  }
  const LoopImage& sound = mailbox_.Current();
  // A sound at another rate came while the stream connected.
  if (!sound.IsSilence() && sound.rate != voice.stream.Rate()) return ReplaceStream();
  voice.writer.Begin(sound);
  silentSince_ = sound.IsSilence() ? 0 : -1;
  PublishSweepClock();
  // The server may have sent the stream elsewhere than its default sink.
  LearnSink();
  CloseWhenHeard();
}

void PulsePlayer::OnStreamMoved(pa_stream*, void* v) {
  Voice& voice = *static_cast<Voice*>(v);
  if (&voice == voice.player->playing_) voice.player->LearnSink();
}

void PulsePlayer::OnWritable(pa_stream*, std::size_t bytes, void* v) {
  Voice& voice = *static_cast<Voice*>(v);
  voice.player->Refill(voice, bytes);
}

void PulsePlayer::Refill(Voice& voice, std::size_t bytes) {
  voice.writer.Refill(bytes);
  if (voice.writer.Owes()) ArmIn(sweepDue_, 0);
  // While a sweep plays, each refill asks where the sink is, to keep the
  // sweep's clock on the sink's.
  if (!crossing_ && voice.writer.SweepStart() >= 0) voice.stream.AskForTiming();
}

void PulsePlayer::OnUnderflow(pa_stream*, void* v) {
  static_cast<Voice*>(v)->player->underruns_.fetch_add(1, std::memory_order_relaxed);
}

void PulsePlayer::OnTiming(pa_stream*, void* v) {
  Voice& voice = *static_cast<Voice*>(v);
  voice.player->TimingCame(voice);
}

void PulsePlayer::TimingCame(Voice& voice) {
  voice.writer.Resume();
  if (voice.writer.Owes()) ArmIn(sweepDue_, 0);
  PublishSweepClock();
  if (!crossing_) {
    OverwriteQueue();
    return CloseWhenHeard();
  }
  (&voice == playing_ ? playingTimed_ : incomingTimed_) = true;
  CrossfadeWhenTimed();
}

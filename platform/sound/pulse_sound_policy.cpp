#include "platform/sound/pulse_sound_service.h"

#include <chrono>
#include <utility>

#include "platform/sound/stream_shape.h"

// The audio thread's half of the sound service: the policy that decides what
// plays, when a stream is made, crossed over to one at another rate, or
// corked at rest. Everything here runs with the mainloop lock held.

namespace {
constexpr pa_usec_t kRetryUsec = 500 * PA_USEC_PER_MSEC;  // when the server's clock could not be read
// While a stream that takes over has not started to run at the sink.
constexpr pa_usec_t kRunningPollUsec = 2 * PA_USEC_PER_MSEC;

PulseSoundService& Self(void* p) { return *static_cast<PulseSoundService*>(p); }
}  // namespace

void PulseSoundService::DropConnection() {
  CloseStream();
  watch_.Forget();
  connection_.Close();
}

void PulseSoundService::CloseStream() {
  for (Voice& voice : voices_) {
    voice.stream.Close();
    voice.writer.Stop();
  }
  crossing_ = false;
  sweepClock_.Clear();
}

PulseSoundService::Voice& PulseSoundService::VoiceOf(const PlaybackStream& stream) {
  return &stream == &incoming_->stream ? *incoming_ : *playing_;
}

void PulseSoundService::OnLinkReady(pa_context* context) {
  // The stream's shape depends on the server, so it waits for its name, and
  // its rate on the sink's.
  watch_.Watch(context);
  watch_.Learn();
}

pa_stream* PulseSoundService::PlayingStream() {
  return playing_->stream.Ready() ? playing_->stream.Handle() : nullptr;
}

// A stream is made for a sound, once the rate of the sink it would go to is
// known and, while the caller follows the sink, once the sound has that rate:
// a stream at another rate would be replaced as soon as the sound built again
// at the sink's rate arrived.
void PulseSoundService::CreateStreamWhenSoundFits() {
  if (connection_.State() != PulseConnection::Link::Ready || playing_->stream.Exists() || !watch_.Known()) return;
  HoldNewestForNextStream();
  const LoopImage& sound = mailbox_.Current();
  const std::int32_t sinkRate = watch_.Rate();
  if (sound.IsSilence() || (following_.load() && sinkRate != 0 && sound.rate != sinkRate)) return;
  CreateStream();
}

void PulseSoundService::CreateStream(const char* sink) {
  HoldNewestForNextStream();
  const LoopImage& sound = mailbox_.Current();
  const std::int32_t sinkRate = watch_.Rate();
  const std::int32_t rate = !sound.IsSilence() ? sound.rate : sinkRate != 0 ? sinkRate : kFramesPerSecond;
  if (!playing_->stream.Open(connection_.Context(), rate, sound.IsSilence(), watch_.OnPipeWire(), sink)) DropConnection();
}

void PulseSoundService::SetCorked(bool corked) {
  playing_->stream.SetCorked(corked);
  playing_->writer.NoteRefill();
}

// Nothing is playing: remember the newest sound for when a stream is up, and
// let go of slots the writer no longer needs.
void PulseSoundService::HoldNewestForNextStream() {
  TakeFresh();
  playing_->writer.Hold(mailbox_.Current());
}

// The sink the stream plays to, which the user may have chosen by moving it
// there; nullptr leaves the choice to the server.
const char* PulseSoundService::PlayingSink() const { return watch_.SinkName()[0] != '\0' ? watch_.SinkName() : nullptr; }

// A corked stream at another rate than the newest sound's: nothing to fade,
// so one at the new rate takes its place at once.
void PulseSoundService::ReplaceStream() {
  CloseStream();
  CreateStream(PlayingSink());
}

// The mailbox hands the slot of the sound the writer faded from back to the
// event thread, so the writer lets go of it first.
const LoopImage* PulseSoundService::TakeFresh() {
  playing_->writer.ReleaseFadedSound();
  return mailbox_.TakeFresh();
}

void PulseSoundService::TakeNewTarget() {
  if (!playing_->stream.Ready()) {
    HoldNewestForNextStream();
    if (!mailbox_.Current().IsSilence()) connection_.Connect();
    CreateStreamWhenSoundFits();  // the sound built again at the sink's rate, say
    return;
  }
  // Overwrite with fresh timing, so the new sound starts just ahead of what plays.
  if (!playing_->stream.AskForTiming()) OverwriteQueue();
}

void PulseSoundService::OverwriteQueue() {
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
  const std::int64_t at = voice.writer.ChangeStart();
  voice.writer.Change(fresh, at);
  PublishSweepClock();
  if (voice.writer.Owes()) sweepDue_.ArmIn(0);
  if (fresh->IsSilence()) {
    // A stop corks the stream after a second of silence.
    silentSince_ = at + voice.writer.FadeFrames();
    const std::int32_t rate = voice.stream.Rate();
    cork_.ArmIn(UsecOf(AtRate(kCorkAfterSilentFrames, rate), rate));
  } else {
    silentSince_ = -1;
    if (voice.stream.Corked()) SetCorked(false);
  }
}

// The crossing to a stream at the newest sound's rate, on the sink the old
// one plays to: the new stream starts silent, and once it runs at the sink
// and both streams' timing is fresh, the old fades out and the new fades in
// at the same moment of the sink's, each just past what the sink has taken
// from it. The old stream closes once its fade has been heard.
void PulseSoundService::BringInStream() {
  crossing_ = true;
  crossfaded_ = false;
  if (!incoming_->stream.Open(connection_.Context(), mailbox_.Current().rate, false, watch_.OnPipeWire(), PlayingSink()))
    DropConnection();
}

void PulseSoundService::AskBothForTiming() {
  playingTimed_ = incomingTimed_ = false;
  if (!playing_->stream.AskForTiming() || !incoming_->stream.AskForTiming()) switchStream_.ArmIn(kRetryUsec);
}

void PulseSoundService::CrossfadeWhenTimed() {
  if (crossfaded_ || !playingTimed_ || !incomingTimed_) return;
  if (!incoming_->stream.Running()) return switchStream_.ArmIn(kRunningPollUsec);
  const std::int64_t atOld = playing_->writer.ChangeStart();
  const std::int64_t atNew = incoming_->writer.ChangeStart();
  incoming_->writer.Change(&mailbox_.Current(), atNew);
  playing_->writer.Change(nullptr, atOld);
  crossfaded_ = true;
  PublishSweepClock();
  if (incoming_->writer.Owes()) sweepDue_.ArmIn(0);
  silentSince_ = atOld + playing_->writer.FadeFrames();
  const std::int32_t rate = playing_->stream.Rate();
  switchStream_.ArmIn(UsecOf(AtRate(ShapeFor(playing_->stream.OnPipeWire()).rewriteAheadFrames, rate) +
                                 playing_->writer.FadeFrames(), rate));
}

// The old stream's fade has been heard: the new one plays on alone.
void PulseSoundService::FinishCrossing() {
  playing_->stream.Close();
  playing_->writer.Stop();
  std::swap(playing_, incoming_);
  crossing_ = false;
  silentSince_ = -1;
  watch_.Learn();  // the sink the new stream plays to
  TakeNewTarget();  // a sound that came meanwhile
}

// Whether the sink has played `frames` of the silence; if not, `retry` is
// armed for when it will have.
bool PulseSoundService::SilencePlayedFor(std::int64_t frames, LoopTimer& retry) {
  const PlaybackStream& stream = playing_->stream;
  if (!stream.Ready() || stream.Corked() || silentSince_ < 0) return false;
  std::int64_t played = 0;
  if (!stream.Played(played)) {
    retry.ArmIn(kRetryUsec);
    return false;
  }
  const std::int64_t left = silentSince_ + frames - played;
  if (left > 0) retry.ArmIn(UsecOf(left, stream.Rate()) + PA_USEC_PER_MSEC);
  return left <= 0;
}

void PulseSoundService::OnStreamReady(PlaybackStream& stream) {
  if (crossing_ && &stream == &incoming_->stream) {
    incoming_->writer.Begin(Silence());  // until the crossfade reaches it
    return AskBothForTiming();
  }
  const LoopImage& sound = mailbox_.Current();
  // A sound at another rate came while the stream connected.
  if (!sound.IsSilence() && sound.rate != stream.Rate()) return ReplaceStream();
  playing_->writer.Begin(sound);
  silentSince_ = sound.IsSilence() ? 0 : -1;
  PublishSweepClock();
  // The server may have sent the stream elsewhere than its default sink.
  watch_.Learn();
}

void PulseSoundService::OnStreamMoved(PlaybackStream& stream) {
  if (&stream == &playing_->stream) watch_.Learn();
}

void PulseSoundService::OnWritable(PlaybackStream& stream, std::size_t bytes) {
  Voice& voice = VoiceOf(stream);
  voice.writer.Refill(bytes);
  if (voice.writer.Owes()) sweepDue_.ArmIn(0);
  // While a sweep plays, each refill asks where the sink is, to keep the
  // sweep's clock on the sink's.
  if (!crossing_ && voice.writer.SweepStart() >= 0) voice.stream.AskForTiming();
}

void PulseSoundService::OnTiming(PlaybackStream& stream) {
  Voice& voice = VoiceOf(stream);
  voice.writer.Resume();
  if (voice.writer.Owes()) sweepDue_.ArmIn(0);
  PublishSweepClock();
  if (!crossing_) return OverwriteQueue();
  (&voice == playing_ ? playingTimed_ : incomingTimed_) = true;
  CrossfadeWhenTimed();
}

void PulseSoundService::OnWake(void* self) { Self(self).TakeNewTarget(); }

void PulseSoundService::OnSwitchDue(void* self) {
  PulseSoundService& s = Self(self);
  if (!s.crossing_) return;
  if (!s.crossfaded_) return s.AskBothForTiming();
  if (s.SilencePlayedFor(0, s.switchStream_)) s.FinishCrossing();
}

// A sweep's queue, a piece each turn of the loop, each sent before the next
// is rendered; and, until the sink takes from the stream, its timing again.
void PulseSoundService::OnSweepDue(void* self) {
  PulseSoundService& s = Self(self);
  bool owed = false;
  for (Voice& voice : s.voices_)
    if (voice.stream.Ready()) owed = voice.writer.WriteOwed() || owed;
  if (owed) s.sweepDue_.ArmIn(0);
  if (!s.sweepUntimed_) return;
  s.sweepUntimed_ = false;
  Voice& voice = s.crossing_ && s.crossfaded_ ? *s.incoming_ : *s.playing_;
  if (voice.stream.Ready()) voice.stream.AskForTiming();
}

void PulseSoundService::OnCorkDue(void* self) {
  PulseSoundService& s = Self(self);
  const std::int64_t second = AtRate(kCorkAfterSilentFrames, s.playing_->stream.Rate());
  if (!s.crossing_ && s.SilencePlayedFor(second, s.cork_)) s.SetCorked(true);
}

// When the sweep's frame 0 played, or will, on the steady clock: from the
// frame the sink was playing when the server last told its timing, and the
// stream position of the sweep's frame 0.
void PulseSoundService::PublishSweepClock() {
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
    return sweepDue_.ArmIn(kRunningPollUsec);
  }
  const std::int32_t rate = voice.stream.Rate();
  const std::int64_t frames = start - playing;  // whole seconds first, so that no product overflows
  const auto ahead = std::chrono::nanoseconds(frames / rate * 1'000'000'000 + frames % rate * 1'000'000'000 / rate);
  sweepClock_.Publish(std::chrono::steady_clock::now() - std::chrono::microseconds(age) + ahead, rate);
}

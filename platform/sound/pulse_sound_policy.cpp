#include "platform/sound/pulse_sound_service.h"

#include "platform/sound/stream_shape.h"

// The audio thread's half of the sound service: the policy that decides what
// plays, when a stream is made, replaced for another rate, or corked at rest.
// Everything here runs with the mainloop lock held.

namespace {
constexpr pa_usec_t kSettleUsec = 1 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kRetryUsec = 500 * PA_USEC_PER_MSEC;  // when the server's clock could not be read

PulseSoundService& Self(void* p) { return *static_cast<PulseSoundService*>(p); }
}  // namespace

void PulseSoundService::DropConnection() {
  CloseStream();
  watch_.Forget();
  connection_.Close();
}

void PulseSoundService::CloseStream() {
  stream_.Close();
  writer_.Stop();
  switching_ = false;
}

void PulseSoundService::OnLinkReady(pa_context* context) {
  // The stream's shape depends on the server, so it waits for its name, and
  // its rate on the sink's.
  watch_.Watch(context);
  watch_.Learn();
}

pa_stream* PulseSoundService::PlayingStream() { return stream_.Ready() ? stream_.Handle() : nullptr; }

// A stream is made for a sound, once the rate of the sink it would go to is
// known and, while the caller follows the sink, once the sound has that rate:
// a stream at another rate would be replaced as soon as the sound built again
// at the sink's rate arrived.
void PulseSoundService::CreateStreamWhenSoundFits() {
  if (connection_.State() != PulseConnection::Link::Ready || stream_.Exists() || !watch_.Known()) return;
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
  if (!stream_.Open(connection_.Context(), rate, sound.IsSilence(), watch_.OnPipeWire(), sink)) DropConnection();
}

void PulseSoundService::SetCorked(bool corked) {
  stream_.SetCorked(corked);
  writer_.NoteRefill();
}

// Nothing is playing: remember the newest sound for when a stream is up, and
// let go of slots the writer no longer needs.
void PulseSoundService::HoldNewestForNextStream() {
  TakeFresh();
  writer_.Hold(mailbox_.Current());
}

// A sound at another rate than the stream's: this stream has faded out, and
// one at the new rate takes its place, fading in the newest sound.
// The new stream goes to the sink the old one played to, which the user may
// have chosen by moving it there.
void PulseSoundService::ReplaceStream() {
  CloseStream();
  CreateStream(watch_.SinkName()[0] != '\0' ? watch_.SinkName() : nullptr);
}

// The mailbox hands the slot of the sound the writer faded from back to the
// event thread, so the writer lets go of it first.
const LoopImage* PulseSoundService::TakeFresh() {
  writer_.ReleaseFadedSound();
  return mailbox_.TakeFresh();
}

void PulseSoundService::TakeNewTarget() {
  if (!stream_.Ready()) {
    HoldNewestForNextStream();
    if (!mailbox_.Current().IsSilence()) connection_.Connect();
    CreateStreamWhenSoundFits();  // the sound built again at the sink's rate, say
    return;
  }
  // Overwrite with fresh timing, so the new sound starts just ahead of what plays.
  if (!stream_.AskForTiming()) OverwriteQueue();
}

void PulseSoundService::OverwriteQueue() {
  // The old fade must be in the queue in full before its first sound is let
  // go; should the stream refuse it, it is on its way out.
  if (!writer_.FadeQueued()) return;
  const LoopImage* fresh = TakeFresh();
  if (fresh == nullptr) return;
  if (fresh->SameSoundAs(*writer_.Target())) {
    mailbox_.UndoTake();  // a stop and a play of the same sound: nothing to hear
    return;
  }
  // A sound at another rate needs a stream at that rate. A corked stream has
  // nothing to fade; a playing one fades out first, and is replaced once the
  // sink has played the fade.
  switching_ = !fresh->IsSilence() && fresh->rate != stream_.Rate();
  if (switching_ && stream_.Corked()) return ReplaceStream();
  // Just past what the sink has already taken: the queue is replaced from
  // there, without asking the sink to take back what it mixed.
  const std::int64_t at = writer_.ChangeStart();
  writer_.Change(switching_ ? nullptr : fresh, at);

  const std::int32_t rate = stream_.Rate();
  if (fresh->IsSilence() || switching_) {
    silentSince_ = at + writer_.FadeFrames();
    // A switch waits only until the fade is heard; a stop corks the stream
    // after a second of silence.
    if (switching_)
      switchStream_.ArmIn(UsecOf(AtRate(ShapeFor(stream_.OnPipeWire()).rewriteAheadFrames, rate) + writer_.FadeFrames(), rate));
    else
      cork_.ArmIn(UsecOf(AtRate(kCorkAfterSilentFrames, rate), rate));
  } else {
    silentSince_ = -1;
    if (stream_.Corked()) SetCorked(false);
  }
}

// Whether the sink has played `frames` of the silence; if not, `retry` is
// armed for when it will have.
bool PulseSoundService::SilencePlayedFor(std::int64_t frames, LoopTimer& retry) {
  if (!stream_.Ready() || stream_.Corked() || silentSince_ < 0) return false;
  std::int64_t played = 0;
  if (!stream_.Played(played)) {
    retry.ArmIn(kRetryUsec);
    return false;
  }
  const std::int64_t left = silentSince_ + frames - played;
  if (left > 0) retry.ArmIn(UsecOf(left, stream_.Rate()) + PA_USEC_PER_MSEC);
  return left <= 0;
}

void PulseSoundService::OnStreamReady() {
  const LoopImage& sound = mailbox_.Current();
  // A sound at another rate came while the stream connected.
  if (!sound.IsSilence() && sound.rate != stream_.Rate()) return ReplaceStream();
  writer_.Begin(sound);
  silentSince_ = sound.IsSilence() ? 0 : -1;
  // The server may have sent the stream elsewhere than its default sink.
  watch_.Learn();
}

void PulseSoundService::OnTiming() {
  writer_.Resume();
  OverwriteQueue();
}

void PulseSoundService::OnWake(void* self) { Self(self).settle_.ArmIn(kSettleUsec); }
void PulseSoundService::OnSettled(void* self) { Self(self).TakeNewTarget(); }

void PulseSoundService::OnSwitchDue(void* self) {
  PulseSoundService& s = Self(self);
  if (s.switching_ && s.SilencePlayedFor(0, s.switchStream_)) s.ReplaceStream();
}

void PulseSoundService::OnCorkDue(void* self) {
  PulseSoundService& s = Self(self);
  const std::int64_t second = AtRate(kCorkAfterSilentFrames, s.stream_.Rate());
  if (!s.switching_ && s.SilencePlayedFor(second, s.cork_)) s.SetCorked(true);
}

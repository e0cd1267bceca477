#include "platform/sound/pulse_sound_service.h"

#include <chrono>
#include <thread>

#include "platform/sound/pulse_library.h"

// The event thread's half of the sound service: its calls, and making and
// freeing the parts. What the audio thread decides is in
// pulse_sound_policy.cpp.

namespace {
// The end of the program waits no longer than this for its fade to be heard.
constexpr auto kFinishWait = std::chrono::milliseconds(250);
constexpr auto kFinishPoll = std::chrono::milliseconds(2);
}  // namespace

PulseSoundService::PulseSoundService() : PulseSoundService(Pulse) {}

PulseSoundService::PulseSoundService(const PulseLibrary* (*openLibrary)()) : openLibrary_(openLibrary) {}

PulseSoundService::~PulseSoundService() {
  if (!threadStarted_) return;
  // Our events go with the connection while the lock is held, so none of
  // our callbacks can run between the unlock and the thread's end.
  loop_.Lock();
  DropConnection();
  sweepDue_.Free();
  cork_.Free();
  switchStream_.Free();
  connection_.Free();
  loop_.FreeWake();
  loop_.Unlock();
  loop_.Stop();
}

void PulseSoundService::LearnSinkRate() noexcept {
  if (!threadStarted_) StartThread();
  if (!threadStarted_ || connection_.State() != PulseConnection::Link::Idle) return;
  loop_.Lock();
  connection_.Connect();
  loop_.Unlock();
}

void PulseSoundService::FollowSinkRate(void (*replay)()) noexcept {
  replay_ = replay;
  following_ = replay != nullptr;
}

void PulseSoundService::TakeNotices() noexcept {
  watch_.TakeNotice();
  PublishPendingStop();
  const std::int32_t rate = watch_.Rate();
  if (rate == noticedRate_) return;
  noticedRate_ = rate;
  if (replay_ != nullptr) replay_();
}

// A stop waits for the event loop's next turn: a play in the same turn (the
// engine's StopSound and PlayTone for a change) replaces it, so the change
// fades from the old sound into the new however long the new one took to
// build, and only a stop nothing follows fades to silence.
std::int32_t PulseSoundService::PlaySound(const void* sound, std::uint32_t flags) noexcept {
  if (sound == nullptr) {
    if (!threadStarted_) return 0;
    stopPending_ = true;
    watch_.Notify();
    return 1;
  }
  stopPending_ = false;
  LoopImage& slot = mailbox_.WriterSlot();
  const bool playable = (flags & SND_MEMORY) && (flags & SND_LOOP) && ReadLoopImage(sound, slot);
  if (!playable) slot.MakeSilence();  // an image we cannot play: silence
  return HandOver(playable);
}

std::int32_t PulseSoundService::PlaySweep(const SweepWave& sweep) noexcept {
  stopPending_ = false;
  mailbox_.WriterSlot().MakeSweep(sweep);
  return HandOver(true);
}

std::int64_t PulseSoundService::SweepFramesPlayed() const noexcept {
  return sweepClock_.FramesPlayed(std::chrono::steady_clock::now());
}

// Publishes the writer's slot to the audio thread, starting it and the
// connection when the sound is one to play.
std::int32_t PulseSoundService::HandOver(bool playable) {
  if (!threadStarted_) {
    if (!playable) return 0;
    StartThread();
    if (!threadStarted_) return 0;
  }
  mailbox_.Publish();
  loop_.Wake();
  if (!playable) return 0;

  if (connection_.State() == PulseConnection::Link::Idle) {
    loop_.Lock();
    connection_.Connect();
    loop_.Unlock();
  }
  return connection_.State() == PulseConnection::Link::Idle ? 0 : 1;
}

void PulseSoundService::PublishPendingStop() {
  if (!stopPending_) return;
  stopPending_ = false;
  mailbox_.WriterSlot().MakeSilence();
  mailbox_.Publish();
  loop_.Wake();
}

void PulseSoundService::Finish() noexcept {
  if (!threadStarted_) return;
  stopPending_ = true;
  PublishPendingStop();
  const auto deadline = std::chrono::steady_clock::now() + kFinishWait;
  for (;;) {
    loop_.Lock();
    const bool heard = SilenceHeardLocked();
    if (heard || std::chrono::steady_clock::now() >= deadline) {
      DropConnection();
      loop_.Unlock();
      return;
    }
    loop_.Unlock();
    std::this_thread::sleep_for(kFinishPoll);
  }
}

bool PulseSoundService::SilenceHeardLocked() {
  if (mailbox_.FreshWaiting() || crossing_) return false;
  const PlaybackStream& stream = playing_->stream;
  if (!stream.Ready() || stream.Corked()) return true;
  if (silentSince_ < 0) return false;
  std::int64_t played = 0;
  return stream.Played(played) && played >= silentSince_;
}

void PulseSoundService::StartThread() {
  pulse_ = openLibrary_();  // the first tone opens libpulse; without it all stays silent
  if (pulse_ == nullptr) return;
  // A failure leaves nothing behind, so the next tone tries again afresh.
  if (!MakeParts()) return Release();
  threadStarted_ = true;
}

bool PulseSoundService::MakeParts() {
  const PulseLibrary& pulse = *pulse_;
  watch_.Attach(pulse, *this);
  for (Voice& voice : voices_) voice.writer.Attach(pulse);
  if (!loop_.Make(pulse, OnWake, this)) return false;
  pa_mainloop_api* api = loop_.Api();
  if (!connection_.MakeTimers(pulse, api, *this) || !switchStream_.Make(pulse, api, OnSwitchDue, this) ||
      !cork_.Make(pulse, api, OnCorkDue, this) || !sweepDue_.Make(pulse, api, OnSweepDue, this) ||
      !connection_.MakeProperties() ||
      !voices_[0].stream.MakeProperties(pulse, *this))
    return false;
  voices_[1].stream.ShareProperties(voices_[0].stream, *this);
  return loop_.Start();
}

void PulseSoundService::Release() {
  voices_[1].stream.Free();
  voices_[0].stream.Free();
  sweepDue_.Free();
  cork_.Free();
  switchStream_.Free();
  connection_.Free();
  loop_.Free();
  pulse_ = nullptr;
  threadStarted_ = false;
}

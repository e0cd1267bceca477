#include "platform/sound/pulse_sound_service.h"

#include <chrono>
#include <thread>

#include "platform/sound/pulse_library.h"

namespace {
// The end of the program waits no longer than this for its fade to be heard.
constexpr auto kFinishWait = std::chrono::milliseconds(250);
constexpr auto kFinishPoll = std::chrono::milliseconds(2);
constexpr auto kRatePoll = std::chrono::milliseconds(1);
}  // namespace

PulseSoundService::PulseSoundService() : PulseSoundService(Pulse) {}

PulseSoundService::PulseSoundService(const PulseLibrary* (*openLibrary)()) : openLibrary_(openLibrary) {}

// The first tone opens libpulse; without it all stays silent. A start that
// fails leaves nothing behind, so the next tone tries again afresh.
bool PulseSoundService::Started() {
  if (player_.Started()) return true;
  const PulseLibrary* pulse = openLibrary_();
  return pulse != nullptr && player_.Start(*pulse);
}

void PulseSoundService::LearnSinkRate() noexcept {
  if (Started() && player_.State() == PulsePlayer::Link::Idle) player_.Ask(PulsePlayer::kConnect, false);
}

bool PulseSoundService::AwaitSinkRate(std::chrono::milliseconds bound) noexcept {
  if (!Started()) return false;
  if (player_.State() == PulsePlayer::Link::Idle) player_.Ask(PulsePlayer::kConnect, true);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (player_.Rate() == 0 && player_.State() != PulsePlayer::Link::Idle &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kRatePoll);
  return player_.Rate() != 0;
}

void PulseSoundService::FollowSinkRate(void (*replay)()) noexcept {
  replay_ = replay;
  player_.FollowSinkRate(replay != nullptr);
}

void PulseSoundService::TakeNotices() noexcept {
  player_.TakeNotice();
  PublishPendingStop();
  const std::int32_t rate = player_.Rate();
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
    if (!player_.Started()) return 0;
    stopPending_ = true;
    player_.Notify();
    return 1;
  }
  stopPending_ = false;
  LoopImage& slot = player_.Mailbox().WriterSlot();
  const bool playable = (flags & SND_MEMORY) && (flags & SND_LOOP) && ReadLoopImage(sound, slot);
  if (!playable) slot.MakeSilence();  // an image we cannot play: silence
  return HandOver(playable);
}

std::int32_t PulseSoundService::PlaySweep(const SweepWave& sweep) noexcept {
  stopPending_ = false;
  player_.Mailbox().WriterSlot().MakeSweep(sweep);
  return HandOver(true);
}

// Publishes the writer's slot to the audio thread, starting it and the
// connection when the sound is one to play.
std::int32_t PulseSoundService::HandOver(bool playable) {
  if (!player_.Started() && (!playable || !Started())) return 0;
  player_.Mailbox().Publish();
  if (!playable) {
    player_.Wake();
    return 0;
  }
  // Not connected: the audio thread starts connecting, and a refused or
  // missing server has failed by the time it answers.
  if (player_.State() != PulsePlayer::Link::Idle) {
    player_.Wake();
    return 1;
  }
  player_.Ask(PulsePlayer::kConnect, true);
  return player_.State() == PulsePlayer::Link::Idle ? 0 : 1;
}

void PulseSoundService::PublishPendingStop() {
  if (!stopPending_) return;
  stopPending_ = false;
  player_.Mailbox().WriterSlot().MakeSilence();
  player_.Mailbox().Publish();
  player_.Wake();
}

void PulseSoundService::Finish() noexcept {
  if (!player_.Started()) return;
  stopPending_ = false;
  player_.Mailbox().WriterSlot().MakeSilence();
  player_.Mailbox().Publish();
  player_.Ask(PulsePlayer::kFinish, false);
  const auto deadline = std::chrono::steady_clock::now() + kFinishWait;
  while (!player_.Finished()) {
    if (std::chrono::steady_clock::now() >= deadline) return player_.Ask(PulsePlayer::kClose, true);
    std::this_thread::sleep_for(kFinishPoll);
  }
}

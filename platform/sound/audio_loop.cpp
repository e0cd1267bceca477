/*
 * Builds the audio thread from libpulse's threaded mainloop, with an eventfd the loop watches as
 * the event thread's wake-up and one-shot timers on the loop's API. Make must succeed before
 * Start. Free stops the thread first, then releases the wake-up, the mainloop and the eventfd,
 * each only if it exists, so it also undoes a partial Make.
 */
#include "platform/sound/audio_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/sound/pulse_library.h"

bool AudioLoop::Make(const PulseLibrary& pulse, Job onWake, void* owner) {
  pulse_ = &pulse;
  onWake_ = onWake;
  owner_ = owner;
  // Non-blocking, so a write to a counter that is already full fails at once instead of stalling
  // the event thread.
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) return false;
  mainloop_ = pulse.threaded_mainloop_new();
  if (mainloop_ == nullptr) return false;
  pulse.threaded_mainloop_set_name(mainloop_, "tonmesh-audio");
  api_ = pulse.threaded_mainloop_get_api(mainloop_);
  wakeEvent_ = api_->io_new(api_, wakeFd_, PA_IO_EVENT_INPUT, OnWakeFd, this);
  return wakeEvent_ != nullptr;
}

bool AudioLoop::Start() {
  started_ = pulse_->threaded_mainloop_start(mainloop_) >= 0;
  return started_;
}

void AudioLoop::Stop() {
  if (started_) pulse_->threaded_mainloop_stop(mainloop_);
  started_ = false;
}

void AudioLoop::FreeWake() {
  if (wakeEvent_ != nullptr) api_->io_free(wakeEvent_);
  wakeEvent_ = nullptr;
}

void AudioLoop::Free() {
  Stop();
  FreeWake();
  if (mainloop_ != nullptr) pulse_->threaded_mainloop_free(mainloop_);
  mainloop_ = nullptr;
  api_ = nullptr;
  if (wakeFd_ >= 0) close(wakeFd_);
  wakeFd_ = -1;
}

void AudioLoop::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);  // full only if already signalled
}

void AudioLoop::Lock() { pulse_->threaded_mainloop_lock(mainloop_); }
void AudioLoop::Unlock() { pulse_->threaded_mainloop_unlock(mainloop_); }

void AudioLoop::OnWakeFd(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
  std::uint64_t count;
  // The read resets the counter to zero, so several Wake calls before this runs give one job, and
  // the fd stays quiet until the next Wake.
  [[maybe_unused]] ssize_t n = read(fd, &count, sizeof count);
  const auto& loop = *static_cast<AudioLoop*>(self);
  loop.onWake_(loop.owner_);
}

bool LoopTimer::Make(const PulseLibrary& pulse, pa_mainloop_api* api, AudioLoop::Job job, void* owner) {
  pulse_ = &pulse;
  api_ = api;
  job_ = job;
  owner_ = owner;
  event_ = api->time_new(api, nullptr, OnTime, this);
  return event_ != nullptr;
}

void LoopTimer::Free() {
  if (event_ != nullptr) api_->time_free(event_);
  event_ = nullptr;
}

void LoopTimer::ArmIn(pa_usec_t after) {
  timeval at;
  pulse_->gettimeofday(&at);
  pulse_->timeval_add(&at, after);
  api_->time_restart(event_, &at);
}

void LoopTimer::Disarm() { api_->time_restart(event_, nullptr); }

void LoopTimer::OnTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto& timer = *static_cast<LoopTimer*>(self);
  // Disarmed before the job runs, so the job may ArmIn again for its next turn without this
  // undoing it.
  timer.Disarm();
  timer.job_(timer.owner_);
}

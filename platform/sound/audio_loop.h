#pragma once
// The audio thread: libpulse's threaded mainloop, which runs every libpulse
// callback with its lock held, the wake-up by which the event thread tells
// it a new sound waits, and its timers.
//
// Each part is made on the event thread before the thread starts (Make) and
// released by its destructor, or by Free() where the order of the end needs
// it: a part that was never made, or already freed, frees nothing.
#include <pulse/def.h>
#include <pulse/mainloop-api.h>

struct PulseLibrary;
struct pa_threaded_mainloop;

class AudioLoop {
 public:
  using Job = void (*)(void* owner);  // runs on the audio thread, lock held

  AudioLoop() = default;
  ~AudioLoop() { Free(); }
  AudioLoop(const AudioLoop&) = delete;
  AudioLoop& operator=(const AudioLoop&) = delete;

  // Event thread, no audio thread yet. The wake-up runs `onWake`; false when
  // a step failed, and then Free() releases the steps before it.
  bool Make(const PulseLibrary& pulse, Job onWake, void* owner);
  bool Start();  // the thread, once every part is made
  // Event thread, lock not held: ends the thread. Free the wake-up and the
  // timers first, with the lock held, so that none of their jobs runs
  // between the unlock and the thread's end.
  void Stop();
  void FreeWake();
  void Free();

  // Event thread: tells the audio thread to run the wake-up's job.
  void Wake();
  void Lock();
  void Unlock();
  pa_mainloop_api* Api() const { return api_; }

 private:
  static void OnWakeFd(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);

  const PulseLibrary* pulse_ = nullptr;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  bool started_ = false;
  int wakeFd_ = -1;  // set before the audio thread starts, then only read
  pa_io_event* wakeEvent_ = nullptr;
  Job onWake_ = nullptr;
  void* owner_ = nullptr;
};

// One timer of the audio thread, armed only while its job is due: at rest
// the thread sleeps. Made, armed and freed on the audio thread or with the
// lock held.
class LoopTimer {
 public:
  LoopTimer() = default;
  ~LoopTimer() { Free(); }
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;

  bool Make(const PulseLibrary& pulse, pa_mainloop_api* api, AudioLoop::Job job, void* owner);
  void Free();
  void ArmIn(pa_usec_t after);  // replaces a time it was armed for
  void Disarm();

 private:
  static void OnTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

  const PulseLibrary* pulse_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  pa_time_event* event_ = nullptr;
  AudioLoop::Job job_ = nullptr;
  void* owner_ = nullptr;
};

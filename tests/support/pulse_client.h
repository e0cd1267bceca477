#pragma once
// A libpulse client on a thread of its own, connected to the server that
// PULSE_SERVER names and never to one started on demand, so that what it
// watches or records never waits on the code under test.
#include <pulse/pulseaudio.h>

#include <functional>

class PulseClient {
 public:
  // Runs on the client's thread, with its lock held, once the context is
  // ready: where the owner makes its streams, timers and queries.
  using OnReady = std::function<void(pa_context*, pa_mainloop_api*)>;
  // Runs under the same lock as the client goes, before its context does:
  // where the owner frees what it made, so that none of it outlives the
  // context or is met by the thread halfway through.
  using BeforeDisconnect = std::function<void()>;

  // The hooks may use anything of the owner's made before the client; an
  // owner keeps it as its last member, so that it also goes first.
  PulseClient(const char* name, OnReady onReady, BeforeDisconnect beforeDisconnect = {});
  // Once this returns, no hook runs again.
  ~PulseClient();
  PulseClient(const PulseClient&) = delete;
  PulseClient& operator=(const PulseClient&) = delete;

 private:
  static void OnState(pa_context* context, void* self);

  const OnReady onReady_;
  const BeforeDisconnect beforeDisconnect_;
  pa_threaded_mainloop* const loop_;
  pa_mainloop_api* const api_;
  pa_context* const context_;
};

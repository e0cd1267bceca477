/*
 * Wraps a libpulse threaded main loop and context: construction starts the connection and the
 * loop's thread, OnState calls the owner's hook once the context is ready, and destruction frees
 * everything under the loop's lock.
 */
#include "tests/support/pulse_client.h"

#include <utility>

PulseClient::PulseClient(const char* name, OnReady onReady, BeforeDisconnect beforeDisconnect)
    : onReady_(std::move(onReady)),
      beforeDisconnect_(std::move(beforeDisconnect)),
      loop_(pa_threaded_mainloop_new()),
      api_(pa_threaded_mainloop_get_api(loop_)),
      context_(pa_context_new(api_, name)) {
  pa_context_set_state_callback(context_, OnState, this);
  pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
  pa_threaded_mainloop_start(loop_);
}

PulseClient::~PulseClient() {
  pa_threaded_mainloop_lock(loop_);
  if (beforeDisconnect_) beforeDisconnect_();
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  pa_threaded_mainloop_unlock(loop_);
  // Stopping comes after unlocking, because libpulse forbids stopping the loop while holding its
  // lock.
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

void PulseClient::OnState(pa_context* context, void* self) {
  auto* client = static_cast<PulseClient*>(self);
  if (pa_context_get_state(context) == PA_CONTEXT_READY) client->onReady_(context, client->api_);
}

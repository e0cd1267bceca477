#include "bench/sink_input_watch.h"

#include <pulse/pulseaudio.h>

#include <mutex>

struct SinkInputWatch::Client {
  Client() {
    loop = pa_threaded_mainloop_new();
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "sink input watch");
    pa_context_set_state_callback(context, OnContextState, this);
    pa_context_set_subscribe_callback(context, OnEvent, this);
    // The server named by PULSE_SERVER, never one started on demand.
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    pa_threaded_mainloop_start(loop);
  }

  ~Client() {
    pa_threaded_mainloop_lock(loop);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
  }

  // One listing in flight: the inputs it has counted so far.
  struct Listing {
    Client* client;
    int count = 0;
  };

  void Ask() {
    pa_operation* op = pa_context_get_sink_input_info_list(context, OnInput, new Listing{this});
    if (op != nullptr) pa_operation_unref(op);
  }

  static void OnContextState(pa_context* c, void* self) {
    if (pa_context_get_state(c) != PA_CONTEXT_READY) return;
    auto* client = static_cast<Client*>(self);
    pa_operation* op = pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
    if (op != nullptr) pa_operation_unref(op);
    client->Ask();
  }

  static void OnEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* self) {
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT)
      static_cast<Client*>(self)->Ask();
  }

  // Answers come in the order they were asked, so the last one stands.
  static void OnInput(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
    auto* listing = static_cast<Listing*>(data);
    if (eol == 0 && info != nullptr) {
      ++listing->count;
      return;
    }
    Client* c = listing->client;
    {
      std::lock_guard lock(c->mutex);
      if (eol > 0 && listing->count == 0 && c->count > 0) c->emptiedAt = std::chrono::steady_clock::now();
      if (eol > 0) c->count = listing->count;
    }
    delete listing;
  }

  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;

  mutable std::mutex mutex;
  int count = -1;
  std::optional<std::chrono::steady_clock::time_point> emptiedAt;
};

SinkInputWatch::SinkInputWatch() : client_(std::make_unique<Client>()) {}

SinkInputWatch::~SinkInputWatch() = default;

int SinkInputWatch::Count() const {
  std::lock_guard lock(client_->mutex);
  return client_->count;
}

std::optional<std::chrono::steady_clock::time_point> SinkInputWatch::EmptiedAt() const {
  std::lock_guard lock(client_->mutex);
  return client_->emptiedAt;
}

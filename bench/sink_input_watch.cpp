/*
 * Keeps a libpulse client that, when its context is ready, subscribes to sink-input events and
 * lists all sink inputs, then lists again on each such event. Each listing counts its entries in
 * its own heap Listing, and the listing's last callback stores the count under the mutex for Count
 * and EmptiedAt to read from other threads.
 */
#include "bench/sink_input_watch.h"

#include <pulse/pulseaudio.h>

#include <mutex>

#include "tests/support/pulse_client.h"

struct SinkInputWatch::Client {
  // One listing in flight: the inputs it has counted so far.
  struct Listing {
    Client* client;
    int count = 0;
  };

  void Ask(pa_context* c) {
    // Each ask gets a fresh Listing so overlapping listings count apart; OnInput's final call
    // deletes it.
    pa_operation* op = pa_context_get_sink_input_info_list(c, OnInput, new Listing{this});
    if (op != nullptr) pa_operation_unref(op);
  }

  void OnReady(pa_context* c) {
    pa_context_set_subscribe_callback(c, OnEvent, this);
    pa_operation* op = pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
    if (op != nullptr) pa_operation_unref(op);
    Ask(c);
  }

  static void OnEvent(pa_context* c, pa_subscription_event_type_t type, std::uint32_t, void* self) {
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT)
      static_cast<Client*>(self)->Ask(c);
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
      // Checked before count is overwritten: 2 then an empty listing stamps the time, a second
      // empty one keeps it; eol < 0 changes nothing.
      if (eol > 0 && listing->count == 0 && c->count > 0) c->emptiedAt = std::chrono::steady_clock::now();
      if (eol > 0) c->count = listing->count;
    }
    delete listing;
  }

  mutable std::mutex mutex;
  int count = -1;
  std::optional<std::chrono::steady_clock::time_point> emptiedAt;
  // Last: it goes first.
  PulseClient pulse{"sink input watch", [this](pa_context* c, pa_mainloop_api*) { OnReady(c); }};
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

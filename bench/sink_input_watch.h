#pragma once
// Watches the playback streams (sink inputs) of the sound server PULSE_SERVER
// names, from a libpulse client on a thread of its own: the server tells it of
// every stream that comes or goes, and it asks for the list again at once, so
// the moment the last one went is known within a round trip, without starting
// pactl every few milliseconds on a busy machine.
#include <chrono>
#include <memory>
#include <optional>

class SinkInputWatch {
 public:
  SinkInputWatch();
  ~SinkInputWatch();
  SinkInputWatch(const SinkInputWatch&) = delete;
  SinkInputWatch& operator=(const SinkInputWatch&) = delete;

  // The number of sink inputs at the last answer; -1 before the first.
  int Count() const;
  // When an answer last found none after some had been there.
  std::optional<std::chrono::steady_clock::time_point> EmptiedAt() const;

 private:
  struct Client;
  std::unique_ptr<Client> client_;
};

#pragma once
// Which rate reaches the sound card unresampled: the rate of the sink the
// stream plays to (before there is a stream, the default sink), or on
// PipeWire its graph's, which all its sinks run at. Asked at connect, when
// the stream starts or moves, and when its sink changes; a rate other than
// the one known is told to the event thread through an eventfd.
//
// The audio thread runs it with the mainloop lock held; Rate() and the
// notice are for any thread.
#include <pulse/def.h>

#include <atomic>
#include <cstdint>

struct PulseLibrary;
struct pa_context;
struct pa_stream;
struct pa_server_info;
struct pa_sink_info;

class SinkRateWatch {
 public:
  // Audio thread, lock held.
  struct Listener {
    // The stream once it plays to a sink, else nullptr.
    virtual pa_stream* PlayingStream() = 0;
    // The rate of the sink a stream would go to is known (or cannot be asked).
    virtual void OnSinkKnown() = 0;

   protected:
    ~Listener() = default;
  };

  SinkRateWatch();  // makes the notice, which lives as long as the watch
  ~SinkRateWatch();
  SinkRateWatch(const SinkRateWatch&) = delete;
  SinkRateWatch& operator=(const SinkRateWatch&) = delete;

  void Attach(const PulseLibrary& pulse, Listener& listener);  // event thread, before the audio thread
  // Audio thread: a new connection, whose sink events it follows from now on.
  void Watch(pa_context* context);
  void Learn();
  void Forget();  // the connection is gone; the last rate stays known

  std::int32_t Rate() const { return rate_.load(std::memory_order_relaxed); }  // 0: never learnt
  bool Known() const { return known_; }
  bool OnPipeWire() const { return onPipeWire_; }
  // The sink the stream plays to, once known; "" leaves the choice to the server.
  const char* SinkName() const { return sinkName_; }

  // Readable when the rate has changed, or when Notify() was called for
  // another notice of the owner's; the event thread's TakeNotice() reads it.
  int NoticeFd() const { return noticeFd_; }
  void Notify();
  bool TakeNotice();

 private:
  static void OnServerInfo(pa_context* c, const pa_server_info* info, void* self);
  static void OnSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);
  static void OnSinkEvent(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* self);
  void SinkKnown();

  const PulseLibrary* pulse_ = nullptr;
  Listener* listener_ = nullptr;
  const int noticeFd_;
  std::atomic<std::int32_t> rate_{0};  // the audio thread writes
  // The audio thread's.
  pa_context* context_ = nullptr;
  bool known_ = false;       // this connection has learnt the rate of the sink a stream would go to
  bool onPipeWire_ = true;   // PipeWire's pulse server rather than PulseAudio
  std::uint32_t sinkIndex_ = PA_INVALID_INDEX;  // the sink whose rate rate_ is
  std::int32_t graphRate_ = 0;  // PipeWire's graph rate, which all its sinks run at; 0 on PulseAudio
  char sinkName_[256] = "";
};

#pragma once
// The one playback stream: s16le stereo at one rate, made for a sound,
// corked after a while of silence, and closed when the connection goes or a
// sound at another rate needs a stream at that rate. Its queue is written by
// the QueueWriter; its events go straight to its owner's callbacks.
// Audio thread only (see pulse_player.h).
#include <pulse/def.h>
#include <pulse/stream.h>

#include <cstdint>

#include "engine/wave_image.h"
#include "platform/sound/stream_shape.h"

struct PulseLibrary;

class PlaybackStream {
 public:
  // libpulse's callbacks for this stream, each handed the owner's pointer.
  struct Callbacks {
    pa_stream_notify_cb_t state;
    pa_stream_notify_cb_t moved;
    pa_stream_request_cb_t writable;  // the server asks for a refill
    pa_stream_notify_cb_t underflow;
    pa_stream_notify_cb_t timing;     // the answer to AskForTiming
  };

  void Attach(const PulseLibrary& pulse, const Callbacks& callbacks, void* owner);
  ~PlaybackStream() { Close(); }

  // A stream at `rate` on `sink` (nullptr: the server's choice) with its
  // queue shaped by `shape`, corked when it starts with silence; false when
  // libpulse refused it.
  bool Open(pa_context* context, const pa_proplist* properties, std::int32_t rate, bool corked,
            const StreamShape& shape, const char* sink);
  void Close();
  // The server takes the new buffer sizes before the cork or uncork that follows.
  void SetCorked(bool corked);
  // Asks the server where it reads; the timing callback follows. False when
  // the request could not be sent.
  bool AskForTiming();

  bool Exists() const { return stream_ != nullptr; }
  bool Ready() const;
  bool Corked() const { return corked_; }
  std::int32_t Rate() const { return rate_; }
  const StreamShape& Shape() const { return *shape_; }
  pa_stream* Handle() const { return stream_; }
  // How far the sink has played, in frames; false when the server's clock is not known.
  bool Played(std::int64_t& frames) const;
  // From the last timing answer itself: the frame the sink was playing when
  // the server measured it, and how long ago that was; false while none is
  // known or the sink did not yet take from the stream.
  bool PlayingWhenTimed(std::int64_t& frame, pa_usec_t& age) const;
  // The last timing answer says the sink takes from the stream.
  bool Running() const;

 private:
  static void OnTimingUpdate(pa_stream* s, int success, void* self);

  const PulseLibrary* pulse_ = nullptr;
  Callbacks callbacks_{};
  void* owner_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::int32_t rate_ = kFramesPerSecond;  // the stream's frames per second
  const StreamShape* shape_ = &kPipeWire;
  bool corked_ = false;
  bool timingRequested_ = false;
};

#pragma once
// The one playback stream: s16le stereo at one rate, made for a sound,
// corked after a while of silence, and closed when the connection goes or a
// sound at another rate needs a stream at that rate. Its queue is written by
// the QueueWriter; its events go to the owner.
//
// The audio thread runs it with the mainloop lock held, or the event thread
// while holding that lock.
#include <pulse/def.h>

#include <cstddef>
#include <cstdint>

#include "engine/wave_image.h"

struct PulseLibrary;
struct pa_context;
struct pa_proplist;
struct pa_stream;

class PlaybackStream {
 public:
  // Audio thread, lock held. Each names the stream it is about.
  struct Listener {
    virtual void OnStreamReady(PlaybackStream& s) = 0;
    virtual void OnStreamLost() = 0;  // failed, or ended by the server
    virtual void OnStreamMoved(PlaybackStream& s) = 0;
    virtual void OnWritable(PlaybackStream& s, std::size_t bytes) = 0;  // the server asks for a refill
    virtual void OnUnderflow() = 0;
    virtual void OnTiming(PlaybackStream& s) = 0;  // the answer to AskForTiming

   protected:
    ~Listener() = default;
  };

  // Event thread, no audio thread yet; the destructor frees them.
  bool MakeProperties(const PulseLibrary& pulse, Listener& listener);
  // The same, with the properties of `owner`, which outlives this stream.
  void ShareProperties(const PlaybackStream& owner, Listener& listener);
  void Free();
  ~PlaybackStream() { Free(); }

  // A stream at `rate` on `sink` (nullptr: the server's choice), corked when
  // it starts with silence; false when libpulse refused it.
  bool Open(pa_context* context, std::int32_t rate, bool corked, bool onPipeWire, const char* sink);
  void Close();
  // The server takes the new buffer sizes before the cork or uncork that follows.
  void SetCorked(bool corked);
  // Asks the server where it reads; OnTiming follows. False when the request
  // could not be sent.
  bool AskForTiming();

  bool Exists() const { return stream_ != nullptr; }
  bool Ready() const;
  bool Corked() const { return corked_; }
  std::int32_t Rate() const { return rate_; }
  bool OnPipeWire() const { return onPipeWire_; }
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
  static void OnState(pa_stream* s, void* self);
  static void OnMoved(pa_stream* s, void* self);
  static void OnWrite(pa_stream* s, std::size_t bytes, void* self);
  static void OnUnderflowed(pa_stream* s, void* self);
  static void OnTimingUpdate(pa_stream* s, int success, void* self);

  const PulseLibrary* pulse_ = nullptr;
  Listener* listener_ = nullptr;
  pa_proplist* properties_ = nullptr;  // built once, copied by each stream
  bool ownsProperties_ = false;
  pa_stream* stream_ = nullptr;
  std::int32_t rate_ = kFramesPerSecond;  // the stream's frames per second
  bool onPipeWire_ = true;
  bool corked_ = false;
  bool timingRequested_ = false;
};

/*
 * Wraps one libpulse playback stream. Attach stores the library, callbacks and owner; Open creates
 * and connects the stream with buffer sizes from its shape; Close clears every callback before it
 * disconnects. SetCorked resizes the queue before corking or uncorking, and a corked stream gets
 * the resting buffer length instead of the shape's. Only one timing request is out at a time,
 * tracked by timingRequested_.
 */
#include "platform/sound/playback_stream.h"

#include "platform/sound/pulse_library.h"
#include "platform/sound/stream_shape.h"

namespace {
// Minus one lets the server choose maxlength, prebuf and fragsize. Only the target length and the
// minimum request are set, from microseconds converted to bytes at this stream's rate, so the same
// shape gives twice the bytes at twice the rate.
pa_buffer_attr BufferAttr(const PulseLibrary& pulse, const StreamShape& shape, bool resting, std::int32_t rate) {
  const pa_sample_spec spec = SpecAt(rate);
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(pulse.usec_to_bytes(resting ? kRestingBufferUsec : shape.buffer, &spec));
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(pulse.usec_to_bytes(shape.request, &spec));
  attr.fragsize = static_cast<std::uint32_t>(-1);
  return attr;
}
}  // namespace

void PlaybackStream::Attach(const PulseLibrary& pulse, const Callbacks& callbacks, void* owner) {
  pulse_ = &pulse;
  callbacks_ = callbacks;
  owner_ = owner;
}

bool PlaybackStream::Open(pa_context* context, const pa_proplist* properties, std::int32_t rate, bool corked,
                          const StreamShape& shape, const char* sink) {
  rate_ = rate;
  shape_ = &shape;
  const pa_sample_spec spec = SpecAt(rate_);
  stream_ = pulse_->stream_new_with_proplist(context, "Tone", &spec, nullptr, const_cast<pa_proplist*>(properties));
  if (stream_ == nullptr) return false;
  pulse_->stream_set_state_callback(stream_, callbacks_.state, owner_);
  pulse_->stream_set_write_callback(stream_, callbacks_.writable, owner_);
  pulse_->stream_set_underflow_callback(stream_, callbacks_.underflow, owner_);
  pulse_->stream_set_moved_callback(stream_, callbacks_.moved, owner_);

  // No PA_STREAM_AUTO_TIMING_UPDATE: a change asks for fresh timing itself,
  // and a quiet stream should not wake us for figures nobody reads.
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                              PA_STREAM_NOT_MONOTONIC);
  corked_ = corked;
  if (corked_) flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED);
  const pa_buffer_attr attr = BufferAttr(*pulse_, *shape_, corked_, rate_);
  return pulse_->stream_connect_playback(stream_, sink, &attr, flags, nullptr, nullptr) >= 0;
}

void PlaybackStream::Close() {
  if (stream_ == nullptr) return;
  // Cleared first: the disconnect changes the stream's state, which would otherwise still reach
  // the owner's callbacks.
  pulse_->stream_set_state_callback(stream_, nullptr, nullptr);
  pulse_->stream_set_write_callback(stream_, nullptr, nullptr);
  pulse_->stream_set_underflow_callback(stream_, nullptr, nullptr);
  pulse_->stream_set_moved_callback(stream_, nullptr, nullptr);
  pulse_->stream_disconnect(stream_);
  pulse_->stream_unref(stream_);
  stream_ = nullptr;
  corked_ = false;
  timingRequested_ = false;
}

void PlaybackStream::SetCorked(bool corked) {
  const pa_buffer_attr attr = BufferAttr(*pulse_, *shape_, corked, rate_);
  // Neither operation is waited on; each reference is dropped as soon as the request is sent.
  pa_operation* op = pulse_->stream_set_buffer_attr(stream_, &attr, nullptr, nullptr);
  if (op != nullptr) pulse_->operation_unref(op);
  op = pulse_->stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr);
  if (op != nullptr) pulse_->operation_unref(op);
  corked_ = corked;
}

bool PlaybackStream::AskForTiming() {
  // A second call before the answer shares the pending request, and true means an answer will
  // come.
  if (timingRequested_) return true;
  pa_operation* op = pulse_->stream_update_timing_info(stream_, OnTimingUpdate, this);
  if (op == nullptr) return false;
  pulse_->operation_unref(op);
  timingRequested_ = true;
  return true;
}

bool PlaybackStream::Ready() const { return stream_ != nullptr && pulse_->stream_get_state(stream_) == PA_STREAM_READY; }

bool PlaybackStream::Played(std::int64_t& frames) const {
  pa_usec_t played = 0;
  if (pulse_->stream_get_time(stream_, &played) != 0) return false;
  frames = FramesIn(played, rate_);
  return true;
}

bool PlaybackStream::PlayingWhenTimed(std::int64_t& frame, pa_usec_t& age) const {
  const pa_timing_info* timing = stream_ != nullptr ? pulse_->stream_get_timing_info(stream_) : nullptr;
  // Example: a read index of 9600 frames and a sink latency that FramesIn turns into 2400 frames
  // give frame 7200, played at timing->timestamp, and age is the time since then.
  if (timing == nullptr || timing->read_index_corrupt || timing->playing == 0) return false;
  // The sink takes from the read index and plays it sink_usec later.
  frame = timing->read_index / kBytesPerFrame - FramesIn(timing->sink_usec, rate_);
  age = pulse_->timeval_age(&timing->timestamp);
  return true;
}

bool PlaybackStream::Running() const {
  const pa_timing_info* timing = stream_ != nullptr ? pulse_->stream_get_timing_info(stream_) : nullptr;
  return timing != nullptr && timing->playing != 0 && !timing->read_index_corrupt;
}

// An answer for a stream closed since it was asked for reaches nobody.
void PlaybackStream::OnTimingUpdate(pa_stream* stream, int, void* self) {
  auto& s = *static_cast<PlaybackStream*>(self);
  // Cleared before the owner hears, so its timing callback may call AskForTiming again.
  s.timingRequested_ = false;
  if (s.stream_ == nullptr) return;
  s.callbacks_.timing(stream, s.owner_);
}

#include "platform/sound/sink_rate_watch.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

#include "platform/sound/pulse_library.h"

SinkRateWatch::SinkRateWatch() : noticeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SinkRateWatch::~SinkRateWatch() {
  if (noticeFd_ >= 0) close(noticeFd_);
}

void SinkRateWatch::Attach(const PulseLibrary& pulse, Listener& listener) {
  pulse_ = &pulse;
  listener_ = &listener;
}

void SinkRateWatch::Notify() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(noticeFd_, &one, sizeof one);
}

bool SinkRateWatch::TakeNotice() {
  std::uint64_t count;
  return read(noticeFd_, &count, sizeof count) == sizeof count;
}

// A change of the sink we play to may be a change of its rate.
void SinkRateWatch::Watch(pa_context* context) {
  context_ = context;
  pulse_->context_set_subscribe_callback(context, OnSinkEvent, this);
  if (pa_operation* op = pulse_->context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
    pulse_->operation_unref(op);
  // The stream's shape depends on the server, so it waits for its name.
  onPipeWire_ = true;
}

void SinkRateWatch::Forget() {
  context_ = nullptr;
  known_ = false;
  sinkIndex_ = PA_INVALID_INDEX;
  sinkName_[0] = '\0';
}

// PipeWire's pulse server names itself "PulseAudio (on PipeWire ...)". In
// doubt, PipeWire's shape: should its lead be overtaken on PulseAudio, the
// server takes back what the change landed behind; PulseAudio's shape on
// PipeWire would leave a graph cycle longer than its lead, and nothing is
// taken back there.
// Asks the server, and then the sink the stream plays to (before there is a
// stream, the default sink), which rate reaches the sound card unresampled.
void SinkRateWatch::Learn() {
  if (pa_operation* op = pulse_->context_get_server_info(context_, OnServerInfo, this)) return pulse_->operation_unref(op);
  SinkKnown();  // nothing to ask: the last rate known stands
}

void SinkRateWatch::SinkKnown() {
  known_ = true;
  listener_->OnSinkKnown();
}

// PipeWire runs every sink at its graph's rate, resampling a sink made at
// another (a null sink asked for 44100 Hz, say), and tells that rate as the
// server's default; PulseAudio runs each sink at its own.
void SinkRateWatch::OnServerInfo(pa_context* c, const pa_server_info* info, void* self) {
  SinkRateWatch& s = *static_cast<SinkRateWatch*>(self);
  s.onPipeWire_ = info == nullptr || info->server_name == nullptr || std::strstr(info->server_name, "PipeWire") != nullptr;
  s.graphRate_ = s.onPipeWire_ && info != nullptr ? static_cast<std::int32_t>(info->sample_spec.rate) : 0;
  pa_operation* op = nullptr;
  if (pa_stream* stream = s.listener_->PlayingStream())
    op = s.pulse_->context_get_sink_info_by_index(c, s.pulse_->stream_get_device_index(stream), OnSinkInfo, self);
  else if (info != nullptr && info->default_sink_name != nullptr)
    op = s.pulse_->context_get_sink_info_by_name(c, info->default_sink_name, OnSinkInfo, self);
  if (op != nullptr) return s.pulse_->operation_unref(op);
  s.SinkKnown();  // no sink to ask: the stream goes where the server sends it, at the last rate known
}

// The sink the stream plays to, or would go to: a rate other than the one
// known tells the event thread, whose caller builds its sound again at it.
void SinkRateWatch::OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
  SinkRateWatch& s = *static_cast<SinkRateWatch*>(self);
  if (eol != 0 || info == nullptr || s.context_ == nullptr) return;
  // An answer about a sink the stream has left since it was asked for.
  pa_stream* stream = s.listener_->PlayingStream();
  if (stream != nullptr && info->index != s.pulse_->stream_get_device_index(stream)) return;
  // Copied, not kept: the answer is gone when this returns. A name too long
  // to copy leaves the choice to the server.
  if (stream != nullptr) {
    const std::size_t length = info->name != nullptr ? std::strlen(info->name) : sizeof s.sinkName_;
    if (length < sizeof s.sinkName_)
      std::memcpy(s.sinkName_, info->name, length + 1);
    else
      s.sinkName_[0] = '\0';
  }
  s.sinkIndex_ = info->index;
  const auto rate = s.graphRate_ != 0 ? s.graphRate_ : static_cast<std::int32_t>(info->sample_spec.rate);
  if (rate != s.rate_.load(std::memory_order_relaxed)) {
    s.rate_.store(rate, std::memory_order_relaxed);
    s.Notify();
  }
  s.SinkKnown();
}

void SinkRateWatch::OnSinkEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
  SinkRateWatch& s = *static_cast<SinkRateWatch*>(self);
  const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_CHANGE &&
      index == s.sinkIndex_)
    s.Learn();
}

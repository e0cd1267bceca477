#include "platform/sound/pulse_connection.h"

#include "platform/sound/pulse_library.h"
#include "platform/sound/pulse_properties.h"

namespace {
constexpr pa_usec_t kConnectTimeoutUsec = 1500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kReconnectUsec = 500 * PA_USEC_PER_MSEC;
}  // namespace

bool PulseConnection::MakeTimers(const PulseLibrary& pulse, pa_mainloop_api* api, Listener& listener) {
  pulse_ = &pulse;
  api_ = api;
  listener_ = &listener;
  return timeout_.Make(pulse, api, OnTimeout, this) && reconnect_.Make(pulse, api, OnReconnectDue, this);
}

// What a mixer shows for us. The role is "test" from the server's list of
// roles: the program plays test tones. "music" would put it with players
// (and under their volume and ducking rules); "production" is meant for
// audio production tools.
bool PulseConnection::MakeProperties() {
  properties_ = Properties(*pulse_, {{PA_PROP_APPLICATION_NAME, "Quarvel Tonmesh"},
                                     {PA_PROP_APPLICATION_ID, "com.quarvel.Tonmesh"},
                                     {PA_PROP_APPLICATION_ICON_NAME, "tonmesh"},
                                     {PA_PROP_MEDIA_ROLE, "test"}});
  return properties_ != nullptr;
}

void PulseConnection::Free() {
  if (properties_ != nullptr) pulse_->proplist_free(properties_);
  properties_ = nullptr;
  reconnect_.Free();
  timeout_.Free();
}

void PulseConnection::Connect() {
  if (link_.load() != Link::Idle) return;
  context_ = pulse_->context_new_with_proplist(api_, nullptr, properties_);
  if (context_ == nullptr) return;
  pulse_->context_set_state_callback(context_, OnContextState, this);
  link_ = Link::Connecting;
  // A refused or missing server fails inside this call, so the link is Idle
  // again when it returns and PlaySound can tell its caller at once.
  if (pulse_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return listener_->OnLinkLost();
  if (link_.load() == Link::Connecting) timeout_.ArmIn(kConnectTimeoutUsec);
}

void PulseConnection::Close() {
  if (context_ != nullptr) {
    pulse_->context_set_state_callback(context_, nullptr, nullptr);
    pulse_->context_set_subscribe_callback(context_, nullptr, nullptr);
    pulse_->context_disconnect(context_);
    pulse_->context_unref(context_);
    context_ = nullptr;
  }
  timeout_.Disarm();
  link_ = Link::Idle;
  // The server went away or never answered: keep looking while a tone is wanted.
  if (listener_->LinkWanted()) reconnect_.ArmIn(kReconnectUsec);
}

void PulseConnection::OnContextState(pa_context* c, void* self) {
  PulseConnection& s = *static_cast<PulseConnection*>(self);
  switch (s.pulse_->context_get_state(c)) {
    case PA_CONTEXT_READY:
      s.timeout_.Disarm();
      s.link_ = Link::Ready;
      s.listener_->OnLinkReady(c);
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      s.listener_->OnLinkLost();
      break;
    default:
      break;
  }
}

void PulseConnection::OnReconnectDue(void* self) {
  PulseConnection& s = *static_cast<PulseConnection*>(self);
  if (s.listener_->LinkWanted()) s.Connect();  // a failure arms the next try
}

void PulseConnection::OnTimeout(void* self) {
  PulseConnection& s = *static_cast<PulseConnection*>(self);
  if (s.link_.load() == Link::Connecting) s.listener_->OnLinkLost();
}

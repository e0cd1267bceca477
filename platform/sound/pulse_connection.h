#pragma once
// The sound service's connection to the server: connecting in the
// background, giving up after a timeout, telling its owner when the link is
// ready or lost, and trying again every half second while the owner wants it.
//
// The audio thread runs it, or the event thread while holding the mainloop
// lock; only the link's state is read without the lock.
#include <pulse/def.h>
#include <pulse/mainloop-api.h>

#include <atomic>

#include "platform/sound/audio_loop.h"

struct PulseLibrary;
struct pa_context;
struct pa_proplist;

class PulseConnection {
 public:
  enum class Link { Idle, Connecting, Ready };
  // Audio thread, lock held.
  struct Listener {
    virtual void OnLinkReady(pa_context* context) = 0;
    virtual void OnLinkLost() = 0;  // a failure, the server's end, or no answer in time
    virtual bool LinkWanted() = 0;  // whether to connect again once it is lost

   protected:
    ~Listener() = default;
  };

  // Event thread, no audio thread yet; the destructor frees them.
  bool MakeTimers(const PulseLibrary& pulse, pa_mainloop_api* api, Listener& listener);
  bool MakeProperties();
  void Free();
  ~PulseConnection() { Free(); }

  // Starts connecting, unless a link is there or on its way. A refused or
  // missing server fails inside this call: the owner hears OnLinkLost first.
  void Connect();
  // Closes the link (the owner's streams first), and tries again soon while the owner wants it.
  void Close();

  Link State() const { return link_.load(); }
  pa_context* Context() const { return context_; }

 private:
  static void OnContextState(pa_context* c, void* self);
  static void OnTimeout(void* self);
  static void OnReconnectDue(void* self);

  const PulseLibrary* pulse_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  Listener* listener_ = nullptr;
  std::atomic<Link> link_{Link::Idle};
  pa_context* context_ = nullptr;
  pa_proplist* properties_ = nullptr;  // built once, copied by each context
  LoopTimer timeout_;
  LoopTimer reconnect_;
};

#pragma once
// libpulse, opened when sound is first wanted rather than linked at start-up:
// the library and the two dozen it pulls in (codecs, systemd, gcrypt) cost
// start-up time and memory that a window which has not played yet does not
// need. The entries are libpulse's own functions under their names without
// the "pa_" prefix.
#include <pulse/pulseaudio.h>

#define TONMESH_PULSE_FUNCTIONS(X)                                                                              \
  X(context_connect) X(context_disconnect) X(context_get_server_info) X(context_get_sink_info_by_index)         \
  X(context_get_sink_info_by_name) X(context_get_state) X(context_set_subscribe_callback) X(context_subscribe)  \
  X(context_new_with_proplist) X(context_set_state_callback) X(context_unref) X(gettimeofday)                   \
  X(operation_unref) X(proplist_free) X(proplist_new) X(proplist_sets) X(stream_begin_write)                   \
  X(stream_cancel_write) X(stream_connect_playback) X(stream_cork) X(stream_disconnect)                          \
  X(stream_get_device_index) X(stream_get_state) X(stream_set_moved_callback)                                   \
  X(stream_get_time) X(stream_get_timing_info) X(stream_new_with_proplist) X(stream_set_buffer_attr)           \
  X(stream_set_state_callback) X(stream_set_underflow_callback) X(stream_set_write_callback) X(stream_unref)   \
  X(stream_update_timing_info) X(stream_writable_size) X(stream_write) X(threaded_mainloop_free) X(threaded_mainloop_get_api)          \
  X(threaded_mainloop_lock) X(threaded_mainloop_new) X(threaded_mainloop_set_name) X(threaded_mainloop_start)  \
  X(threaded_mainloop_stop) X(threaded_mainloop_unlock) X(timeval_add) X(timeval_age) X(usec_to_bytes)

struct PulseLibrary {
#define TONMESH_PULSE_ENTRY(name) decltype(&::pa_##name) name;
  TONMESH_PULSE_FUNCTIONS(TONMESH_PULSE_ENTRY)
#undef TONMESH_PULSE_ENTRY
};

// Opens libpulse on the first call; nullptr when it is not installed or
// lacks a function, and then the program stays silent. Event thread only.
const PulseLibrary* Pulse();

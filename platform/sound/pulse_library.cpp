/*
 * Loads libpulse at run time and fills a table of its function pointers; Pulse() hands out the
 * table only when the library opened and every listed function resolved.
 */
#include "platform/sound/pulse_library.h"

#include <dlfcn.h>

namespace {
bool Open(PulseLibrary& library) {
  // Never closed: the audio thread runs inside it until the process ends.
  void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  bool complete = true;
#define TONMESH_PULSE_LOOKUP(name)                                                              \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "pa_" #name));         \
  complete = complete && library.name != nullptr;
  TONMESH_PULSE_FUNCTIONS(TONMESH_PULSE_LOOKUP)
#undef TONMESH_PULSE_LOOKUP
  return complete;
}
}  // namespace

const PulseLibrary* Pulse() {
  static PulseLibrary library;
  // Open runs only on the first call, and its result is kept, so after a failure every later call
  // returns nullptr without trying again.
  static const bool opened = Open(library);
  return opened ? &library : nullptr;
}

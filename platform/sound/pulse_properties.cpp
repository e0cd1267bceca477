/*
 * Builds a libpulse property list by setting each key-value pair in order; if creation or any set
 * fails, it frees the list and returns nullptr.
 */
#include "platform/sound/pulse_properties.h"

#include "platform/sound/pulse_library.h"

pa_proplist* Properties(const PulseLibrary& pulse, std::initializer_list<std::pair<const char*, const char*>> entries) {
  pa_proplist* p = pulse.proplist_new();
  if (p == nullptr) return nullptr;
  for (const auto& [key, value] : entries) {
    if (pulse.proplist_sets(p, key, value) < 0) {
      pulse.proplist_free(p);
      return nullptr;
    }
  }
  return p;
}

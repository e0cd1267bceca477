#pragma once
// A property list for a context or a stream, built once and copied by each.
#include <initializer_list>
#include <utility>

struct PulseLibrary;
struct pa_proplist;

// The properties, or nullptr when libpulse refuses one.
pa_proplist* Properties(const PulseLibrary& pulse, std::initializer_list<std::pair<const char*, const char*>> entries);

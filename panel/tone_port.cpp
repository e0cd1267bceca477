/*
 * Each EngineTones method forwards to the engine's free function of the same name; the leading ::
 * picks that global function rather than the member itself.
 */
#include "panel/tone_port.h"

#include "engine/tone.h"

void EngineTones::StopSound() { ::StopSound(); }
std::int32_t EngineTones::PlayTone(double hz) { return ::PlayTone(hz); }
void EngineTones::FinishSound() { ::FinishSound(); }
void EngineTones::UseToneStyle(const ToneStyle& style) { ::UseToneStyle(style); }
std::int32_t EngineTones::PlaySweep(const SweepPlan& plan) { return ::PlaySweep(plan); }
std::optional<SweepNow> EngineTones::SweepPosition() { return ::SweepPosition(); }

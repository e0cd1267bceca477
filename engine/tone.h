#pragma once
// The tone engine: builds the WAV image for a frequency and has the sound
// service loop it.
#include <cstdint>
#include <optional>

#include "engine/sound_service.h"
#include "engine/sweep_plan.h"
#include "engine/tone_style.h"
#include "engine/wave_image.h"

// The engine's one buffer, zero at start and alive for the whole process. The
// sound service may read it while a tone plays, so it is rewritten only right
// after StopSound.
extern WaveRecord WaveImage;

// Which loop PlayTone builds: the exact loop of engine/exact_wave.h (the
// default), or the frames nearest to one period of engine/sine_wave.h.
enum class LoopShape { Exact, OnePeriod };
void UseLoopShape(LoopShape shape);

// The level, channels and waveform of every tone PlayTone builds from now on,
// the one built again at a new sink rate included. The one-period loop takes
// the level and the channels only: it is always a sine. A tone already
// playing keeps its sound until the next StopSound and PlayTone.
void UseToneStyle(const ToneStyle& style);
const ToneStyle& CurrentToneStyle();

// Builds WaveImage for firstHz (secondHz -1 means the same frequency) and
// starts it looping. The exact loop takes each frequency to the nearest whole
// hertz and is built at the sink's rate (ToneRate); when the sink's rate
// changes, the tone is built again at the new one. Gives the sound service's answer: non-zero when it took
// the image. A firstHz that is not a positive finite number builds nothing and
// gives 0. Callers call StopSound immediately before.
std::int32_t PlayTone(double firstHz, double secondHz = -1);

// The rate the exact loop is built at: the sound service's sink rate, brought
// into the rates an image may have; while it is not known, the rate most
// sinks run at.
std::int32_t ToneRate();
inline constexpr std::int32_t kUsualSinkRate = 48000;

// Starts a continuous sweep (plan.stepsPerOctave is not looked at: a
// stepped sweep is a run of PlayTone calls its caller times) in the current
// level and channels at the sink's rate, from phase 0, crossfading from what
// plays. Gives the sound service's answer. Callers call StopSound
// immediately before.
std::int32_t PlaySweep(const SweepPlan& plan);
// Where the sweep PlaySweep started has got to at the sink: the frequency
// sounding, and whether a sweep that runs once has ended (it then holds at
// its end frequency). Nothing while no sweep plays.
struct SweepNow {
  double hz = 0;
  bool ended = false;
};
std::optional<SweepNow> SweepPosition();

// Silences whatever the engine started; harmless when nothing plays.
void StopSound();

// Silences it for good, before the program ends: returns once the silence has
// been heard (or after a short bound), with nothing left playing.
void FinishSound();

// Hands an image to the sound service with SND_MEMORY added to the flags.
// Gives 0 when the service refused it or there is none.
std::int32_t PlayWave(const WaveRecord& image, std::uint32_t flags);

// The service the engine plays through; nullptr (the default) plays nothing.
void UseSoundService(SoundService* service);

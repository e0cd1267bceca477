#pragma once
// How the tone sounds besides its frequency: its level, which channels carry
// it and its waveform. The default is the program's first and only sound: a
// sine at full level, a quarter period apart on the two channels.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Whole decibels below the full level (amplitude kAmplitude).
inline constexpr int kHighestLevelDb = 0;
inline constexpr int kLowestLevelDb = -60;

enum class ChannelMode {
  Quadrature,  // left a quarter period ahead of right
  InPhase,     // the same wave on both
  LeftOnly,    // right silent
  RightOnly,   // left silent
};

// Which channels a mode sounds; the other one is silent.
constexpr bool SoundsLeft(ChannelMode mode) { return mode != ChannelMode::RightOnly; }
constexpr bool SoundsRight(ChannelMode mode) { return mode != ChannelMode::LeftOnly; }

// The tones, then the noises (engine/noise_loop.h): white has equal power per
// hertz, pink power falling 3 dB an octave, band is pink a third of an octave
// wide around the frequency.
enum class Waveform { Sine, Square, Triangle, Sawtooth, White, Pink, Band };

constexpr bool IsNoise(Waveform waveform) {
  return waveform == Waveform::White || waveform == Waveform::Pink || waveform == Waveform::Band;
}

struct ToneStyle {
  int levelDb = kHighestLevelDb;
  ChannelMode channels = ChannelMode::Quadrature;
  Waveform waveform = Waveform::Sine;
  friend bool operator==(const ToneStyle&, const ToneStyle&) = default;
};

// In the order the user steps through them.
inline constexpr std::array<ChannelMode, 4> kChannelModes = {ChannelMode::Quadrature, ChannelMode::InPhase,
                                                             ChannelMode::LeftOnly, ChannelMode::RightOnly};
inline constexpr std::array<Waveform, 7> kWaveforms = {Waveform::Sine,     Waveform::Square, Waveform::Triangle,
                                                       Waveform::Sawtooth, Waveform::White,  Waveform::Pink,
                                                       Waveform::Band};

// The names the command line and the settings file use: quadrature, in-phase,
// left, right; sine, square, triangle, sawtooth, white, pink, band.
std::string_view NameOf(ChannelMode mode);
std::string_view NameOf(Waveform waveform);
// Exactly one of those names (lower case), or nothing.
std::optional<ChannelMode> ChannelModeNamed(std::string_view name);
std::optional<Waveform> WaveformNamed(std::string_view name);

// A level written as a whole number of decibels in range ("-20", "0", "+0"),
// or nothing.
std::optional<int> LevelNamed(std::string_view text);

// The level brought into range.
int ClampLevel(std::int64_t levelDb);

// The factor the full amplitude is multiplied by: 1 at 0 dB, exactly.
double LevelGain(int levelDb);

// The next mode or waveform in the order above, round from the last to the
// first; step -1 goes back.
ChannelMode StepChannelMode(ChannelMode mode, int step);
Waveform StepWaveform(Waveform waveform, int step);

#pragma once
// The window's load and unload: restoring and storing the window position and
// the frequency, the caption, and taking a frequency from the command line.
#include <optional>
#include <string>
#include <string_view>

#include "engine/sweep_plan.h"
#include "engine/tone_style.h"

class Form1;
class TonePort;

// What the load finds out and the unload needs again.
struct StartUpState {
  float PixelTwipsX = 0;
  float PixelTwipsY = 0;
  std::string SettingsApp;
  std::string SettingsSection;
  // The stored position as it was read. Where a client cannot place its own
  // window (Wayland) it is neither applied nor overwritten, but kept.
  std::string keptTop;
  std::string keptLeft;
  // Whether the file held any of the style's keys. A file that never did
  // gets them only once the style is not the default, so that at the
  // defaults the unload changes no more lines than before there was a style.
  bool styleStored = false;
};

// The level, channels and waveform the command line asks for; each one given
// replaces the stored one. The one-period loop is always a sine: with it the
// stored waveform stays as it is, whatever waveform is asked for.
struct StyleRequest {
  std::optional<int> levelDb;
  std::optional<ChannelMode> channels;
  std::optional<Waveform> waveform;
  bool onePeriod = false;
};

// Runs once, before the window is first shown. commandLine is every argument
// after the program's name that is no option, joined by single spaces. A
// sweep asked for starts at once, from its own start frequency, and becomes
// the last sweep; no start sweeps otherwise.
void Form_Load(Form1& f, StartUpState& state, std::string_view commandLine, const StyleRequest& request = {},
               const std::optional<SweepPlan>& sweep = std::nullopt);

// Before the window is built, for the first sound not to wait for it: a
// frequency on the command line that Form_Load will start (one strictly
// inside the range) starts sounding now, in the style Form_Load will choose.
// Form_Load then starts the same tone again, which changes nothing at the
// sink. Gives whether a tone started.
bool StartCommandedTone(TonePort& tones, std::string_view commandLine, const StyleRequest& request);

// The one unload every ending runs: reads the position, the frequency and the
// style and the last sweep, takes the window off the screen, fades the tone out, stores them and ends
// the process with `status`, or with 1 when the store could not be written.
[[noreturn]] void Form_Unload(Form1& f, const StartUpState& state, int status);

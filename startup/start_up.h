#pragma once
// The window's load and unload: restoring and storing the window position and
// the frequency, the caption, and taking a frequency from the command line.
#include <string>
#include <string_view>

class Form1;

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
};

// Runs once, before the window is first shown. commandLine is every argument
// after the program's name, joined by single spaces.
void Form_Load(Form1& f, StartUpState& state, std::string_view commandLine);

// The one unload every ending runs: reads the position and the frequency,
// takes the window off the screen, fades the tone out, stores both and ends
// the process with `status`, or with 1 when the store could not be written.
[[noreturn]] void Form_Unload(Form1& f, const StartUpState& state, int status);

#pragma once
// Form1: the program's only window. A coloured display of the frequency with
// its unit, five pairs of step buttons, the ON/OFF toggle and a scroll bar.
// The frequency text in tFreq is the one place that holds the frequency.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "panel/display_scheme.h"
#include "panel/tone_port.h"
#include "platform/command_button.h"
#include "platform/passive_controls.h"
#include "platform/scroll_bar.h"
#include "platform/text_box.h"
#include "platform/timer.h"
#include "platform/toggle_button.h"
#include "platform/tool_window.h"

class Form1 {
 public:
  explicit Form1(TonePort& tones);

  // The window and its controls, with their designed settings.
  ToolWindow form;
  PictureBox PicFreq;
  TextBox tFreq;
  Label lHz;
  Frame fButtons;
  ToggleButton ckOut;
  ScrollBar hsHz;
  std::array<std::unique_ptr<CommandButton>, 5> cHzUp;
  std::array<std::unique_ptr<CommandButton>, 5> cHzDn;
  Timer Timer1;

  // The frequency the poll last started; empty until it first does.
  std::optional<std::int32_t> LastFreq;

  // Set by start-up, used by it and by the unload.
  float PixelTwipsX = 0;
  float PixelTwipsY = 0;
  std::string SettingsApp;
  std::string SettingsSection;

  // Output switching and polling.
  void SndEnabled(std::int16_t enabled);  // any non-zero value is true
  void dspBlau();
  void ckOut_Click();
  void Timer1_Timer();

  // Frequency editing.
  void ChkFreq();
  void tFreq_Change();
  void cHzUp_Click(std::int16_t index);
  void cHzDn_Click(std::int16_t index);
  void hsHz_Change();

  // Keyboard and focus.
  void Form_KeyPress(std::int16_t& code);
  void tFreq_KeyPress(std::int16_t& code);
  void tFreq_GotFocus();
  void tFreq_LostFocus();
  void lHz_Click();
  void PicFreq_Click();

 private:
  void Paint(const DisplayScheme& scheme);
  void Step(std::int16_t index, int direction);

  TonePort& tones_;
};

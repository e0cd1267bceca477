#pragma once
// Form1: the program's only window. A coloured display of the frequency with
// its unit, five pairs of step buttons, the ON/OFF toggle and a scroll bar.
// The frequency text in tFreq is the one place that holds the frequency.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "panel/display_scheme.h"
#include "panel/tone_port.h"
#include "platform/toolkit/command_button.h"
#include "platform/toolkit/passive_controls.h"
#include "platform/toolkit/scroll_bar.h"
#include "platform/toolkit/text_box.h"
#include "platform/toolkit/timer.h"
#include "platform/toolkit/toggle_button.h"
#include "platform/toolkit/tool_window.h"

class Form1 {
 public:
  // What unloading the window does before the process ends; start-up
  // supplies it, and none stores nothing.
  using UnloadHandler = std::function<void(Form1& form, std::int16_t& cancel)>;

  explicit Form1(TonePort& tones, UnloadHandler unload = {});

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

  // Start-up and shutdown.
  void Form_Unload(std::int16_t& cancel);

 private:
  void Paint(const DisplayScheme& scheme);
  void Step(std::int16_t index, int direction);

  TonePort& tones_;
  UnloadHandler unload_;
};

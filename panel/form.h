#pragma once
// Form1: the program's only window. A coloured display of the frequency with
// its unit, five pairs of step buttons, the ON/OFF toggle and a scroll bar;
// above the buttons, a line that shows the level, channels and waveform
// whenever one of them is not the default.
// The frequency text in tFreq is the one place that holds the frequency.
//
// Handler chains. A write by the program raises the written control's handler
// at once, inside the write, and only when the value really changes, so
// handlers run inside one another:
//
//   tFreq.SetText   -> tFreq_Change, whose own write of the cleaned text runs
//                      a nested tFreq_Change that finds the text clean and
//                      writes the same text: nothing more is raised. A space
//                      or O in the text also runs ChkFreq and flips ckOut.
//   hsHz.SetValue   -> hsHz_Change -> tFreq.SetText -> (as above)
//   cHzUp/cHzDn     -> Step -> hsHz.SetValue -> (as above); Step's own
//                      tFreq.SetText then finds the same text and ends it.
//   ckOut.SetValue  -> ckOut_Click -> SndEnabled (paints, starts or stops the
//                      tone, enables Timer1).
//   ChkFreq         -> tFreq.SetText -> (as above), then SndEnabled(-1).
//   focus to tFreq  -> tFreq_GotFocus (selects all, key preview off);
//   focus leaves    -> tFreq_LostFocus -> ChkFreq -> (as above).
//   Form_KeyPress   -> a digit or Backspace: focus to tFreq, then the key
//                      again into the box -> tFreq_KeyPress -> SndEnabled(0);
//                      O: ckOut.SetValue -> ckOut_Click; Esc: form.Close.
//   form.Close      -> the unload start-up supplied (Form_Unload), which
//                      ends the process: nothing returns.
//   Timer1_Timer    -> StopSound and PlayTone on a new frequency, then lets
//                      pending events run, so any chain above may run nested
//                      inside a tick.
//   F5 to F8 and the context menu -> SetStyle (shows it; while the tone
//                      sounds, StopSound and PlayTone at once; then
//                      onStyleChange). These keys type no character, so
//                      neither key handler sees them.
//   text put in the box by no key (its own menu's Paste, a middle click, a
//                      drop) -> tFreq_Pasted -> SndEnabled(0), as a typed
//                      digit does, then tFreq_Change.
//   Sweeps. The menu's "Sweep..." -> the dialog's Start -> StartSweep; F9 ->
//                      SweepKey. StartSweep turns output on through ckOut
//                      (-> ckOut_Click -> SndEnabled, which leaves a sweep's
//                      sound alone), then StopSound and PlaySweep, or the
//                      first step's StopSound and PlayTone, and enables
//                      SweepClock. SweepClock_Timer -> ShowSwept (tFreq and
//                      hsHz written with sweepShown_ set, so their change
//                      handlers do nothing) or the next step; at the end of
//                      a sweep that runs once, EndSweep, then StopSound and
//                      PlayTone at its end. Typing, a step button, the
//                      scroll bar and the toggle -> EndSweep first; a style
//                      change too, before it plays the tone in the new style.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sweep_plan.h"
#include "engine/tone_style.h"
#include "panel/display_scheme.h"
#include "panel/sweep_dialog.h"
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
  // What every ending of the window runs, with the status the process is to
  // end with; start-up supplies it, and without one nothing is stored.
  using UnloadHandler = std::function<void(Form1& form, int status)>;

  explicit Form1(TonePort& tones, UnloadHandler unload = {});

  // The window and its controls, with their designed settings.
  ToolWindow form;
  PictureBox PicFreq;
  TextBox tFreq;
  Label lHz;
  Frame fButtons;
  Label lStyle;
  ToggleButton ckOut;
  ScrollBar hsHz;
  std::array<std::unique_ptr<CommandButton>, 5> cHzUp;
  std::array<std::unique_ptr<CommandButton>, 5> cHzDn;
  Timer Timer1;
  // Runs only while a sweep does: shows the frequency sounding about 20
  // times a second, or times a stepped sweep's steps.
  Timer SweepClock;

  // The frequency the poll last started; empty until it first does.
  std::optional<std::int32_t> LastFreq;

  // The level, channels and waveform the user chose, which every tone is
  // played in; the one-period loop plays them as a sine.
  ToneStyle Style;
  // The one-period loop (--one-period) sounds as a sine whatever the
  // waveform: the window then shows the sine, offers no other waveform and
  // keeps the chosen one as it was. Set before the style.
  bool OnlySine = false;
  // Called after each change of Style, with the style before it; start-up
  // stores the new one.
  std::function<void(const ToneStyle& before)> onStyleChange;

  // The sweep last started, which F9 starts again and the dialog offers;
  // start-up restores it. Empty until there has been one.
  std::optional<SweepPlan> LastSweep;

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
  void tFreq_Pasted();
  void tFreq_GotFocus();
  void tFreq_LostFocus();
  void lHz_Click();
  void PicFreq_Click();

  // Level, channels and waveform: the keys, the context menu and start-up.
  void SetStyle(const ToneStyle& style);
  void StepLevel(int db);
  void StepChannels(int step);
  void StepWaveform(int step);
  std::vector<MenuEntry> Form_ContextMenu();

  // Sweeps: the dialog, F9 and the command line.
  void OpenSweepDialog();
  void StartSweep(const SweepPlan& plan);
  void SweepKey();  // starts the last sweep again, or stops the one running
  bool Sweeping() const { return sweep_.has_value(); }
  void SweepClock_Timer();
  // The dialog, once it has been opened.
  SweepDialog* OpenedSweepDialog() const { return sweepDialog_.get(); }

  // The unload's end of the tone: the poll stops, so nothing starts it again,
  // and the tone fades out; returns once the fade has been heard.
  void FinishTone();

 private:
  void Paint(const DisplayScheme& scheme);
  void ShowStyle();
  ToneStyle HeardStyle() const;  // the style as it sounds
  void Step(std::int16_t index, int direction);

  // A sweep running: its plan, for a stepped one its tones and the step
  // sounding (counted from the start, over parts and repeats), and when it
  // started.
  struct SweepRun {
    SweepPlan plan;
    std::vector<std::int32_t> steps;  // empty: continuous
    std::int64_t step = 0;
    std::chrono::steady_clock::time_point start;
  };
  std::optional<SweepRun> sweep_;
  bool sweepShown_ = false;  // tFreq and hsHz are being written with the sweep's frequency
  void ShowSwept(std::int32_t hz);
  void PlayStep();
  void EndSweep();  // forgets the sweep; what sounds is left to the caller
  void StopSweepForEdit();
  void HoldAt(std::int32_t hz);  // a steady tone at hz, shown
  std::unique_ptr<SweepDialog> sweepDialog_;

  TonePort& tones_;
};

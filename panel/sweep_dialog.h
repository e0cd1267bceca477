#pragma once
// The dialog of the menu's "Sweep...": from, to, duration, scale, steps per
// octave and repeat, each with a label that names it and takes the focus to
// it by its access key. Start (or Enter) hands the plan on; Cancel or Esc
// closes it unchanged.
#include <functional>

#include "engine/sweep_plan.h"
#include "platform/toolkit/combo_box.h"
#include "platform/toolkit/command_button.h"
#include "platform/toolkit/dialog_box.h"
#include "platform/toolkit/passive_controls.h"
#include "platform/toolkit/text_box.h"

class SweepDialog {
 public:
  explicit SweepDialog(Control& owner);

  // Shows the plan to be changed, the focus on its start frequency.
  void Open(const SweepPlan& plan);
  // The plan as the boxes give it, each number brought into its range as the
  // frequency box brings its number.
  SweepPlan Plan() const;

  std::function<void(const SweepPlan& plan)> onStart;

  DialogBox box;
  Label lFrom, lTo, lSeconds, lScale, lSteps, lRepeat;
  TextBox tFrom, tTo, tSeconds;
  ComboBox cbScale;
  TextBox tSteps;
  ComboBox cbRepeat;
  CommandButton cStart, cCancel;
};

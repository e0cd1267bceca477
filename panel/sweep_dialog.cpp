/*
 * Lays out the sweep dialog's labelled rows and buttons, fills the boxes from a plan on Open and
 * reads them back into a plan when Start is clicked. Start closes the box first and then hands
 * Plan() to onStart, so the handler runs with the dialog already shut. Plan brings every number
 * into its range, so any text the boxes hold gives a usable plan.
 */
#include "panel/sweep_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/number_text.h"
#include "panel/frequency_range.h"

namespace {
// Twips: a column of labels, one of boxes, a row for each.
constexpr int kLabelLeft = 120, kLabelWidth = 1560;
constexpr int kBoxLeft = 1740, kBoxWidth = 1500;
constexpr int kRowTop = 120, kRowHeight = 390, kBoxHeight = 315;
constexpr int kWidth = 3360;

constexpr SweepScale kScales[] = {SweepScale::Log, SweepScale::Linear};
constexpr SweepRepeat kRepeats[] = {SweepRepeat::Once, SweepRepeat::Loop, SweepRepeat::UpDown};

void PlaceRow(Label& label, Control& box, int row, const char* name) {
  // The label sits 45 twips lower and 60 shorter than its box, so its text lines up within the
  // box's height: row 2's box spans 900 to 1215, its label 945 to 1200.
  label.Place(kLabelLeft, kRowTop + row * kRowHeight + 45, kLabelWidth, kBoxHeight - 60);
  // The buddy is where the label's access key sends the focus.
  label.SetBuddy(box);
  box.Place(kBoxLeft, kRowTop + row * kRowHeight, kBoxWidth, kBoxHeight);
  box.SetAccessibleName(name);
}

// A number of the box, NaN and all, into [lowest, highest].
double Within(const TextBox& box, double lowest, double highest) {
  const double value = NumericValue(box.Text());
  // Text that reads as NaN takes the low end rather than passing through clamp.
  return std::isnan(value) ? lowest : std::clamp(value, lowest, highest);
}

std::int32_t Hertz(const TextBox& box) {
  // Clamping before rounding keeps the result within 10 to 32767, so the cast cannot overflow:
  // 99999 gives 32767, and 12.5 gives 12 under the default round-to-even mode.
  return static_cast<std::int32_t>(std::nearbyint(Within(box, kLowestHz, kHighestHz)));
}

template <typename Choice, std::size_t N>
int IndexOf(const Choice (&choices)[N], Choice choice) {
  // A choice missing from the table gives N, one past the last index.
  return static_cast<int>(std::find(choices, choices + N, choice) - choices);
}
}  // namespace

// The height of 240 + 7 × 390 = 2970 twips holds six rows and a seventh for the buttons.
SweepDialog::SweepDialog(Control& owner)
    : box(owner, kWidth, kRowTop * 2 + 7 * kRowHeight),
      lFrom(box, "&From (Hz)"),
      lTo(box, "&To (Hz)"),
      lSeconds(box, "&Duration (s)"),
      lScale(box, "S&cale"),
      lSteps(box, "Steps per &octave"),
      lRepeat(box, "&Repeat"),
      tFrom(box),
      tTo(box),
      tSeconds(box),
      cbScale(box),
      tSteps(box),
      cbRepeat(box),
      cStart(box, "&Start"),
      cCancel(box, "Cancel") {
  box.SetCaption("Sweep");
  PlaceRow(lFrom, tFrom, 0, "From, in hertz");
  PlaceRow(lTo, tTo, 1, "To, in hertz");
  PlaceRow(lSeconds, tSeconds, 2, "Duration, in seconds");
  PlaceRow(lScale, cbScale, 3, "Scale");
  PlaceRow(lSteps, tSteps, 4, "Steps per octave, 0 for a continuous sweep");
  PlaceRow(lRepeat, cbRepeat, 5, "Repeat");
  tFrom.SetMaxLength(5);
  tTo.SetMaxLength(5);
  tSteps.SetMaxLength(2);
  tSteps.SetToolTip(" 0: continuous ");
  cbScale.AddItem("Logarithmic");
  cbScale.AddItem("Linear");
  cbRepeat.AddItem("Once");
  cbRepeat.AddItem("Repeating");
  cbRepeat.AddItem("Up and down");

  // Buttons start at 2490 twips; Start's left edge is 480, and Cancel's right edge at 3240 lines
  // up with the boxes' right edge.
  const int buttonTop = kRowTop + 6 * kRowHeight + 30;
  cStart.Place(kBoxLeft - 1260, buttonTop, 1140, 345);
  cCancel.Place(kBoxLeft + kBoxWidth - 1140, buttonTop, 1140, 345);
  cStart.SetDefault();
  // Labels take no focus, so only the boxes and buttons are in the order.
  SetTabOrder({&tFrom, &tTo, &tSeconds, &cbScale, &tSteps, &cbRepeat, &cStart, &cCancel});

  cStart.onClick = [this] {
    box.Close();
    if (onStart) onStart(Plan());
  };
  cCancel.onClick = [this] { box.Close(); };
}

void SweepDialog::Open(const SweepPlan& plan) {
  tFrom.SetText(std::to_string(plan.fromHz));
  tTo.SetText(std::to_string(plan.toHz));
  tSeconds.SetText(PlainNumberText(plan.seconds));
  // The combo items were added in the same order as kScales and kRepeats, so a table index is also
  // a list position.
  cbScale.SetIndex(IndexOf(kScales, plan.scale));
  tSteps.SetText(std::to_string(plan.stepsPerOctave));
  cbRepeat.SetIndex(IndexOf(kRepeats, plan.repeat));
  box.Open(tFrom);
  // Selecting all the text lets the first keystroke replace it.
  tFrom.Select(0, static_cast<int>(tFrom.Text().size()));
}

SweepPlan SweepDialog::Plan() const {
  SweepPlan plan;
  plan.fromHz = Hertz(tFrom);
  plan.toHz = Hertz(tTo);
  plan.seconds = Within(tSeconds, kShortestSweepSeconds, kLongestSweepSeconds);
  // An index outside the table becomes the nearer end, so a missing selection still gives a scale.
  plan.scale = kScales[std::clamp(cbScale.Index(), 0, 1)];
  // Zero steps per octave means a continuous sweep.
  plan.stepsPerOctave = static_cast<int>(std::nearbyint(Within(tSteps, 0, kMostStepsPerOctave)));
  plan.repeat = kRepeats[std::clamp(cbRepeat.Index(), 0, 2)];
  return plan;
}

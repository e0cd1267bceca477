#include "panel/form.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "engine/noise_loop.h"
#include "engine/number_text.h"
#include "panel/frequency_range.h"
#include "platform/toolkit/beep.h"
#include "platform/toolkit/fonts.h"
#include "platform/toolkit/keyboard.h"
#include "platform/toolkit/pending_events.h"

namespace {
constexpr std::int32_t kSteps[5] = {1, 10, 100, 1000, 10000};
constexpr int kStepLeft[5] = {1320, 1020, 720, 420, 120};  // twips; the step grows to the left

const Font kTahoma{"Tahoma", 8.25};
const Font kSansSerif{"MS Sans Serif", 8.25};
const Font kArrowFont{"Marlett", 11.25, true};

// The keys of the level, channels and waveform: function keys, which type no
// character, so that no shortcut or edit of the frequency sees them.
struct StyleKey {
  const char* keys;
  void (Form1::*step)(int);
  int by;
};
constexpr StyleKey kStyleKeys[] = {
    {"F5", &Form1::StepLevel, -1},      {"Shift+F5", &Form1::StepLevel, -10},  {"F6", &Form1::StepLevel, +1},
    {"Shift+F6", &Form1::StepLevel, +10}, {"F7", &Form1::StepChannels, +1},   {"Shift+F7", &Form1::StepChannels, -1},
    {"F8", &Form1::StepWaveform, +1},   {"Shift+F8", &Form1::StepWaveform, -1},
};

// How often the display shows where a continuous sweep has got to: often
// enough to read as it moves.
constexpr int kSweepShowMs = 50;

// The levels the menu lists; the current one joins them when it is another.
constexpr int kListedLevels[] = {0, -3, -6, -10, -20, -30, -40, -50, -60};

std::string LevelText(int db) { return std::to_string(db) + " dB"; }

std::string ChannelsText(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::Quadrature: return "quadrature";
    case ChannelMode::InPhase: return "in phase";
    case ChannelMode::LeftOnly: return "left only";
    case ChannelMode::RightOnly: return "right only";
  }
  return {};
}

// "white noise" where the command line says "white".
std::string WaveformText(Waveform waveform) {
  return std::string(NameOf(waveform)) + (IsNoise(waveform) ? " noise" : "");
}

std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

MenuChoice::Mark MarkOf(bool current) { return current ? MenuChoice::Mark::Checked : MenuChoice::Mark::Unchecked; }

std::string StepTip(char sign, std::int32_t step) { return std::string(" ") + sign + std::to_string(step) + " "; }

// Marlett shows "t" and "u" as arrow heads; without it, arrows of the sans serif.
std::unique_ptr<CommandButton> StepButton(Control& parent, bool up, int index) {
  const bool marlett = FontAvailable(kArrowFont.face);
  auto button = std::make_unique<CommandButton>(parent, marlett ? (up ? "t" : "u") : (up ? "\u25B2" : "\u25BC"));
  button->Place(kStepLeft[index], up ? 210 : 480, 285, 255);
  button->SetFont(marlett ? kArrowFont : Font{"Tahoma", 7});
  button->SetToolTip(StepTip(up ? '+' : '-', kSteps[index]));
  // Read out as its step, not as the glyph that draws the arrow.
  button->SetAccessibleName((up ? "Up " : "Down ") + std::to_string(kSteps[index]) + " Hz");
  return button;
}
}  // namespace

Form1::Form1(TonePort& tones, UnloadHandler unload)
    : form(2355, 1845),
      PicFreq(form),
      tFreq(PicFreq),
      lHz(PicFreq, "Hz"),
      fButtons(form),
      lStyle(fButtons, ""),
      ckOut(fButtons, "&ON"),
      hsHz(fButtons),
      Timer1(1),
      SweepClock(kSweepShowMs, Timer::Waking::Always),
      tones_(tones) {
  form.SetFont(kTahoma);

  PicFreq.Place(60, 60, 2235, 585);
  PicFreq.SetFont(kSansSerif);

  // The box starts 60 twips above the display, so its top edge is hidden.
  tFreq.Place(0, -60, 1575, 585);
  tFreq.SetText("1000");
  tFreq.SetBorderless();
  tFreq.SetAlignRight();
  tFreq.SetMaxLength(5);
  tFreq.SetFont({"Tahoma", 24, true});
  tFreq.SetToolTip(" Frequency ");
  tFreq.SetAccessibleName("Frequency");

  lHz.Place(1620, 60, 465, 435);
  lHz.SetFont({"Tahoma", 18, true});
  lHz.FitToCaption();
  lHz.SetBuddy(tFreq);

  fButtons.Place(60, 630, 2235, 1155);
  fButtons.SetFont(kSansSerif);

  // In the strip above the buttons, hidden while the style is the default.
  lStyle.Place(120, 15, 1995, 180);
  lStyle.SetFont({"Tahoma", 6.75});
  lStyle.SetVisible(false);

  ckOut.Place(1680, 210, 405, 525);
  ckOut.SetFont({"Tahoma", 8.25, true});
  ckOut.SetToolTip(" ON / OFF ");
  ckOut.SetAccessibleName("Sound on/off");

  hsHz.Place(120, 810, 1965, 225);
  hsHz.SetAccessibleName("Frequency");
  hsHz.SetRange(kLowestHz, kHighestHz);
  hsHz.SetSmallChange(1);
  hsHz.SetLargeChange(100);
  hsHz.SetValue(37);

  for (int i = 0; i < 5; ++i) {
    cHzUp[i] = StepButton(fButtons, true, i);
    cHzDn[i] = StepButton(fButtons, false, i);
    const auto index = static_cast<std::int16_t>(i);
    cHzUp[i]->onClick = [this, index] { cHzUp_Click(index); };
    cHzDn[i]->onClick = [this, index] { cHzDn_Click(index); };
  }
  SetTabOrder({&ckOut, &hsHz, &tFreq, cHzUp[4].get(), cHzDn[4].get(), cHzUp[3].get(), cHzDn[3].get(),
               cHzUp[2].get(), cHzDn[2].get(), cHzUp[1].get(), cHzDn[1].get(), cHzUp[0].get(), cHzDn[0].get()});

  // Handlers hang on only now: designed values raise no events.
  tFreq.onChange = [this] { tFreq_Change(); };
  tFreq.onKeyPress = [this](std::int16_t& code) { tFreq_KeyPress(code); };
  tFreq.onUntypedEdit = [this] { tFreq_Pasted(); };
  tFreq.onGotFocus = [this] { tFreq_GotFocus(); };
  tFreq.onLostFocus = [this] { tFreq_LostFocus(); };
  form.onKeyPress = [this](std::int16_t& code) { Form_KeyPress(code); };
  form.SetKeyPreview(true);
  lHz.onClick = [this] { lHz_Click(); };
  PicFreq.onClick = [this] { PicFreq_Click(); };
  ckOut.onClick = [this] { ckOut_Click(); };
  hsHz.onChange = [this] { hsHz_Change(); };
  Timer1.onTimer = [this] { Timer1_Timer(); };
  SweepClock.onTimer = [this] { SweepClock_Timer(); };
  form.AddShortcut("F9", [this] { SweepKey(); });
  form.onContextMenu = [this] { return Form_ContextMenu(); };
  for (const StyleKey& key : kStyleKeys) {
    const StyleKey* k = &key;
    form.AddShortcut(key.keys, [this, k] { (this->*k->step)(k->by); });
  }
  ShowStyle();
  if (unload) form.onUnload = [this, unload = std::move(unload)](int status) { unload(*this, status); };
  Timer1.SetEnabled(true);
  ckOut.SetFocus();
}

void Form1::Paint(const DisplayScheme& scheme) {
  PicFreq.SetBackColour(scheme.displayBack);
  tFreq.SetBackColour(scheme.boxBack);
  tFreq.SetForeColour(scheme.boxFore);
  lHz.SetForeColour(scheme.unitFore);
}

void Form1::dspBlau() { Paint(Standby); }

void Form1::SndEnabled(std::int16_t enabled) {
  Timer1.SetEnabled(enabled != 0);
  if (enabled == 0) {
    EndSweep();
    Paint(Editing);
    tones_.StopSound();
    return;
  }
  if (ckOut.Value() == 0) {
    EndSweep();
    dspBlau();
    tones_.StopSound();
    return;
  }
  Paint(Sounding);
  if (sweep_) return;  // it goes on sounding
  tones_.StopSound();
  tones_.PlayTone(NumericValue(tFreq.Text()));
}

void Form1::ckOut_Click() {
  if (ckOut.Value() == 1) {
    SndEnabled(-1);
    return;
  }
  SndEnabled(0);
  dspBlau();
  tones_.StopSound();
}

void Form1::Timer1_Timer() {
  // A sweep's frequencies in the box are shown, not asked for.
  if (ckOut.Value() != 1 || sweep_) return;
  const std::int32_t current = RoundToInt32(NumericValue(tFreq.Text()));
  if (current != LastFreq.value_or(0)) {
    // Written before the restart, so a nested tick finds nothing to do.
    LastFreq = current;
    tones_.StopSound();
    tones_.PlayTone(NumericValue(tFreq.Text()));
  }
  ProcessPendingEvents();
}

void Form1::ChkFreq() {
  double hz = std::nearbyint(NumericValue(tFreq.Text()));
  if (hz < kLowestHz) hz = kLowestHz;
  if (hz > kHighestHz) hz = kHighestHz;
  tFreq.SetText(PlainNumberText(hz));
  tFreq.SetCaret(static_cast<int>(tFreq.Text().size()));
  SndEnabled(-1);
}

void Form1::tFreq_Change() {
  if (sweepShown_) return;
  StopSweepForEdit();
  int caret = tFreq.CaretPosition();
  const std::string text = tFreq.Text();
  if (text.empty()) return;
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == 'O' || c == 'o') {
      ChkFreq();
      ckOut.SetValue(ckOut.Value() ^ 1);
    } else if (c < '0' || c > '9') {
      Beep();
      --caret;
    } else {
      digits.push_back(c);
    }
  }
  tFreq.SetText(PlainNumberText(NumericValue(digits)));
  tFreq.SetCaret(std::max(caret, 0));
}

void Form1::Step(std::int16_t index, int direction) {
  StopSweepForEdit();
  std::int64_t t = RoundToInt32(NumericValue(tFreq.Text()));
  if (index >= 0 && index <= 4) {
    t += direction * kSteps[index];
    hsHz.SetLargeChange(static_cast<std::int16_t>(kSteps[index]));
  }
  // Past either end the frequency wraps to the other end, whatever the overshoot.
  if (direction > 0 && t > kHighestHz) t = kLowestHz;
  if (direction < 0 && t < kLowestHz) t = kHighestHz;
  hsHz.SetValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(t, INT32_MIN, INT32_MAX)));
  tFreq.SetText(PlainNumberText(static_cast<double>(t)));
}

void Form1::cHzUp_Click(std::int16_t index) { Step(index, +1); }
void Form1::cHzDn_Click(std::int16_t index) { Step(index, -1); }

void Form1::hsHz_Change() {
  if (sweepShown_) return;
  StopSweepForEdit();
  tFreq.SetText(PlainNumberText(hsHz.Value()));
}

void Form1::Form_KeyPress(std::int16_t& code) {
  // Shortcuts that work wherever the focus is, but in the box.
  if (code > 47 && code < 58) {
    tFreq.SetFocus();  // selects the whole text, so the digit starts a new frequency
    InjectKeys({DigitKey(code - 48)});
  } else if (code == 8) {
    tFreq.SetFocus();
    InjectKeys({InjectedKey::Right, InjectedKey::Backspace});
  } else if (code == 27) {
    form.Close();
  } else if (code == 'O' || code == 'o') {
    ckOut.SetValue(ckOut.Value() ^ 1);
  }
}

void Form1::tFreq_KeyPress(std::int16_t& code) {
  if (code == 13) {
    code = 0;
    ChkFreq();
    SndEnabled(-1);
  } else if (code == 27) {
    form.Close();
  } else {
    SndEnabled(0);  // typing withdraws output until the frequency is confirmed
  }
}

// Text that no key brought (a paste from the box's own menu, a middle click,
// a drop) is typing too: output is withdrawn until Enter or leaving the box
// brings the number into range, and the change filter keeps its digits.
void Form1::tFreq_Pasted() { SndEnabled(0); }

void Form1::tFreq_GotFocus() {
  tFreq.SetCaret(0);
  tFreq.Select(0, static_cast<int>(tFreq.Text().size()));
  form.SetKeyPreview(false);
}

void Form1::tFreq_LostFocus() {
  ChkFreq();
  form.SetKeyPreview(true);
}

void Form1::lHz_Click() { tFreq.SetFocus(); }
void Form1::PicFreq_Click() { tFreq.SetFocus(); }

void Form1::FinishTone() {
  Timer1.SetEnabled(false);
  SweepClock.SetEnabled(false);
  tones_.FinishSound();
}

void Form1::SetStyle(const ToneStyle& style) {
  const ToneStyle wanted{ClampLevel(style.levelDb), style.channels, style.waveform};
  if (wanted == Style) return;
  // The sweep ends: the new style is heard at once, on a steady tone at the
  // frequency the sweep had reached.
  if (sweep_) {
    EndSweep();
    LastFreq = RoundToInt32(NumericValue(tFreq.Text()));
  }
  const ToneStyle before = std::exchange(Style, wanted);
  ShowStyle();
  tones_.UseToneStyle(Style);
  // Heard at once, through the same fade as a new frequency.
  if (Timer1.Enabled() && ckOut.Value() == 1) {
    tones_.StopSound();
    tones_.PlayTone(NumericValue(tFreq.Text()));
  }
  if (onStyleChange) onStyleChange(before);
}

void Form1::StepLevel(int db) { SetStyle({Style.levelDb + db, Style.channels, Style.waveform}); }
void Form1::StepChannels(int step) { SetStyle({Style.levelDb, StepChannelMode(Style.channels, step), Style.waveform}); }
void Form1::StepWaveform(int step) {
  if (OnlySine) return;
  SetStyle({Style.levelDb, Style.channels, ::StepWaveform(Style.waveform, step)});
}

ToneStyle Form1::HeardStyle() const {
  return {Style.levelDb, Style.channels, OnlySine ? Waveform::Sine : Style.waveform};
}

void Form1::ShowStyle() {
  const ToneStyle defaults;
  const ToneStyle shown = HeardStyle();
  std::string line;
  auto add = [&line](const std::string& part) { line += (line.empty() ? "" : ", ") + part; };
  // A sweep is a sine whatever the waveform chosen for steady tones.
  if (sweep_) add("sweep, sine");
  if (shown.levelDb != defaults.levelDb) add(LevelText(shown.levelDb));
  if (shown.waveform != defaults.waveform && !sweep_) add(WaveformText(shown.waveform));
  if (shown.channels != defaults.channels) add(ChannelsText(shown.channels));
  lStyle.SetCaption(line);
  lStyle.SetVisible(!line.empty());
  // A screen reader hears all three, defaults included, and a noise's RMS,
  // so that the user can set a known RMS level.
  const std::string rms =
      IsNoise(shown.waveform) ? ", " + PlainNumberText(NoiseRmsDbfs(shown.waveform)) + " dBFS RMS at 0 dB" : "";
  form.SetAccessibleDescription(std::string(sweep_ ? "Sweeping, a sine. " : "") + "Level " + LevelText(shown.levelDb) + ", channels " + ChannelsText(shown.channels) +
                                ", waveform " + WaveformText(shown.waveform) + rms);
}

std::vector<MenuEntry> Form1::Form_ContextMenu() {
  Submenu level{"&Level", {}};
  level.choices.push_back({"Louder by 1 dB", "F6", MenuChoice::Mark::None, [this] { StepLevel(+1); }});
  level.choices.push_back({"Quieter by 1 dB", "F5", MenuChoice::Mark::None, [this] { StepLevel(-1); }});
  std::vector<int> levels(std::begin(kListedLevels), std::end(kListedLevels));
  if (std::find(levels.begin(), levels.end(), Style.levelDb) == levels.end()) {
    levels.push_back(Style.levelDb);
    std::sort(levels.rbegin(), levels.rend());
  }
  for (const int db : levels)
    level.choices.push_back({LevelText(db), "", MarkOf(db == Style.levelDb),
                             [this, db] { SetStyle({db, Style.channels, Style.waveform}); }});

  Submenu channels{"&Channels", {}};
  for (const ChannelMode mode : kChannelModes)
    channels.choices.push_back({Capitalised(ChannelsText(mode)), "", MarkOf(mode == Style.channels),
                                [this, mode] { SetStyle({Style.levelDb, mode, Style.waveform}); }});

  Submenu waveform{"&Waveform", {}};
  for (const Waveform wave : kWaveforms)
    waveform.choices.push_back({Capitalised(WaveformText(wave)), "", MarkOf(wave == Style.waveform),
                                [this, wave] { SetStyle({Style.levelDb, Style.channels, wave}); }});
  std::vector<MenuEntry> entries{level, channels};
  // The one-period loop has no waveform to choose.
  if (!OnlySine) entries.emplace_back(waveform);
  entries.emplace_back(MenuChoice{"&Sweep\u2026", "", MenuChoice::Mark::None, [this] { OpenSweepDialog(); }});
  if (sweep_ || LastSweep)
    entries.emplace_back(MenuChoice{sweep_ ? "Sto&p the sweep" : "Sweep &again", "F9", MenuChoice::Mark::None,
                                    [this] { SweepKey(); }});
  return entries;
}

void Form1::OpenSweepDialog() {
  if (!sweepDialog_) {
    sweepDialog_ = std::make_unique<SweepDialog>(form);
    sweepDialog_->onStart = [this](const SweepPlan& plan) { StartSweep(plan); };
  }
  // The last sweep, from the frequency shown.
  SweepPlan plan = LastSweep.value_or(SweepPlan{});
  plan.fromHz = std::clamp(RoundToInt32(NumericValue(tFreq.Text())), kLowestHz, kHighestHz);
  sweepDialog_->Open(plan);
}

void Form1::StartSweep(const SweepPlan& plan) {
  LastSweep = plan;
  EndSweep();
  sweep_ = SweepRun{plan, plan.stepsPerOctave > 0 ? SweepSteps(plan) : std::vector<std::int32_t>{}, 0,
                    std::chrono::steady_clock::now()};
  ShowStyle();
  // Output on, as the toggle turns it on; SndEnabled leaves the sound to the sweep.
  ckOut.SetValue(1);
  SndEnabled(-1);
  if (sweep_->steps.empty()) {
    tones_.StopSound();
    tones_.PlaySweep(plan);
    ShowSwept(plan.fromHz);
    SweepClock.SetInterval(kSweepShowMs);
  } else {
    tones_.UseToneStyle({Style.levelDb, Style.channels, Waveform::Sine});
    LastFreq.reset();  // the first step is played whatever sounded before
    PlayStep();
  }
  SweepClock.SetEnabled(true);
}

void Form1::SweepKey() {
  if (sweep_) {
    // Stopped where it is: the frequency shown goes on as a steady tone.
    const std::int32_t hz = RoundToInt32(NumericValue(tFreq.Text()));
    EndSweep();
    HoldAt(hz);
  } else if (LastSweep) {
    StartSweep(*LastSweep);
  } else {
    OpenSweepDialog();
  }
}

void Form1::SweepClock_Timer() {
  if (!sweep_) return SweepClock.SetEnabled(false);
  const SweepPlan& plan = sweep_->plan;
  if (!sweep_->steps.empty()) {
    if (plan.repeat == SweepRepeat::Once && sweep_->step + 1 >= static_cast<std::int64_t>(sweep_->steps.size())) {
      const std::int32_t to = plan.toHz;
      EndSweep();
      return HoldAt(to);
    }
    ++sweep_->step;
    return PlayStep();
  }
  const std::optional<SweepNow> now = tones_.SweepPosition();
  if (!now) return;  // not heard yet
  if (now->ended) {
    const std::int32_t to = plan.toHz;
    EndSweep();
    return HoldAt(to);
  }
  ShowSwept(RoundToInt32(now->hz));
}

// Step k of a stepped sweep, counted from its start over its parts: its tone
// played as any retune is, and the clock set for the next step, whose time
// is counted from the sweep's start so that no hold's rounding adds up.
void Form1::PlayStep() {
  const std::vector<std::int32_t>& steps = sweep_->steps;
  const auto count = static_cast<std::int64_t>(steps.size());
  const std::int64_t k = sweep_->step;
  std::int64_t at = k % (sweep_->plan.repeat == SweepRepeat::UpDown ? 2 * count : count);
  if (at >= count) at = 2 * count - 1 - at;  // on the way back
  const std::int32_t hz = steps[static_cast<std::size_t>(at)];
  if (LastFreq != hz) {
    LastFreq = hz;
    tones_.StopSound();
    tones_.PlayTone(hz);
  }
  ShowSwept(hz);
  const std::chrono::duration<double> hold(sweep_->plan.seconds / static_cast<double>(count));
  const auto due = sweep_->start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(hold * (k + 1));
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
  SweepClock.SetInterval(static_cast<int>(std::max<std::int64_t>(1, wait.count())));
}

void Form1::ShowSwept(std::int32_t hz) {
  sweepShown_ = true;
  tFreq.SetText(PlainNumberText(hz));
  // In the box, as when it took the focus: a digit typed starts a new number.
  if (tFreq.HasFocus()) tFreq.Select(0, static_cast<int>(tFreq.Text().size()));
  hsHz.SetValue(hz);
  sweepShown_ = false;
}

void Form1::HoldAt(std::int32_t hz) {
  ShowSwept(hz);
  LastFreq = hz;
  tones_.StopSound();
  tones_.PlayTone(hz);
}

void Form1::EndSweep() {
  if (!sweep_) return;
  const bool stepped = !sweep_->steps.empty();
  sweep_.reset();
  SweepClock.SetEnabled(false);
  if (stepped) tones_.UseToneStyle(HeardStyle());
  ShowStyle();
}

// The user's own frequency takes over: the poll plays it, crossfading from
// the sweep, or typing has withdrawn output.
void Form1::StopSweepForEdit() {
  if (!sweep_) return;
  EndSweep();
  LastFreq.reset();
}

#include "startup/start_up.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "engine/number_text.h"
#include "panel/form.h"
#include "panel/frequency_range.h"
#include "panel/tone_port.h"
#include "platform/system/locale_numbers.h"
#include "platform/system/process.h"
#include "platform/system/screen.h"
#include "platform/system/settings_store.h"
#include "startup/prog_ver.h"
#include "startup/settings_keys.h"
#include "startup/stored_style.h"
#include "startup/stored_sweep.h"
#include "startup/style_keeper.h"

namespace {
// A stored position in pixels; one that is not a number reads as the default.
double PositionPixels(const std::string& text) { return LocaleNumberValue(text).value_or(NumericValue(kDefaultPosition)); }

// A command-line frequency strictly inside the range, rounded to a whole
// number: the box would drop a decimal point and join the digits.
std::optional<double> CommandedHz(std::string_view commandLine) {
  const double command = NumericValue(commandLine);
  if (!(command > kLowestHz && command < kHighestHz)) return std::nullopt;
  return std::nearbyint(command);
}

// The style the user last chose, unless the command line chooses now. A
// section cut short may have held a level, which is then not known: the
// quietest is the one that can be no louder than it.
ToneStyle StartStyle(const StoredSettings& stored, const StyleRequest& request) {
  ToneStyle style = StyleFromSettings(stored.Level, stored.Channels, stored.Waveform);
  if (stored.cutShort) style.levelDb = kLowestLevelDb;
  style.levelDb = request.levelDb.value_or(style.levelDb);
  style.channels = request.channels.value_or(style.channels);
  if (!request.onePeriod) style.waveform = request.waveform.value_or(style.waveform);
  return style;
}
}  // namespace

bool StartCommandedTone(TonePort& tones, std::string_view commandLine, const StyleRequest& request) {
  const std::optional<double> hz = CommandedHz(commandLine);
  if (!hz) return false;
  const ToneStyle style = StartStyle(LoadSettings(kSettingsApp, kSettingsSection), request);
  tones.UseToneStyle({ClampLevel(style.levelDb), style.channels, style.waveform});
  tones.StopSound();
  return tones.PlayTone(*hz) != 0;
}

void Form_Load(Form1& f, StartUpState& state, std::string_view commandLine, const StyleRequest& request,
               const std::optional<SweepPlan>& sweep) {
  const ScreenMetrics screen = PrimaryScreenMetrics();
  state.PixelTwipsX = screen.twipsPerPixelX;
  state.PixelTwipsY = screen.twipsPerPixelY;
  state.SettingsSection = kSettingsSection;
  state.SettingsApp = kSettingsApp;
  f.form.SetCaption("Quarvel Tonmesh v" + ProgVer());

  const StoredSettings stored = LoadSettings(state.SettingsApp, state.SettingsSection);

  // Position, in twips, pulled inside the screen by four tests made once each.
  state.keptTop = stored.WinTop.value_or(std::string(kDefaultPosition));
  state.keptLeft = stored.WinLeft.value_or(std::string(kDefaultPosition));
  double top = PositionPixels(state.keptTop) * state.PixelTwipsY;
  double left = PositionPixels(state.keptLeft) * state.PixelTwipsX;
  const double height = f.form.OuterHeight() * static_cast<double>(state.PixelTwipsY);
  const double width = f.form.OuterWidth() * static_cast<double>(state.PixelTwipsX);
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (top + height > screen.heightTwips) top = screen.heightTwips - height;
  if (left + width > screen.widthTwips) left = screen.widthTwips - width;
  if (WindowsCanBePlaced())
    f.form.Move(static_cast<int>(std::lround(left / state.PixelTwipsX)),
                static_cast<int>(std::lround(top / state.PixelTwipsY)));

  // The stored frequency, brought into range (not a number reads as 0).
  double frequency = std::nearbyint(NumericValue(stored.Frequency.value_or(std::string(kDefaultFrequency))));
  if (!(frequency >= kLowestHz)) frequency = kLowestHz;
  if (frequency > kHighestHz) frequency = kHighestHz;
  f.tFreq.SetText(PlainNumberText(frequency));

  // A command-line frequency replaces it.
  const std::optional<double> commandedHz = CommandedHz(commandLine);
  const bool commanded = commandedHz.has_value();
  if (commanded) f.tFreq.SetText(PlainNumberText(*commandedHz));

  f.hsHz.SetValue(RoundToInt32(NumericValue(f.tFreq.Text())));

  // The style, before any tone starts, so none plays in another.
  state.styleStored = stored.Level || stored.Channels || stored.Waveform;
  f.OnlySine = request.onePeriod;
  f.SetStyle(StartStyle(stored, request));
  // From now on each change the user makes is stored as it is made.
  f.onStyleChange = [&f, keeper = std::make_shared<StyleKeeper>(state)](const ToneStyle& before) {
    keeper->Changed(before, f.Style);
  };

  f.LastSweep = SweepFromSettings(stored.Sweep, stored.SweepScale, stored.SweepRepeat, stored.SweepSteps);
  if (sweep) return f.StartSweep(*sweep);
  if (commanded) f.ckOut.SetValue(1);
  f.SndEnabled(-1);
}

void Form_Unload(Form1& f, const StartUpState& state, int status) {
  // Read while the window is still there.
  std::string top = state.keptTop;
  std::string left = state.keptLeft;
  if (WindowsCanBePlaced()) {
    const float topTwips = static_cast<float>(f.form.Top()) * state.PixelTwipsY;
    const float leftTwips = static_cast<float>(f.form.Left()) * state.PixelTwipsX;
    top = LocaleNumberText(topTwips / state.PixelTwipsY);
    left = LocaleNumberText(leftTwips / state.PixelTwipsX);
  }
  const std::string frequency = PlainNumberText(NumericValue(f.tFreq.Text()));
  const ToneStyle style = f.Style;
  const std::optional<SweepPlan> sweep = f.LastSweep;

  // The program ends for the user at once; the file, however large, is
  // written after the window has gone and the tone has faded.
  f.form.Hide();
  f.FinishTone();

  StoredSettings settings{.WinTop = top, .WinLeft = left, .Frequency = frequency};
  if (state.styleStored || style != ToneStyle{}) {
    settings.Level = LevelSetting(style.levelDb);
    settings.Channels = std::string(NameOf(style.channels));
    settings.Waveform = std::string(NameOf(style.waveform));
  }
  if (sweep) {
    settings.Sweep = SweepText(*sweep);
    settings.SweepScale = std::string(NameOf(sweep->scale));
    settings.SweepRepeat = std::string(NameOf(sweep->repeat));
    settings.SweepSteps = std::to_string(sweep->stepsPerOctave);
  }
  // The store has said on stderr what went wrong; the status says it too.
  EndProcess(SaveSettings(state.SettingsApp, state.SettingsSection, settings) ? status : 1);
}

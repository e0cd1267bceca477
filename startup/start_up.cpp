#include "startup/start_up.h"

#include <cmath>
#include <string>

#include "engine/number_text.h"
#include "panel/form.h"
#include "platform/locale_numbers.h"
#include "platform/screen.h"
#include "platform/settings_store.h"
#include "startup/prog_ver.h"

namespace {
constexpr double kLowestHz = 10;
constexpr double kHighestHz = 32767;

// A stored position in pixels; one that is not a number reads as the default.
double PositionPixels(const std::string& text) { return LocaleNumberValue(text).value_or(32); }

// Where the window was placed from, kept for displays that do not let a
// client place its window (Wayland): there the stored position stays as it was.
struct KeptPosition {
  std::string top;
  std::string left;
};
KeptPosition kept;
}  // namespace

void Form_Load(Form1& f, std::string_view commandLine) {
  const ScreenMetrics screen = PrimaryScreenMetrics();
  f.PixelTwipsX = screen.twipsPerPixelX;
  f.PixelTwipsY = screen.twipsPerPixelY;
  f.SettingsSection = "Tonmesh";
  f.SettingsApp = "Quarvel";
  f.form.SetCaption("Quarvel Tonmesh v" + ProgVer());

  // Position, in twips, pulled inside the screen by four tests made once each.
  kept = {GetSetting(f.SettingsApp, f.SettingsSection, "WinTop", "32"),
          GetSetting(f.SettingsApp, f.SettingsSection, "WinLeft", "32")};
  double top = PositionPixels(kept.top) * f.PixelTwipsY;
  double left = PositionPixels(kept.left) * f.PixelTwipsX;
  const double height = f.form.OuterHeight() * static_cast<double>(f.PixelTwipsY);
  const double width = f.form.OuterWidth() * static_cast<double>(f.PixelTwipsX);
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (top + height > screen.heightTwips) top = screen.heightTwips - height;
  if (left + width > screen.widthTwips) left = screen.widthTwips - width;
  if (WindowsCanBePlaced())
    f.form.Move(static_cast<int>(std::lround(left / f.PixelTwipsX)), static_cast<int>(std::lround(top / f.PixelTwipsY)));

  // The stored frequency, brought into range (not a number reads as 0).
  double stored = std::nearbyint(NumericValue(GetSetting(f.SettingsApp, f.SettingsSection, "Frequency", "1000")));
  if (!(stored >= kLowestHz)) stored = kLowestHz;
  if (stored > kHighestHz) stored = kHighestHz;
  f.tFreq.SetText(PlainNumberText(stored));

  // A command-line frequency strictly inside the range replaces it, rounded to
  // a whole number: the box would drop a decimal point and join the digits.
  const double command = NumericValue(commandLine);
  const bool commanded = command > kLowestHz && command < kHighestHz;
  if (commanded) f.tFreq.SetText(PlainNumberText(std::nearbyint(command)));

  f.hsHz.SetValue(RoundToInt32(NumericValue(f.tFreq.Text())));
  if (commanded) f.ckOut.SetValue(1);
  f.SndEnabled(-1);
}

void Form_Unload(Form1& f, std::int16_t& cancel) {
  cancel = 0;
  if (WindowsCanBePlaced()) {
    const float topTwips = static_cast<float>(f.form.Top()) * f.PixelTwipsY;
    const float leftTwips = static_cast<float>(f.form.Left()) * f.PixelTwipsX;
    SaveSetting(f.SettingsApp, f.SettingsSection, "WinTop", LocaleNumberText(topTwips / f.PixelTwipsY));
    SaveSetting(f.SettingsApp, f.SettingsSection, "WinLeft", LocaleNumberText(leftTwips / f.PixelTwipsX));
  } else {
    SaveSetting(f.SettingsApp, f.SettingsSection, "WinTop", kept.top);
    SaveSetting(f.SettingsApp, f.SettingsSection, "WinLeft", kept.left);
  }
  SaveSetting(f.SettingsApp, f.SettingsSection, "Frequency", PlainNumberText(NumericValue(f.tFreq.Text())));
  FlushSettings();
}

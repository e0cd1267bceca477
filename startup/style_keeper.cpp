#include "startup/style_keeper.h"

#include "platform/system/settings_store.h"
#include "startup/start_up.h"
#include "startup/stored_style.h"

StyleKeeper::StyleKeeper(StartUpState& state) : state_(state) {
  quiet_.onTimer = [this] { Store(); };
}

void StyleKeeper::Changed(const ToneStyle& before, const ToneStyle& now) {
  style_ = now;
  if (now.levelDb < before.levelDb) {
    Store();
  } else {
    quiet_.SetEnabled(false);  // starts the second again
    quiet_.SetEnabled(true);
  }
}

void StyleKeeper::Store() {
  quiet_.SetEnabled(false);
  StoredSettings settings;
  settings.Level = LevelSetting(style_.levelDb);
  settings.Channels = std::string(NameOf(style_.channels));
  settings.Waveform = std::string(NameOf(style_.waveform));
  // A failure has said why on stderr; the unload tries again and ends with
  // status 1 if it fails too.
  if (SaveSettings(state_.SettingsApp, state_.SettingsSection, settings)) state_.styleStored = true;
}

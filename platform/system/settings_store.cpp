#include "platform/system/settings_store.h"

#include <QSettings>
#include <QString>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/qt_text.h"

namespace {

// Where the file of an application lives.
std::string SettingsFilePath(std::string_view app) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home != nullptr ? home : "") + "/.config";
  }
  return folder + "/" + std::string(app) + ".ini";
}

// One open store per application, so that writes collect until the flush.
std::map<std::string, std::unique_ptr<QSettings>, std::less<>>& OpenStores() {
  static std::map<std::string, std::unique_ptr<QSettings>, std::less<>> stores;
  return stores;
}

QSettings& Store(std::string_view app) {
  auto& stores = OpenStores();
  auto found = stores.find(app);
  if (found != stores.end()) return *found->second;
  auto settings = std::make_unique<QSettings>(ToQString(SettingsFilePath(app)), QSettings::IniFormat);
  return *stores.emplace(std::string(app), std::move(settings)).first->second;
}
}  // namespace

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view fallback) {
  QSettings& store = Store(app);
  if (store.status() != QSettings::NoError) return std::string(fallback);
  const QVariant value = store.value(ToQString(section) + "/" + ToQString(key));
  if (!value.isValid()) return std::string(fallback);
  return value.toString().toStdString();
}

void SaveSetting(std::string_view app, std::string_view section, std::string_view key, std::string_view value) {
  Store(app).setValue(ToQString(section) + "/" + ToQString(key), ToQString(value));
}

void FlushSettings() {
  for (auto& [app, store] : OpenStores()) store->sync();
  OpenStores().clear();  // the next read sees the file as it now is
}

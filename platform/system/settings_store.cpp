#include "platform/system/settings_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/system/ini_read.h"
#include "platform/system/ini_update.h"
#include "platform/system/ini_utf.h"

namespace {

std::string SettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;  // a relative path is ignored, as XDG says
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

std::string SettingsFilePath(std::string_view app) { return SettingsFolder() + "/" + std::string(app) + ".ini"; }

// The section and key QSettings keeps "section/key" under: slashes run
// together and trimmed at both ends, the text up to the first one naming the
// section ("" for [General] when there is none).
std::pair<std::u16string, std::u16string> SectionAndKey(std::string_view section, std::string_view key) {
  std::string path;
  for (const char c : std::string(section) + "/" + std::string(key)) {
    if (c == '/' && (path.empty() || path.back() == '/')) continue;
    path += c;
  }
  if (!path.empty() && path.back() == '/') path.pop_back();
  const std::size_t slash = path.find('/');
  if (slash == std::string::npos) return {u"", Utf16FromUtf8(path)};
  return {Utf16FromUtf8(path.substr(0, slash)), Utf16FromUtf8(path.substr(slash + 1))};
}

// Texts saved and not yet written, by application.
std::map<std::string, IniChanges, std::less<>>& Pending() {
  static std::map<std::string, IniChanges, std::less<>> pending;
  return pending;
}

// Makes the folders of `path` that are missing, readable by the user alone
// as XDG asks; "" when done, else the reason.
std::string MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  }
  return "";
}

}  // namespace

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view fallback) {
  const auto [sectionName, keyName] = SectionAndKey(section, key);
  const auto pending = Pending().find(app);
  if (pending != Pending().end()) {
    const auto inSection = pending->second.find(sectionName);
    if (inSection != pending->second.end()) {
      const auto value = inSection->second.find(keyName);
      if (value != inSection->second.end()) return value->second;
    }
  }
  return ReadIniValue(SettingsFilePath(app), sectionName, keyName).value_or(std::string(fallback));
}

void SaveSetting(std::string_view app, std::string_view section, std::string_view key, std::string_view value) {
  const auto [sectionName, keyName] = SectionAndKey(section, key);
  auto pending = Pending().find(app);
  if (pending == Pending().end()) pending = Pending().emplace(std::string(app), IniChanges()).first;
  pending->second[sectionName][keyName] = std::string(value);
}

bool FlushSettings() {
  bool saved = true;
  for (const auto& [app, changes] : Pending()) {
    const std::string path = SettingsFilePath(app);
    std::string failure = MakeFolders(path);
    if (failure.empty()) failure = UpdateIniFile(path, changes);
    if (failure.empty()) continue;
    std::fprintf(stderr, "tonmesh: cannot save the settings in %s: %s\n", path.c_str(), failure.c_str());
    saved = false;
  }
  Pending().clear();
  return saved;
}

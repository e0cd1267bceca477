#include "platform/system/settings_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/system/ini_replacement.h"
#include "platform/system/ini_section.h"

namespace {

// An absolute path other than the root, which is nobody's place for settings.
bool Usable(const char* folder) {
  return folder != nullptr && folder[0] == '/' && folder[std::strspn(folder, "/")] != '\0';
}

// "" when there is no home at all.
std::string SettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (Usable(config)) return config;  // a relative path is ignored, as XDG says
  const char* home = std::getenv("HOME");
  if (!Usable(home)) {
    const passwd* user = getpwuid(geteuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  return Usable(home) ? std::string(home) + "/.config" : "";
}

std::string SettingsFilePath(std::string_view app) {
  const std::string folder = SettingsFolder();
  return folder.empty() ? "" : folder + "/" + std::string(app) + ".ini";
}

// Texts saved and not yet written, by application and section, then by key.
using Place = std::pair<std::string, std::string>;
std::map<Place, std::map<std::string, std::string>>& Pending() {
  static std::map<Place, std::map<std::string, std::string>> pending;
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
  const auto pending = Pending().find(Place(app, section));
  if (pending != Pending().end()) {
    const auto value = pending->second.find(std::string(key));
    if (value != pending->second.end()) return value->second;
  }
  const std::string path = SettingsFilePath(app);
  if (path.empty()) return std::string(fallback);
  return ReadIniValue(path, section, key).value_or(std::string(fallback));
}

void SaveSetting(std::string_view app, std::string_view section, std::string_view key, std::string_view value) {
  Pending()[Place(app, section)][std::string(key)] = std::string(value);
}

bool FlushSettings() {
  bool saved = true;
  for (const auto& [place, values] : Pending()) {
    const std::string path = SettingsFilePath(place.first);
    if (path.empty()) {
      std::fprintf(stderr, "tonmesh: cannot save the settings: there is no home folder to keep them in\n");
      saved = false;
      break;
    }
    std::string failure = MakeFolders(path);
    if (failure.empty()) {
      IniReplacement out(path);
      WriteIniSection(place.second, values, out);
      failure = out.Commit();
    }
    if (failure.empty()) continue;
    std::fprintf(stderr, "tonmesh: cannot save the settings in %s: %s\n", path.c_str(), failure.c_str());
    saved = false;
  }
  Pending().clear();
  return saved;
}

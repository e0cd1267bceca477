#include "platform/system/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/ini_replacement.h"
#include "platform/system/ini_section.h"

namespace {

// In the order QSettings writes them.
using Field = std::optional<std::string> StoredSettings::*;
constexpr std::pair<const char*, Field> kKeys[] = {
    {"Channels", &StoredSettings::Channels},     {"Frequency", &StoredSettings::Frequency},
    {"Level", &StoredSettings::Level},           {"Sweep", &StoredSettings::Sweep},
    {"SweepRepeat", &StoredSettings::SweepRepeat}, {"SweepScale", &StoredSettings::SweepScale},
    {"SweepSteps", &StoredSettings::SweepSteps}, {"Waveform", &StoredSettings::Waveform},
    {"WinLeft", &StoredSettings::WinLeft},       {"WinTop", &StoredSettings::WinTop}};

// An absolute path other than the root, which is nobody's place for settings.
bool Usable(const char* folder) {
  return folder != nullptr && folder[0] == '/' && folder[std::strspn(folder, "/")] != '\0';
}

// "" when there is no home at all.
std::string SettingsPath(std::string_view app) {
  const char* config = std::getenv("XDG_CONFIG_HOME");  // a relative path is ignored, as XDG says
  const char* home = std::getenv("HOME");
  if (!Usable(config) && !Usable(home)) {
    const passwd* user = getpwuid(geteuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  std::string folder = Usable(config) ? config : Usable(home) ? std::string(home) + "/.config" : "";
  return folder.empty() ? "" : folder.append("/").append(app).append(".ini");
}

// Makes the folders of `path` that are missing, readable by the user alone
// as XDG asks; "" when done, else the reason.
std::string MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  }
  return "";
}

}  // namespace

StoredSettings LoadSettings(std::string_view app, std::string_view section) {
  IniValues values;
  for (const auto& [key, field] : kKeys) values.emplace_back(key, std::nullopt);
  const std::string path = SettingsPath(app);
  // Not blocking: a pipe in the file's place must not hang the start.
  const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat status {};
  StoredSettings settings;
  const bool read = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                    ReadIniSection(fd, section, values, settings.cutShort) == 0;
  if (fd >= 0) close(fd);
  for (std::size_t i = 0; read && i < values.size(); ++i) settings.*kKeys[i].second = values[i].second;
  return settings;
}

bool SaveSettings(std::string_view app, std::string_view section, const StoredSettings& settings) {
  const std::string path = SettingsPath(app);
  if (path.empty()) {
    std::fprintf(stderr, "tonmesh: cannot save the settings: there is no home folder to keep them in\n");
    return false;
  }
  IniValues values;
  for (const auto& [key, field] : kKeys) values.emplace_back(key, settings.*field);
  std::string failure = MakeFolders(path);
  if (failure.empty()) {
    IniReplacement out(path);
    WriteIniSection(section, values, out);
    failure = out.Commit();
  }
  if (!failure.empty()) std::fprintf(stderr, "tonmesh: cannot save the settings in %s: %s\n", path.c_str(), failure.c_str());
  return failure.empty();
}

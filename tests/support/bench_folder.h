#pragma once
// A new folder for one run of a bench, /tmp/tonmesh-NAME-XXXXXX, which the
// bench removes at its end. The programs it starts from then on keep their
// settings in its config/, never in those of whoever runs the bench, and
// show on the kit's private desktop, never on that person's Wayland session.
#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::filesystem::path BenchFolder(const std::string& name) {
  std::string pattern = "/tmp/tonmesh-" + name + "-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const std::string config = (folder / "config").string();
  std::filesystem::create_directories(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  return folder;
}

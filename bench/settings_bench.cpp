// The settings store on a normal file and on a 200 MB one (another program's
// section of key=value lines, ours at the very end): time and peak memory of
// reading the three values and of saving them, each beside an anchor of the
// same run (cat of the file; a copy of it synced to disk, the work a save
// cannot avoid), since the machine is noisy. Every figure is the median of
// RUNS fresh processes, anchor and store taking turns.
//
//   build/release/bench/settings_bench [FOLDER [MEGABYTES [RUNS]]]
//
// FOLDER (default: a new one under /tmp) gets the files; they are removed at
// the end. The page cache is warm: the figures are the store's own work.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/settings_store.h"
#include "tests/support/child_process.h"
#include "tests/support/statistics.h"

namespace {

constexpr const char* kApp = "Quarvel";
constexpr const char* kSection = "Tonmesh";

struct Run {
  double wallMs;
  double cpuMs;
  long peakKiB;
};

// Runs `argv` as a fresh process, its output discarded.
Run Measure(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  ChildProcess child(argv);
  const std::optional<int> status = child.WaitForExit(std::chrono::minutes(5));
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (status != std::optional<int>(0)) {
    std::fprintf(stderr, "settings_bench: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return {wall, child.Used().cpuMs, child.Used().peakKb};
}

void Report(const char* file, const char* what, const std::vector<Run>& runs) {
  std::vector<double> wall, cpu, peak;
  for (const Run& r : runs) {
    wall.push_back(r.wallMs);
    cpu.push_back(r.cpuMs);
    peak.push_back(static_cast<double>(r.peakKiB));
  }
  std::printf("%-8s %-36s %10.1f %10.1f %12.0f\n", file, what, Median(wall), Median(cpu), Median(peak));
}

// The file of a user of the program, and one where another program keeps
// `megabytes` of key=value lines in its own section before ours.
void WriteFile(const std::string& path, long megabytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (megabytes > 0) {
    std::fputs("[Other]\n", out);
    const long target = megabytes * 1000 * 1000;
    for (long written = 0, i = 0; written < target; ++i) written += std::fprintf(out, "key%ld=value number %ld\n", i, i);
    std::fputs("\n", out);
  }
  std::fputs("[Tonmesh]\nWinTop=100\nWinLeft=\"12,5\"\nFrequency=440\n", out);
  std::fclose(out);
}

int Child(const std::string& mode) {
  if (mode == "--read") {
    const StoredSettings stored = LoadSettings(kApp, kSection);
    return stored.WinTop == "100" && stored.WinLeft == "12,5" && stored.Frequency == "440" ? 0 : 1;
  }
  if (mode == "--save") return SaveSettings(kApp, kSection, {.WinTop = "100", .WinLeft = "12,5", .Frequency = "440"}) ? 0 : 1;
  return 0;  // --idle: the same process doing nothing, for its memory
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], "--", 2) == 0) return Child(argv[1]);

  std::string folder;
  if (argc > 1) {
    folder = argv[1];
    std::filesystem::create_directories(folder);
  } else {
    char pattern[] = "/tmp/settings-bench-XXXXXX";
    folder = mkdtemp(pattern);
  }
  const long megabytes = argc > 2 ? std::atol(argv[2]) : 200;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  const std::string self = std::filesystem::canonical("/proc/self/exe");
  const std::string file = folder + "/Quarvel.ini";
  const std::string copy = folder + "/copy.ini";

  std::printf("%-8s %-36s %10s %10s %12s\n", "file", "what", "wall ms", "cpu ms", "peak KiB");
  const std::pair<const char*, long> files[] = {{"normal", 0}, {"large", megabytes}};
  for (const auto& [name, size] : files) {
    WriteFile(file, size);
    std::vector<Run> idle, cat, read, dd, save;
    for (int i = 0; i < runs; ++i) {
      idle.push_back(Measure({self, "--idle"}));
      cat.push_back(Measure({"/bin/cat", file}));
      read.push_back(Measure({self, "--read"}));
      dd.push_back(Measure({"/bin/dd", "if=" + file, "of=" + copy, "bs=64k", "conv=fsync", "status=none"}));
      save.push_back(Measure({self, "--save"}));
    }
    std::printf("%s: %ju bytes\n", name, static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
    Report(name, "the bench doing nothing (baseline)", idle);
    Report(name, "anchor: cat the file", cat);
    Report(name, "store: read the three values", read);
    Report(name, "anchor: dd copy, fsync", dd);
    Report(name, "store: save the three values", save);
  }
  std::filesystem::remove(file);
  std::filesystem::remove(copy);
  if (argc <= 1) std::filesystem::remove(folder);
  return 0;
}
